#include "device/log/Log.hpp"

#include <cxxabi.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace qr {
namespace {

std::atomic<std::shared_ptr<const LogSink>>& sinkSlot() {
    static std::atomic<std::shared_ptr<const LogSink>> slot;
    return slot;
}

void emit(const std::string& raw) {
    // Names and texts from controllers and the cloud end up in these lines: a
    // line break in one would forge a line, an escape sequence would drive the
    // terminal.
    const std::string line = escapeControlCharacters(raw);
    auto sink = sinkSlot().load();
    if (sink) {
        (*sink)(line);
        return;
    }
    // A single locked write per line keeps lines of the two contexts whole.
    std::string withEnd = line;
    withEnd.push_back('\n');
    flockfile(stdout);
    std::fwrite(withEnd.data(), 1, withEnd.size(), stdout);
    std::fflush(stdout);
    funlockfile(stdout);
}

std::string line(char mark, std::string_view tag, std::string_view message) {
    std::string out;
    out.reserve(tag.size() + message.size() + 8);
    out.push_back(mark);
    out.push_back(' ');
    out.append(tag);
    out.append(" : ");
    out.append(message);
    return out;
}

std::string demangle(const char* name) {
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> pretty(
        abi::__cxa_demangle(name, nullptr, nullptr, &status), &std::free);
    return status == 0 && pretty ? std::string(pretty.get()) : std::string(name);
}

// The length of the well-formed UTF-8 sequence at the start of `text`, or 0.
std::size_t utf8SequenceLength(std::string_view text) {
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;   // no overlong forms
        high = lead == 0xED ? 0x9F : 0xBF;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;  // nothing above U+10FFFF
    } else {
        return 0;
    }
    if (text.size() < length || byte(1) < low || byte(1) > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) {
            return 0;
        }
    }
    return length;
}

void appendHexEscape(std::string& out, const char* prefix, unsigned value, int digits) {
    static constexpr char hexDigits[] = "0123456789abcdef";
    out.append(prefix);
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
        out.push_back(hexDigits[(value >> shift) & 0xF]);
    }
}

bool needsEscaping(unsigned char c) {
    return c < 0x20 || c >= 0x7F || c == '\\';
}

// Line and paragraph separators break a line in some viewers; the bidirectional
// marks, embeddings, overrides and isolates (the Arabic letter mark among
// them) reorder what follows them on screen; the byte order mark is invisible
// and makes some tools take what follows for the start of a file.
bool isLayoutControl(unsigned codePoint) {
    return codePoint == 0x2028 || codePoint == 0x2029 || codePoint == 0x200E ||
           codePoint == 0x200F || (codePoint >= 0x202A && codePoint <= 0x202E) ||
           (codePoint >= 0x2066 && codePoint <= 0x2069) || codePoint == 0x061C ||
           codePoint == 0xFEFF;
}

// The code point of a well-formed sequence of two to four bytes.
unsigned codePointOf(std::string_view sequence) {
    const auto byte = [&sequence](std::size_t i) {
        return static_cast<unsigned>(static_cast<unsigned char>(sequence[i]));
    };
    const std::size_t length = sequence.size();
    unsigned codePoint = byte(0) & (0x7Fu >> length);
    for (std::size_t i = 1; i < length; ++i) {
        codePoint = (codePoint << 6) | (byte(i) & 0x3Fu);
    }
    return codePoint;
}

}  // namespace

std::string escapeControlCharacters(std::string_view text) {
    if (std::none_of(text.begin(), text.end(),
                     [](char c) { return needsEscaping(static_cast<unsigned char>(c)); })) {
        return std::string(text);
    }
    std::string out;
    out.reserve(text.size() + 16);
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!needsEscaping(c)) {
            out.push_back(text[i]);
            ++i;
            continue;
        }
        switch (c) {
            // Written out so that a text holding a backslash sequence cannot
            // read like an escaped character.
            case '\\':
                out.append("\\\\");
                ++i;
                continue;
            case '\n':
                out.append("\\n");
                ++i;
                continue;
            case '\r':
                out.append("\\r");
                ++i;
                continue;
            case '\t':
                out.append("\\t");
                ++i;
                continue;
            default:
                break;
        }
        if (c < 0x80) {  // the other C0 controls and DEL
            appendHexEscape(out, "\\x", c, 2);
            ++i;
            continue;
        }
        const std::size_t length = utf8SequenceLength(text.substr(i));
        if (length == 0) {  // not UTF-8: the byte itself
            appendHexEscape(out, "\\x", c, 2);
            ++i;
            continue;
        }
        const unsigned codePoint = codePointOf(text.substr(i, length));
        if (codePoint <= 0x9F) {  // U+0080..U+009F, the C1 controls
            appendHexEscape(out, "\\u", codePoint, 4);
        } else if (isLayoutControl(codePoint)) {
            appendHexEscape(out, "\\u", codePoint, 4);
        } else {
            out.append(text.substr(i, length));
        }
        i += length;
    }
    return out;
}

void setLogSink(LogSink sink) {
    if (sink) {
        sinkSlot().store(std::make_shared<const LogSink>(std::move(sink)));
    } else {
        sinkSlot().store(nullptr);
    }
}

void logInfo(std::string_view tag, std::string_view message) {
    emit(line('I', tag, message));
}

void logError(std::string_view tag, std::string_view message) {
    emit(line('E', tag, message) + " ");
}

void logError(std::string_view tag, std::string_view message, std::string_view error) {
    std::string out = line('E', tag, message);
    out.push_back(' ');
    out.append(error);
    emit(out);
}

void logError(std::string_view tag, std::string_view message, const std::exception& error) {
    logError(tag, message, errorText(error));
}

std::string errorText(const std::exception& error) {
    if (const auto* own = dynamic_cast<const Error*>(&error)) {
        return own->textForm();
    }
    return demangle(typeid(error).name()) + ": " + error.what();
}

}  // namespace qr
