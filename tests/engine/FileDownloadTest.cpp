/*
 * Feeds file data blocks to a FileDownload whose owning processor opens no sockets, then checks
 * the outcome of each block, the bytes kept and the error logged. A block is cut to its stated
 * length. A block stating more bytes than it carries fails the download. A file growing past
 * maxFileBytes is dropped.
 */
#include <gtest/gtest.h>

#include "device/engine/FileDownload.hpp"
#include "device/engine/RemoteAgentProcessor.hpp"
#include "support/ManualScheduler.hpp"
#include "support/LogCapture.hpp"

namespace qr {
namespace {

// Builds a block of length bytes of 0x41; a negative statedLength states the true length, and any
// other value is stated instead.
FileDataRXMessage sizedBlock(std::size_t length, bool last, int statedLength = -1) {
    return SizedFileDataRXMessage(
        DeviceIdentifier::pommerix,
        {.path = "Show1/show_map.xml",
         .isLastBlock = last,
         .dataLength = statedLength < 0 ? static_cast<int>(length) : statedLength,
         .data = Bytes(length, 0x41)});
}

// No sockets are opened: the processor is only the download's owner here.
struct DownloadUnit : ::testing::Test {
    test::ManualScheduler scheduler;
    RemoteAgentProcessor processor{WorkerPort(), scheduler};
    FileDownload download{processor, "Show1/show_map.xml"};
    test::LogCapture log;
};

TEST_F(DownloadUnit, BlocksAreCutToTheirStatedLength) {
    Bytes data(512, 0x42);
    const FileDataRXMessage plain(
        DeviceIdentifier::talvo11A,
        {.path = "Show1/show_map.xml", .isLastBlock = false, .dataLength = 100, .data = data});
    // The block carries 512 bytes but states 100, so only the first 100 are kept.
    EXPECT_EQ(download.onFileData(plain), FileDownload::Outcome::needsMore);
    EXPECT_EQ(download.size(), 100U);
    EXPECT_EQ(download.onFileData(sizedBlock(7, true)), FileDownload::Outcome::complete);
}

TEST_F(DownloadUnit, StatedLengthBeyondTheDataDropsTheDownload) {
    EXPECT_EQ(download.onFileData(sizedBlock(10, false, 11)), FileDownload::Outcome::failed);
    ASSERT_EQ(log.lines().size(), 1U);
    EXPECT_EQ(log.lines()[0],
              "E RemoteAgentProcessor : File block of Show1/show_map.xml states 11 data bytes but "
              "carries 10; download dropped ");
}

TEST_F(DownloadUnit, FilesOverFourMebibytesAreDropped) {
    std::size_t total = 0;
    FileDownload::Outcome outcome = FileDownload::Outcome::needsMore;
    // Sixty-four blocks of 65535 bytes make 4,194,240, still under the cap, and the 65th passes
    // it; the assertion ends the loop if no block ever fails.
    while (outcome == FileDownload::Outcome::needsMore) {
        outcome = download.onFileData(sizedBlock(65535, false));
        total += 65535;
        ASSERT_LT(total, 5U * 1024 * 1024);
    }
    EXPECT_EQ(outcome, FileDownload::Outcome::failed);
    EXPECT_LE(download.size(), FileDownload::maxFileBytes);
    EXPECT_TRUE(log.contains("exceeds 4194304 bytes; download dropped"));
}

}  // namespace
}  // namespace qr
