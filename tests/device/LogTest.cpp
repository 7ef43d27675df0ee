#include <gtest/gtest.h>

#include <stdexcept>

#include "device/log/DevLog.hpp"
#include "device/log/Log.hpp"
#include "support/LogCapture.hpp"

namespace qr {
namespace {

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
    logError("ByteDataBuffer", "Bad read", Error("NotEnoughDataException", "Need 4 bytes"));
    logError("MessageDecoder", "Bad argument", std::invalid_argument("n must be at most 8"));
    EXPECT_EQ(capture.lines(),
              (std::vector<std::string>{
                  "E ByteDataBuffer : Bad read NotEnoughDataException: Need 4 bytes",
                  "E MessageDecoder : Bad argument std::invalid_argument: n must be at most 8",
              }));
}

TEST(DevLog, RecordsCarryRunningSequenceAndSource) {
    test::LogCapture capture;
    devLog("DeviceTypeEnum", "first");
    devLog("SceneStatusRXMessage", "second");
    const auto records = capture.devRecords();
    ASSERT_EQ(records.size(), 2U);
    EXPECT_EQ(records[0].source, "DeviceTypeEnum");
    EXPECT_EQ(records[1].message, "second");
    EXPECT_EQ(records[1].sequence, records[0].sequence + 1);
    EXPECT_GT(records[0].timeMillis, 1'600'000'000'000);
    EXPECT_TRUE(capture.lines().empty()) << "developer records never reach the console";
}

}  // namespace
}  // namespace qr
