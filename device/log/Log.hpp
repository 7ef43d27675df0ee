#pragma once

#include <exception>
#include <functional>
#include <string>
#include <string_view>

namespace qr {

// Console log lines: "E <tag> : <message> <error>" and "I <tag> : <message>".
// Lines go to standard output, one write per whole line, and are never stored.
// Control characters in them are escaped (escapeControlCharacters), so that
// outside text can neither break a line nor reach the terminal as a command.

using LogSink = std::function<void(std::string_view line)>;

// Replaces where lines go (tests capture them); an empty sink restores the console.
void setLogSink(LogSink sink);

void logInfo(std::string_view tag, std::string_view message);
void logError(std::string_view tag, std::string_view message);
void logError(std::string_view tag, std::string_view message, std::string_view error);
void logError(std::string_view tag, std::string_view message, const std::exception& error);

// `text` with its control characters written out, as every log line is: "\\"
// for a backslash (so a text holding the characters "\x1b" reads differently
// from a real ESC), "\n", "\r" and "\t", "\x1b" for the other C0 controls and
// DEL, "\u009b" for the C1 controls, "\u" and four hex digits ("\u2028",
// "\u202e") for the line and paragraph separators U+2028 and U+2029, the
// bidirectional controls U+061C, U+200E, U+200F, U+202A..U+202E and
// U+2066..U+2069 and the byte order mark U+FEFF, and "\xff" for each byte that
// is not part of valid UTF-8. Other text, valid UTF-8
// included, is kept as it is.
std::string escapeControlCharacters(std::string_view text);

// The text form of an error object: its kind, ": " and its message.
std::string errorText(const std::exception& error);

// Our own exception base: names its kind in its text form, so log lines read
// like "NotEnoughDataException: Not enough data ...".
class Error : public std::exception {
public:
    Error(std::string kind, std::string message)
        : kind_(std::move(kind)), message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& kind() const { return kind_; }
    const std::string& message() const { return message_; }
    std::string textForm() const { return kind_ + ": " + message_; }

private:
    std::string kind_;
    std::string message_;
};

}  // namespace qr
