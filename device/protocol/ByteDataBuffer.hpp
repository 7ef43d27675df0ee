#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "device/log/Log.hpp"
#include "device/protocol/Bytes.hpp"

namespace qr {

// A read ran past the stored bytes; decoders take it as "wait for more".
class NotEnoughDataException : public Error {
public:
    explicit NotEnoughDataException(std::string message)
        : Error("NotEnoughDataException", std::move(message)) {}
};

// save/commit/rollback/clear used out of order: a bug in the caller.
class BufferStateException : public Error {
public:
    explicit BufferStateException(std::string message)
        : Error("BufferStateException", std::move(message)) {}
};

// Growable byte queue under the binary protocol. Reads are little-endian and
// consume from the front. A saved read position lets a decoder try a frame and
// return to its start when the bytes ran out; appends never move bytes while a
// position is saved, so the saved position survives them. Single-threaded.
class ByteDataBuffer {
public:
    static constexpr std::size_t defaultChunkSize = 64;

    // Fails with std::invalid_argument for a chunk size of 0.
    explicit ByteDataBuffer(std::size_t chunkSize = defaultChunkSize);
    static ByteDataBuffer fromBytes(Bytes bytes);

    // Appends the first n of the given bytes; n outside 0..bytes.size() fails
    // with std::invalid_argument (lengths often come from the device).
    void append(std::span<const std::uint8_t> bytes, std::ptrdiff_t n);
    void appendAll(std::span<const std::uint8_t> bytes);
    void clear();
    // Forgets a saved position, then clears: for a stream that restarts.
    void reset();

    // A negative n does nothing; does not compact.
    void skip(std::ptrdiff_t n);
    std::optional<Bytes> tryTake(std::ptrdiff_t n);
    Bytes take(std::ptrdiff_t n);
    Bytes takeAll();
    // n bytes as an unsigned little-endian number; n outside 0..8 fails with
    // std::invalid_argument.
    std::uint64_t readUint(std::ptrdiff_t n) {
        if (n < 0 || n > 8) {
            throwBadWidth(n);
        }
        const std::uint8_t* p = require(n);
        std::uint64_t value = 0;
        for (std::ptrdiff_t i = n - 1; i >= 0; --i) {
            value = (value << 8) | std::uint64_t{p[i]};
        }
        consume(static_cast<std::size_t>(n));
        return value;
    }
    // n bytes, cut at the first zero byte, decoded as UTF-8 with replacement.
    std::string readString(std::ptrdiff_t n);

    std::span<const std::uint8_t> unreadBytes() const;
    // Up to 8 bytes from `offset` bytes after the read position, never past the
    // end; none for a negative offset or one beyond the end.
    std::optional<std::span<const std::uint8_t>> peekIdentifier(std::ptrdiff_t offset) const;

    void save();
    void commit();
    void rollback();
    void compact() {
        if (readIndex_ >= endIndex_ && !isSaved_) {
            readIndex_ = 0;
            endIndex_ = 0;
        }
    }

    std::size_t readIndex() const { return readIndex_; }
    std::size_t endIndex() const { return endIndex_; }
    std::size_t savedIndex() const { return savedIndex_; }
    bool isSaved() const { return isSaved_; }
    std::size_t chunkSize() const { return chunkSize_; }
    std::size_t capacity() const { return storage_.size(); }
    std::size_t unreadCount() const { return endIndex_ - readIndex_; }

private:
    // The next n unread bytes, or NotEnoughDataException; consumes nothing.
    // Inline because the decoder reads every field through here.
    const std::uint8_t* require(std::ptrdiff_t n) const {
        if (n < 0 || static_cast<std::size_t>(n) > unreadCount()) {
            throwNotEnough(n);
        }
        return storage_.data() + readIndex_;
    }
    void consume(std::size_t n) {
        readIndex_ += n;
        compact();
    }
    [[noreturn]] static void throwNotEnough(std::ptrdiff_t n);
    [[noreturn]] static void throwBadWidth(std::ptrdiff_t n);

    Bytes storage_;
    std::size_t readIndex_ = 0;
    std::size_t endIndex_ = 0;
    std::size_t chunkSize_;
    bool isSaved_ = false;
    std::size_t savedIndex_ = 0;
};

}  // namespace qr
