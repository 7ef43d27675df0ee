/*
 * Pins the exact console lines that logInfo and logError write, read back through
 * test::LogCapture, and the developer records that devLog writes. A line is a level letter, the
 * tag, " : ", the message and, for errors, a space and then the detail, so an error without a
 * detail ends in a space. A detail may be plain text, an Error whose kind is printed before its
 * message, or a std::invalid_argument shown under its type name. Outside text is escaped so that
 * it stays on one line and carries no terminal controls, and devLog records never reach the
 * console.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "device/log/DevLog.hpp"
#include "device/log/Log.hpp"
#include "device/model/DeviceCreator.hpp"
#include "support/LogCapture.hpp"

namespace qr {
namespace {

// Info has no detail slot, so "I X : " ends at the separator. Error adds a space before the detail
// even when both texts are empty, which gives two trailing spaces.
TEST(LogLines, ErrorAndInfoFormats) {
    test::LogCapture capture;
    logError("RemoteAgentProcessor", "Error sending QUIT message");
    logError("TCPTransceiver", "Write failed", "SocketError: broken pipe");
    logInfo("TCPTransceiver", "Connected to 10.0.0.2:2431");
    logInfo("X", "");
    logError("X", "");
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{
                                   "E RemoteAgentProcessor : Error sending QUIT message ",
                                   "E TCPTransceiver : Write failed SocketError: broken pipe",
                                   "I TCPTransceiver : Connected to 10.0.0.2:2431",
                                   "I X : ",
                                   "E X :  ",
                               }));
}

TEST(LogLines, ExceptionTextFormNamesItsKind) {
    test::LogCapture capture;
    // The first argument of Error becomes the kind printed before the colon.
    logError("ByteDataBuffer", "Bad read", Error("NotEnoughDataException", "Need 4 bytes"));
    logError("MessageDecoder", "Bad argument", std::invalid_argument("n must be at most 8"));
    EXPECT_EQ(capture.lines(),
              (std::vector<std::string>{
                  "E ByteDataBuffer : Bad read NotEnoughDataException: Need 4 bytes",
                  "E MessageDecoder : Bad argument std::invalid_argument: n must be at most 8",
              }));
}

// Outside texts (device and scene names, cloud records, file paths) reach the
// lines; their control characters must neither break a line nor reach the
// terminal.
TEST(LogLines, ControlCharactersOfOutsideTextAreEscaped) {
    struct Case {
        const char* what;
        std::string message;
        const char* line;
    };
    // Each case logs one message under tag T and expects one escaped line back. Its what text
    // names the case in the failure output.
    const Case cases[] = {
        {"a line break forging a line", "Stage\nE Fake : forged", "I T : Stage\\nE Fake : forged"},
        {"carriage return and tab", "a\rb\tc", "I T : a\\rb\\tc"},
        {"terminal escape and bell", "\x1b[2J\x1b]0;x\x07Name", "I T : \\x1b[2J\\x1b]0;x\\x07Name"},
        {"NUL, other C0 controls and DEL", std::string("a\0b\x01\x1f\x7f", 6),
         "I T : a\\x00b\\x01\\x1f\\x7f"},
        {"C1 controls, as UTF-8",
         "\xc2\x9b"
         "31m\xc2\x85\xc2\x80",
         "I T : \\u009b31m\\u0085\\u0080"},
        {"the top of the C1 controls, and the no-break space above it kept", "\xc2\x9f\xc2\xa0",
         "I T : \\u009f\xc2\xa0"},
        {"bytes that are not UTF-8", "\x9b\xff\xc3(\xe2\x82", "I T : \\x9b\\xff\\xc3(\\xe2\\x82"},
        {"overlong and surrogate forms", "\xc0\x8a\xed\xa0\x80", "I T : \\xc0\\x8a\\xed\\xa0\\x80"},
        {"valid UTF-8 kept", "B\xc3\xbchne \xe2\x80\x93 \xf0\x9f\x8e\xad \xc2\xa0",
         "I T : B\xc3\xbchne \xe2\x80\x93 \xf0\x9f\x8e\xad \xc2\xa0"},
        {"printable ASCII kept", "Show 1 ~!", "I T : Show 1 ~!"},
        {"backslash written out", "C:\\show\\", "I T : C:\\\\show\\\\"},
        {"a name spelling an escape differs from the escape", "\\x1b[2J\x1b[2J",
         "I T : \\\\x1b[2J\\x1b[2J"},
        {"line and paragraph separators",
         "a\xe2\x80\xa8"
         "b\xe2\x80\xa9"
         "c",
         "I T : a\\u2028b\\u2029c"},
        {"bidirectional marks, embeddings, overrides and isolates",
         "\xe2\x80\x8e\xe2\x80\x8f\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad\xe2\x80"
         "\xae"
         "txt\xe2\x81\xa6\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9",
         "I T : \\u200e\\u200f\\u202a\\u202b\\u202c\\u202d\\u202etxt\\u2066\\u2067\\u2068\\u2069"},
        {"their neighbours kept",
         "\xe2\x80\x8d\xe2\x80\x90\xe2\x80\xa7\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa",
         "I T : \xe2\x80\x8d\xe2\x80\x90\xe2\x80\xa7\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa"},
        {"the Arabic letter mark and the byte order mark",
         "\xd8\x9c"
         "a\xef\xbb\xbf"
         "b",
         "I T : \\u061ca\\ufeffb"},
        {"and their neighbours kept", "\xd8\x9b\xd8\x9d\xef\xbb\xbe\xef\xbc\x80",
         "I T : \xd8\x9b\xd8\x9d\xef\xbb\xbe\xef\xbc\x80"},
    };
    for (const Case& c : cases) {
        // A fresh capture for each case keeps earlier lines out, so each case yields exactly one
        // line.
        test::LogCapture capture;
        logInfo("T", c.message);
        EXPECT_EQ(capture.lines(), std::vector<std::string>{c.line}) << c.what;
    }

    // Escaping also covers the detail text and an Error's message, not only the main message.
    test::LogCapture capture;
    // The ESC byte in the detail shows up as \x1b, while the quote marks in the message pass
    // through unchanged.
    logError("Tag", "Skipped \"Bad\nName\"", "SocketError: \x1b[31mred\x07");
    logError("Tag", "Gone\x1b[K");
    logError("Tag", "Bad", Error("FormatException", "at\nline 2"));
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{
                                   "E Tag : Skipped \"Bad\\nName\" SocketError: \\x1b[31mred\\x07",
                                   "E Tag : Gone\\x1b[K ",
                                   "E Tag : Bad FormatException: at\\nline 2",
                               }));
}

// A device name as a controller reports it, through the device factory's line.
TEST(LogLines, ADeviceNameCannotForgeALine) {
    test::LogCapture capture;
    // Creation fails with std::invalid_argument, so nullptr comes back. The factory's error line
    // carries the hostile name escaped, with no real line break.
    EXPECT_EQ(DeviceCreator::createDevice(DeviceIdentifier::talvo11A, 120,
                                          "Roof\x1b[2J\nE RemoteAgent : forged\x07", 4711,
                                          Ipv4Address(192, 168, 1, 50)),
              nullptr);
    EXPECT_EQ(capture.lines(),
              std::vector<std::string>{
                  "E DeviceCreator : Unable to create device DeviceIdentifier.talvo11A / 4711 / "
                  "Roof\\x1b[2J\\nE RemoteAgent : forged\\x07 std::invalid_argument: A TCP "
                  "device needs a port"});
}

TEST(DevLog, RecordsCarryRunningSequenceAndSource) {
    test::LogCapture capture;
    devLog("DeviceTypeEnum", "first");
    devLog("SceneStatusRXMessage", "second");
    const auto records = capture.devRecords();
    ASSERT_EQ(records.size(), 2U);
    EXPECT_EQ(records[0].source, "DeviceTypeEnum");
    EXPECT_EQ(records[1].message, "second");
    // Sequence numbers go up by one per record, even when the records come from different sources.
    EXPECT_EQ(records[1].sequence, records[0].sequence + 1);
    // The time is checked only against a lower bound, because its exact value depends on the
    // clock.
    EXPECT_GT(records[0].timeMillis, 1'600'000'000'000);
    EXPECT_TRUE(capture.lines().empty()) << "developer records never reach the console";
}

}  // namespace
}  // namespace qr
