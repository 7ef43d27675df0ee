// Decoding speed of a local TCP link: a 1 MB stream of the frames a Brond 3 or
// Talvo 11 sends while a show runs (zone and scene status, display status,
// keep-alives, scene names, show map blocks), fed to decodeAll in the chunks a
// socket delivers.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>

#include "device/log/DevLog.hpp"
#include "device/log/Log.hpp"
#include "device/protocol/ByteDataBuffer.hpp"
#include "device/protocol/MessageDecoder.hpp"

namespace {

using qr::Bytes;

// Set when a run found the decoder wrong, so that the program fails and a
// scripted run notices.
bool decodingWentWrong = false;

// Appends the low `n` bytes, least significant first: put(out, 1000, 2) appends 0xE8 then 0x03.
void put(Bytes& out, std::uint64_t value, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

// Cuts or zero-pads to exactly `width` bytes: "Opening sequence 12" (19 bytes) gets 13 zeros to
// reach 32.
void putText(Bytes& out, std::string_view text, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) {
        out.push_back(i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0);
    }
}

// Every frame opens with these 10 bytes: an 8-byte identifier, then a 2-byte op code.
void header(Bytes& out, std::string_view identifier, std::uint16_t opCode) {
    putText(out, identifier, 8);
    put(out, opCode, 2);
}

// Always 40 bytes: the 10-byte header plus 30 bytes of fields.
void zoneStatus(Bytes& out, std::uint16_t zone) {
    header(out, "Brond_3A", 37);
    put(out, 0x0102030405060708U, 8);
    put(out, zone, 2);
    put(out, 4, 2);
    put(out, 0, 2);
    put(out, 1000, 2);
    put(out, 500, 2);
    put(out, 0x00FF8000, 4);
    for (int i = 0; i < 4; ++i) {
        put(out, 0xFFFF, 2);
    }
}

// One kind byte, then 2 bytes for each value.
void item(Bytes& out, std::uint8_t kind, std::initializer_list<std::uint16_t> values) {
    out.push_back(kind);
    for (const std::uint16_t value : values) {
        put(out, value, 2);
    }
}

void sceneStatus(Bytes& out, std::uint16_t scene) {
    header(out, "Talvo11A", 267);
    put(out, 0x0102030405060708U, 8);
    put(out, 1, 2);
    put(out, 36, 2);
    put(out, scene, 2);
    put(out, 6, 1);
    item(out, 9, {0});              // zone index
    out.insert(out.end(), {0, 0});  // running
    item(out, 1, {52000});          // dimmer
    item(out, 2, {3000});           // speed
    item(out, 3, {0, 0, 65535});    // colour, blue green red
    item(out, 7, {1, 32768});       // extra colour
}

void uiStatus(Bytes& out) {
    header(out, "Brond_3A", 35);
    put(out, 0, 1);
    put(out, 0, 2);
    putText(out, "Scene 4", 12);
    put(out, 1, 1);
    putText(out, "Dimmer 50%", 12);
    putText(out, "", 12);
    put(out, 3, 1);
    put(out, 0x10, 1);
    put(out, 0, 1);
    put(out, 0, 1);
    putText(out, "", 11);
    put(out, 1, 1);
}

void alive(Bytes& out) {
    header(out, "Talvo11A", 18);
    put(out, 0x0102030405060708U, 8);
}

void sceneName(Bytes& out, std::uint16_t scene) {
    header(out, "Talvo11A", 279);
    put(out, 1, 8);
    put(out, 0, 2);
    put(out, 0, 2);
    put(out, scene, 2);
    put(out, 32, 2);
    putText(out, "Opening sequence " + std::to_string(scene), 32);
}

void fileBlock(Bytes& out) {
    header(out, "Brond_3A", 32);
    putText(out, "Show1/show_map.xml", 32);
    put(out, 1, 1);
    put(out, 0, 1);
    put(out, 512, 2);
    put(out, 0, 2);
    for (int i = 0; i < 512; ++i) {
        // The text is 28 characters, so i % 28 never reaches its terminating null. The 512 bytes
        // are 18 full copies and 8 more characters.
        out.push_back(static_cast<std::uint8_t>("<zone id=\"1\" name=\"Stage\"/>\n"[i % 28]));
    }
}

struct Stream {
    Bytes bytes;
    std::size_t frames = 0;
};

// Built once, on first use, and shared by every run. Rounds repeat until at least 1 MiB is
// written, so the last round may pass that size. Each round adds 19 frames: 8 zone, 8 scene, then
// the ui, alive and name frames. A file block is added in rounds 0, 8, 16 and so on.
const Stream& mixedStream() {
    static const Stream stream = [] {
        Stream s;
        for (std::uint16_t round = 0; s.bytes.size() < (1U << 20); ++round) {
            for (std::uint16_t zone = 0; zone < 8; ++zone) {
                zoneStatus(s.bytes, zone);
                // The scene number shifts with the round, e.g. zone 3 in round 17 gives scene 4.
                sceneStatus(s.bytes, static_cast<std::uint16_t>(zone + round % 16));
            }
            uiStatus(s.bytes);
            alive(s.bytes);
            sceneName(s.bytes, round);
            s.frames += 19;
            if (round % 8 == 0) {
                fileBlock(s.bytes);
                ++s.frames;
            }
        }
        return s;
    }();
    return stream;
}

void decodeTcpStream(benchmark::State& state) {
    const Stream& stream = mixedStream();
    const std::span<const std::uint8_t> all(stream.bytes);
    // The Arg value: 1460 bytes, one typical TCP segment's payload, or 65536.
    const auto chunk = static_cast<std::size_t>(state.range(0));
    std::int64_t frames = 0;
    for (auto _ : state) {
        // A fresh buffer each pass, so no partial frame carries over from the previous pass.
        qr::ByteDataBuffer buffer(2048);
        for (std::size_t at = 0; at < all.size(); at += chunk) {
            // The last chunk is whatever remains, shorter than `chunk` unless the size divides
            // evenly.
            const std::size_t n = std::min(chunk, all.size() - at);
            buffer.append(all.subspan(at), static_cast<std::ptrdiff_t>(n));
            // Decoded after every chunk, so a frame split across chunks counts only once a later
            // call completes it.
            const auto messages = qr::MessageDecoder::decodeAll(buffer);
            frames += static_cast<std::int64_t>(messages.size());
            benchmark::DoNotOptimize(messages.data());
        }
    }
    // Each pass must yield exactly the stream's frame count; any split frame lost or doubled
    // breaks the equality.
    if (frames != static_cast<std::int64_t>(stream.frames) * state.iterations()) {
        decodingWentWrong = true;
        state.SkipWithError("the stream did not decode to the frames it holds");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(all.size()));
    // kIsRate divides the total by elapsed time, giving frames per second.
    state.counters["frames"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.counters["frames_in_stream"] = static_cast<double>(stream.frames);
}

BENCHMARK(decodeTcpStream)->Arg(1460)->Arg(65536)->Unit(benchmark::kMillisecond);

}  // namespace

// Exits with 1 on unrecognised arguments or when any run decoded wrongly, and with 0 otherwise.
int main(int argc, char** argv) {
    // A chunk may end right after an identifier, which the decoder logs; the
    // console would dominate the measurement.
    qr::setLogSink([](std::string_view) {});
    qr::setDevLogSink([](const qr::DevLogRecord&) {});
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return decodingWentWrong ? 1 : 0;
}
