/*
 * Installs handlers on a SimController that answer as a controller would: the salted login, reads
 * of one file in blocks, and keep-alive and zone status replies. Each install function registers
 * lambdas with sim.onFrame for particular op codes, and each lambda returns the frames to send
 * back, where an empty list means no answer. installLogin and installFileServer also return a
 * shared record of counts that their lambdas update for the test to inspect.
 */
#include "support/SimServices.hpp"

#include <QByteArray>
#include <QCryptographicHash>
#include <QMessageAuthenticationCode>

#include <mutex>
#include <random>

namespace qr::test {
namespace {

// Little-endian read that stops at the end of the bytes, so missing bytes count as zero: 0x00 0x02
// read with n = 2 gives 512.
std::uint64_t getUint(const Bytes& bytes, std::size_t at, std::size_t n) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < n && at + i < bytes.size(); ++i) {
        value |= std::uint64_t{bytes[at + i]} << (8 * i);
    }
    return value;
}

// The reverse of putText: stops at the first zero byte, after `n` bytes or at the end of the data.
std::string fixedText(const Bytes& bytes, std::size_t at, std::size_t n) {
    std::string out;
    for (std::size_t i = at; i < at + n && i < bytes.size() && bytes[i] != 0; ++i) {
        out.push_back(static_cast<char>(bytes[i]));
    }
    return out;
}

}  // namespace

std::shared_ptr<SimLoginRecord> installLogin(SimController& sim, SimLogin login) {
    auto record = std::make_shared<SimLoginRecord>();
    // One mutex shared by both handlers, so their updates to the record never overlap.
    auto mutex = std::make_shared<std::mutex>();
    sim.onFrame(OpCode::tcpGetSalt, [=](const SimFrame& frame) -> std::vector<Bytes> {
        std::lock_guard lock(*mutex);
        ++record->saltRequests;
        // The request is counted even when it goes unanswered.
        if (!login.answerSalt) {
            return {};
        }
        const Bytes request = frame.body();
        Bytes body(request.begin(), request.begin() + 8);  // the request's id
        putUint(body,
                static_cast<std::uint64_t>(static_cast<std::uint32_t>(login.saltStatus.number())),
                4);
        // Seeded with the request count, so each salt request gets a different salt that repeats
        // from run to run. Bytes past saltLength are zero: with saltLength 16, sixteen random
        // bytes are followed by sixteen zeros.
        std::mt19937 random(static_cast<unsigned>(record->saltRequests));
        for (std::size_t i = 0; i < 32; ++i) {
            body.push_back(i < login.saltLength ? static_cast<std::uint8_t>(random()) : 0);
        }
        return {simFrame(*frame.identifier(), OpCode(OpCode::tcpGetSalt).code(), body)};
    });
    sim.onFrame(OpCode::tcpAuthenticate, [=](const SimFrame& frame) -> std::vector<Bytes> {
        std::lock_guard lock(*mutex);
        ++record->authRequests;
        bool good = false;
        // 114 = 10 header + 8 + 32 + 32 + 32 body bytes. The signed part is the first 82 bytes
        // (header, id, remote and salt blocks), and the last 32 are the signature. Any other
        // length counts as a bad signature.
        if (frame.bytes.size() == 114) {
            QByteArray key = QByteArray::fromStdString(login.key + login.password);
            const QByteArray mac = QMessageAuthenticationCode::hash(
                QByteArray(reinterpret_cast<const char*>(frame.bytes.data()), 82), key,
                QCryptographicHash::Sha256);
            good = mac == QByteArray(reinterpret_cast<const char*>(frame.bytes.data() + 82), 32);
        }
        if (good) {
            ++record->goodSignatures;
        }
        if (!login.answerAuth) {
            return {};
        }
        const Bytes request = frame.body();
        Bytes body(request.begin(), request.begin() + 8);
        putUint(body, good ? 0 : 100, 4);
        return {simFrame(*frame.identifier(), OpCode(OpCode::tcpAuthenticate).code(), body)};
    });
    return record;
}

std::shared_ptr<SimFileRecord> installFileServer(SimController& sim, SimFile file) {
    auto record = std::make_shared<SimFileRecord>();
    // Pairs the mutex with the read offset, so successive requests continue through the same file.
    auto state = std::make_shared<std::pair<std::mutex, std::size_t>>();
    sim.onFrame(OpCode::readFile, [=](const SimFrame& frame) -> std::vector<Bytes> {
        std::lock_guard lock(state->first);
        const Bytes body = frame.body();
        const std::string path = fixedText(body, 0, 32);
        const auto flag = getUint(body, 32, 1);
        const auto length = getUint(body, 34, 2);
        // A request must name the served path, have a flag of 0 or 1 and a block length of 0 or
        // 512, and carry exactly that many bytes after its 38. Otherwise it is counted bad and not
        // answered.
        if (path != file.path || flag > 1 || (length != 0 && length != 512) ||
            body.size() != 38 + length) {
            ++record->badRequests;
            return {};
        }
        std::size_t& offset = state->second;
        // Flag 0 restarts at the beginning of the file; flag 1 continues where the last reply
        // stopped.
        if (flag == 0) {
            ++record->firstRequests;
            offset = 0;
        } else {
            ++record->nextRequests;
        }
        // A 1200-byte file goes out as 512, 512 and 176 bytes with the more flag 1, 1 and 0. A
        // further request gets 0 bytes.
        const std::size_t take = std::min<std::size_t>(512, file.content.size() - offset);
        const bool more = offset + take < file.content.size();
        Bytes reply;
        putText(reply, file.path, 32);
        putUint(reply, more ? 1 : 0, 1);
        putUint(reply, 0, 1);
        putUint(reply, take, 2);
        putUint(reply, 0, 2);
        reply.insert(reply.end(), file.content.begin() + static_cast<std::ptrdiff_t>(offset),
                     file.content.begin() + static_cast<std::ptrdiff_t>(offset + take));
        // Unless sized, every block is zero-padded to 512 bytes, so the last block above carries
        // 336 zeros.
        if (!file.sized) {
            reply.resize(reply.size() + (512 - take), 0);
        }
        offset += take;
        return {simFrame(*frame.identifier(), OpCode(OpCode::fileData).code(), reply)};
    });
    return record;
}

void answerAsAController(SimController& sim) {
    sim.onFrame(OpCode::tcpAlive, [](const SimFrame& frame) {
        return std::vector<Bytes>{simFrame(*frame.identifier(), 18, Bytes(8, 0))};
    });
    sim.onFrame(OpCode::zoneStatus, [](const SimFrame& frame) {
        Bytes body = frame.body();
        // The reply echoes the request body, padded with zeros or cut to 30 bytes.
        body.resize(30, 0);
        return std::vector<Bytes>{simFrame(*frame.identifier(), 37, body)};
    });
}

}  // namespace qr::test
