#pragma once

#include <cstddef>
#include <string>

#include "device/protocol/Bytes.hpp"
#include "device/protocol/RXMessages.hpp"

namespace qr {

class RemoteAgentProcessor;

// Collects the blocks of one file read from the connected device. The path is
// only ever a key: nothing is written to the file system.
class FileDownload {
public:
    // A device file larger than this is not one of ours; the download is dropped.
    static constexpr std::size_t maxFileBytes = 4 * 1024 * 1024;

    FileDownload(RemoteAgentProcessor& processor, std::string path)
        : processor_(processor), path_(std::move(path)) {}

    enum class Outcome { needsMore, complete, failed };
    // Takes one block; on `complete` the file has been posted to the main
    // side, on `failed` word that the download was given up.
    Outcome onFileData(const FileDataRXMessage& block);

    std::size_t size() const { return buffer_.size(); }

private:
    Outcome fail(const std::string& why);
    void requestNext();

    RemoteAgentProcessor& processor_;
    std::string path_;
    Bytes buffer_;
};

}  // namespace qr
