/*
 * Implements the byte queue: bytes live in storage_ between readIndex_ and endIndex_. Appends
 * write at endIndex_, growing storage_ in chunk-sized steps, and reads copy from readIndex_ and
 * then advance it. Reads through consume() call compact(), which resets both indices to zero once
 * everything is read and no position is saved, so a buffer drained frame by frame reuses the front
 * of its storage. save() records readIndex_, rollback() restores it and commit() keeps the
 * progress; between them appends never shift bytes.
 */
#include "device/protocol/ByteDataBuffer.hpp"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "device/protocol/Utf8.hpp"

namespace qr {
namespace {

constexpr std::string_view tag = "ByteDataBuffer";

std::string takeFailure(std::ptrdiff_t n) {
    return " Unable to take " + std::to_string(n) + " byte(s): not enough available";
}

}  // namespace

ByteDataBuffer::ByteDataBuffer(std::size_t chunkSize) : chunkSize_(chunkSize) {
    if (chunkSize == 0) {
        throw std::invalid_argument("The chunk size of a ByteDataBuffer must be positive");
    }
}

// Adopts the bytes as the whole unread content: readIndex_ stays 0, endIndex_ equals their count,
// and the chunk size is the default.
ByteDataBuffer ByteDataBuffer::fromBytes(Bytes bytes) {
    ByteDataBuffer buffer;
    buffer.endIndex_ = bytes.size();
    buffer.storage_ = std::move(bytes);
    return buffer;
}

void ByteDataBuffer::append(std::span<const std::uint8_t> bytes, std::ptrdiff_t n) {
    if (n < 0 || static_cast<std::size_t>(n) > bytes.size()) {
        throw std::invalid_argument("Cannot append " + std::to_string(n) +
                                    " byte(s) from a list of " + std::to_string(bytes.size()));
    }
    const auto count = static_cast<std::size_t>(n);
    if (count == 0) {
        return;
    }
    // Example with chunk size 64: endIndex_ 60 and 40 new bytes need 100, so the new storage holds
    // (100 / 64 + 1) * 64 = 164 bytes; the std::max keeps it at least `needed`.
    if (storage_.size() < endIndex_ + count) {
        // Sized from the end index before any move, so the whole old storage
        // fits when a saved position forbids moving it.
        const std::size_t needed = endIndex_ + count;
        const double grown = (static_cast<double>(needed) / static_cast<double>(chunkSize_) + 1.0) *
                             static_cast<double>(chunkSize_);
        Bytes fresh(std::max(needed, static_cast<std::size_t>(grown)), 0);
        // While saved, bytes before readIndex_ back to savedIndex_ may be reread, so everything
        // from index 0 is copied and every index stays valid; otherwise the read bytes are dropped
        // and the unread ones slide to index 0.
        if (isSaved_) {
            std::copy_n(storage_.begin(), endIndex_, fresh.begin());
        } else {
            std::copy(storage_.begin() + static_cast<std::ptrdiff_t>(readIndex_),
                      storage_.begin() + static_cast<std::ptrdiff_t>(endIndex_), fresh.begin());
            endIndex_ -= readIndex_;
            readIndex_ = 0;
        }
        storage_ = std::move(fresh);
    }
    std::memcpy(storage_.data() + endIndex_, bytes.data(), count);
    endIndex_ += count;
}

void ByteDataBuffer::appendAll(std::span<const std::uint8_t> bytes) {
    append(bytes, static_cast<std::ptrdiff_t>(bytes.size()));
}

// Refused while saved, since savedIndex_ would then point at dropped bytes; reset() clears the
// saved flag first.
void ByteDataBuffer::clear() {
    if (isSaved_) {
        throw BufferStateException("Cannot clear the buffer when the state is saved");
    }
    readIndex_ = 0;
    endIndex_ = 0;
}

void ByteDataBuffer::reset() {
    isSaved_ = false;
    clear();
}

void ByteDataBuffer::skip(std::ptrdiff_t n) {
    if (n < 0) {
        return;
    }
    if (static_cast<std::size_t>(n) > unreadCount()) {
        throw NotEnoughDataException(std::to_string(n) + " byte(s) not available to skip");
    }
    readIndex_ += static_cast<std::size_t>(n);
}

void ByteDataBuffer::throwNotEnough(std::ptrdiff_t n) {
    throw NotEnoughDataException(takeFailure(n));
}

void ByteDataBuffer::throwBadWidth(std::ptrdiff_t n) {
    throw std::invalid_argument("readUint reads 0 to 8 bytes, not " + std::to_string(n));
}

// Unlike take(), a negative n or one beyond the unread count gives none, throwing nothing and
// consuming nothing.
std::optional<Bytes> ByteDataBuffer::tryTake(std::ptrdiff_t n) {
    if (n < 0 || static_cast<std::size_t>(n) > unreadCount()) {
        return std::nullopt;
    }
    const auto count = static_cast<std::size_t>(n);
    if (readIndex_ + count > storage_.size()) {
        // Only reachable when the index invariant is broken; say what broke it.
        const std::invalid_argument error("copy range beyond the storage");
        logError(tag,
                 "Caught invalid copyOfRange: numberOfBytes = " + std::to_string(n) +
                     ", dataStartIndex = " + std::to_string(readIndex_) +
                     ", dataEndIndex = " + std::to_string(endIndex_) +
                     ", dataBuffer.size = " + std::to_string(storage_.size()),
                 error);
        throw error;
    }
    const auto first = storage_.begin() + static_cast<std::ptrdiff_t>(readIndex_);
    Bytes out(first, first + n);
    consume(count);
    return out;
}

Bytes ByteDataBuffer::take(std::ptrdiff_t n) {
    auto out = tryTake(n);
    if (!out) {
        throwNotEnough(n);
    }
    return std::move(*out);
}

// Asking for exactly the unread count passes tryTake's range check, and afterwards the buffer is
// empty.
Bytes ByteDataBuffer::takeAll() {
    return *tryTake(static_cast<std::ptrdiff_t>(unreadCount()));
}

// Consumes all n bytes even when the text stops early: with n 10 and a zero as the fourth byte,
// the string has three characters and the read position moves by 10.
std::string ByteDataBuffer::readString(std::ptrdiff_t n) {
    const std::uint8_t* p = require(n);
    const auto count = static_cast<std::size_t>(n);
    const void* zero = count ? std::memchr(p, 0, count) : nullptr;
    const std::size_t length =
        zero ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - p) : count;
    std::string text = decodeUtf8Lenient(std::span(p, length));
    consume(count);
    return text;
}

std::span<const std::uint8_t> ByteDataBuffer::unreadBytes() const {
    return std::span(storage_.data() + readIndex_, unreadCount());
}

// An offset equal to the unread count gives an empty span, and near the end the span is shorter
// than 8, so callers compare its size before treating it as an identifier.
std::optional<std::span<const std::uint8_t>> ByteDataBuffer::peekIdentifier(
    std::ptrdiff_t offset) const {
    if (offset < 0 || static_cast<std::size_t>(offset) > unreadCount()) {
        return std::nullopt;
    }
    const auto start = static_cast<std::size_t>(offset);
    const std::size_t length = std::min<std::size_t>(8, unreadCount() - start);
    return std::span(storage_.data() + readIndex_ + start, length);
}

void ByteDataBuffer::save() {
    if (isSaved_) {
        throw BufferStateException("Cannot saved state: it is already saved");
    }
    savedIndex_ = readIndex_;
    isSaved_ = true;
}

// Keeps the reads made since save() and compacts, so a fully read buffer restarts at index 0.
void ByteDataBuffer::commit() {
    if (!isSaved_) {
        throw BufferStateException("Cannot commit state: it was not saved");
    }
    isSaved_ = false;
    compact();
}

// Returns to the saved index without compacting; bytes appended meanwhile stay after it.
void ByteDataBuffer::rollback() {
    if (!isSaved_) {
        throw BufferStateException("Cannot rollback state: it was not saved");
    }
    readIndex_ = savedIndex_;
    isSaved_ = false;
}

}  // namespace qr
