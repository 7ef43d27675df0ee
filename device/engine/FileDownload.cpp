/*
 * Gathers one device file block by block. Each block is checked and appended. The last block posts
 * the whole buffer to the main side, and any other block asks for the next one. A failure logs,
 * posts a failed notice, and leaves the caller to drop the download.
 */
#include "device/engine/FileDownload.hpp"

#include "device/engine/RemoteAgentProcessor.hpp"
#include "device/log/Log.hpp"

namespace qr {

FileDownload::Outcome FileDownload::onFileData(const FileDataRXMessage& block) {
    const int length = block.dataLength();
    // The stated length must fit inside the carried bytes; bytes past it are ignored.
    if (length < 0 || static_cast<std::size_t>(length) > block.data().size()) {
        return fail("File block of " + path_ + " states " + std::to_string(length) +
                    " data bytes but carries " + std::to_string(block.data().size()) +
                    "; download dropped");
    }
    // For example, with 10 bytes of room left, a 20-byte block fails, while a block of exactly 10
    // still fits.
    if (buffer_.size() + static_cast<std::size_t>(length) > maxFileBytes) {
        return fail("File " + path_ + " exceeds " + std::to_string(maxFileBytes) +
                    " bytes; download dropped");
    }
    buffer_.insert(buffer_.end(), block.data().begin(), block.data().begin() + length);
    if (block.isLastBlock()) {
        // The buffer is moved out; the caller erases this download on `complete`.
        processor_.postToMain(std::make_shared<FileWorkerMessage>(path_, std::move(buffer_)));
        return Outcome::complete;
    }
    requestNext();
    return Outcome::needsMore;
}

FileDownload::Outcome FileDownload::fail(const std::string& why) {
    logError("RemoteAgentProcessor", why);
    // The main side waits for this file (the Home page for its show map):
    // it must hear that none comes.
    processor_.postToMain(FileWorkerMessage::failed(path_));
    return Outcome::failed;
}

void FileDownload::requestNext() {
    const Device* device = processor_.device();
    // A device that does not request blocks one by one gets nothing sent here.
    if (device && device->requestsNextFileBlock()) {
        processor_.sendTX(std::make_shared<ReadFileTXMessage>(
                              path_, false, device->fileBlockFlag().value_or(true)),
                          device);
    }
}

}  // namespace qr
