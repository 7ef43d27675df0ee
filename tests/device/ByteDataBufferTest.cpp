/*
 * Tests ByteDataBuffer, a byte store with a read index, an end index and an optional saved
 * position. It covers growth, appends, short reads, little-endian and fixed-width text reads,
 * identifier peeking, and misuse of save, commit and rollback. Appends grow the storage by chunks,
 * and the growth tests pin the capacity and the indexes after each step, so any change to the
 * chunk rule or to when unread bytes move to the front shows up here. Failed reads either throw a
 * qr::Error with a fixed text or, for tryTake, return nothing. A saved position holds the read
 * index so rollback can return to it; commit releases it.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "device/log/Log.hpp"
#include "device/protocol/ByteDataBuffer.hpp"
#include "support/Hex.hpp"

namespace qr {
namespace {

using test::ascii;
using test::hex;
using test::toHex;
using test::zeros;

// Byte i holds the value i, wrapping past 255 through the cast, so a byte that moved, was lost or
// was doubled shows up in the hex text.
Bytes counting(std::size_t n) {
    Bytes out(n);
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = static_cast<std::uint8_t>(i);
    }
    return out;
}

// Copies the unread view into Bytes only so toHex can print it; nothing is consumed.
std::string unreadHex(const ByteDataBuffer& buffer) {
    const auto unread = buffer.unreadBytes();
    return toHex(Bytes(unread.begin(), unread.end()));
}

// Runs f and returns the text form of the qr::Error it throws ("" if none).
template <typename F>
std::string errorOf(F f) {
    try {
        f();
    } catch (const Error& e) {
        // Only qr::Error is caught here; any other exception type leaves errorOf and fails the
        // test on its own.
        return e.textForm();
    }
    return "";
}

// With the default chunk of 64 (see FromBytesAndChunkSize), 100 bytes into an empty buffer give
// 100 + 64 = 164. The next 10 bytes fit in the 64 spare bytes, so the storage pointer stays the
// same and the end index is simply 110.
TEST(ByteDataBufferGrowth, FirstAppendAddsOneChunkAndLaterAppendsFitInPlace) {
    ByteDataBuffer buffer;
    buffer.appendAll(counting(100));
    EXPECT_EQ(buffer.capacity(), 164U);
    const std::uint8_t* storage = buffer.unreadBytes().data();

    buffer.appendAll(hex("AA AA AA AA AA AA AA AA AA AA"));
    EXPECT_EQ(buffer.capacity(), 164U);
    EXPECT_EQ(buffer.unreadBytes().data(), storage) << "nothing moved";
    EXPECT_EQ(buffer.readIndex(), 0U);
    EXPECT_EQ(buffer.endIndex(), 110U);
}

// With a chunk of 8, 10 bytes give a capacity of 10 + 8 = 18. After take(6) the read index is 6,
// the end index is 10, and 4 bytes are unread.
TEST(ByteDataBufferGrowth, WithoutSavedPositionOnlyUnreadBytesMoveToTheFront) {
    ByteDataBuffer buffer(8);
    buffer.appendAll(counting(10));
    EXPECT_EQ(buffer.capacity(), 18U);
    EXPECT_EQ(toHex(buffer.take(6)), "00 01 02 03 04 05");

    // 10 + 10 bytes needed: sized from the end index before the move.
    buffer.appendAll(hex("A0 A1 A2 A3 A4 A5 A6 A7 A8 A9"));
    // 28 = end index 10 + 10 new bytes + one chunk of 8. Since nothing is saved, only the 4 unread
    // bytes move to the front: the read index becomes 0 and the end index 4 + 10 = 14.
    EXPECT_EQ(buffer.capacity(), 28U);
    EXPECT_EQ(buffer.readIndex(), 0U);
    EXPECT_EQ(buffer.endIndex(), 14U);
    EXPECT_EQ(unreadHex(buffer), "06 07 08 09 A0 A1 A2 A3 A4 A5 A6 A7 A8 A9");
}

// skip(3) then save() puts the saved index at 3, and take(4) moves the read index to 7. The append
// needs 20 bytes against a capacity of 18, so the capacity grows to 28 as above. With a saved
// position nothing moves to the front, so bytes 03..06 are still present for rollback.
TEST(ByteDataBufferGrowth, WithSavedPositionTheWholeStorageIsKeptAndRollbackReturns) {
    ByteDataBuffer buffer(8);
    buffer.appendAll(counting(10));
    buffer.skip(3);
    buffer.save();
    EXPECT_EQ(toHex(buffer.take(4)), "03 04 05 06");

    buffer.appendAll(hex("A0 A1 A2 A3 A4 A5 A6 A7 A8 A9"));
    EXPECT_EQ(buffer.capacity(), 28U);
    EXPECT_EQ(buffer.readIndex(), 7U);
    EXPECT_EQ(buffer.savedIndex(), 3U);
    EXPECT_EQ(unreadHex(buffer), "07 08 09 A0 A1 A2 A3 A4 A5 A6 A7 A8 A9");

    buffer.rollback();
    EXPECT_EQ(buffer.readIndex(), 3U);
    EXPECT_EQ(unreadHex(buffer), "03 04 05 06 07 08 09 A0 A1 A2 A3 A4 A5 A6 A7 A8 A9");
}

// skip(20) leaves the read index at the end without compacting. A later take that empties the
// buffer resets both indexes to 0, so the next append writes at the start of the same storage.
TEST(ByteDataBufferGrowth, ConsumingEverythingCompactsButSkipAloneDoesNot) {
    ByteDataBuffer buffer;
    buffer.appendAll(counting(20));
    const std::uint8_t* start = buffer.unreadBytes().data();

    buffer.skip(20);
    EXPECT_EQ(buffer.readIndex(), 20U) << "skip does not compact";
    buffer.appendAll(hex("01"));
    EXPECT_EQ(buffer.readIndex(), 20U);
    EXPECT_EQ(toHex(buffer.take(1)), "01");
    EXPECT_EQ(buffer.readIndex(), 0U);
    EXPECT_EQ(buffer.endIndex(), 0U);

    buffer.appendAll(hex("42"));
    EXPECT_EQ(buffer.unreadBytes().data(), start) << "the next append reuses the storage";

    // With a saved position a full read keeps its indexes until the commit.
    buffer.save();
    EXPECT_EQ(toHex(buffer.takeAll()), "42");
    EXPECT_EQ(buffer.readIndex(), 1U);
    // Commit drops the saved position; with nothing unread, both indexes then return to 0, as
    // after an unsaved full read.
    buffer.commit();
    EXPECT_EQ(buffer.readIndex(), 0U);
    EXPECT_EQ(buffer.endIndex(), 0U);
}

// 134 = 70 + one default chunk of 64, and clear keeps that capacity.
TEST(ByteDataBufferGrowth, ClearKeepsTheStorageAndResetForgetsTheSavedPosition) {
    ByteDataBuffer buffer;
    buffer.appendAll(counting(70));
    buffer.clear();
    EXPECT_EQ(buffer.unreadCount(), 0U);
    EXPECT_EQ(buffer.capacity(), 134U);

    buffer.appendAll(counting(5));
    buffer.save();
    // reset works while a position is saved, whereas clear throws in that state (see
    // MisuseOfSaveCommitRollbackAndClearIsReported). It drops the saved flag, so save() can be
    // called again.
    buffer.reset();
    EXPECT_FALSE(buffer.isSaved());
    EXPECT_EQ(buffer.unreadCount(), 0U);
    buffer.save();  // allowed again
}

// append(bytes, count) adds the first count bytes. A count above the size or below zero throws
// std::invalid_argument before anything is written, and a count of 0 adds nothing.
TEST(ByteDataBufferAppend, CountOutsideTheGivenBytesIsRejected) {
    ByteDataBuffer buffer;
    const Bytes four = hex("01 02 03 04");
    buffer.append(four, 2);
    EXPECT_EQ(unreadHex(buffer), "01 02");
    EXPECT_THROW(buffer.append(four, 5), std::invalid_argument);
    EXPECT_THROW(buffer.append(four, -1), std::invalid_argument);
    EXPECT_EQ(unreadHex(buffer), "01 02") << "a rejected append changes nothing";
    buffer.append(four, 0);
    EXPECT_EQ(buffer.unreadCount(), 2U);
}

// fromBytes sizes the storage to exactly the input, 3 bytes with no spare chunk, yet keeps the
// default chunk size of 64 for later growth. A chunk size of 0 is refused at construction.
TEST(ByteDataBufferCreation, FromBytesAndChunkSize) {
    auto buffer = ByteDataBuffer::fromBytes(hex("0A 0B 0C"));
    EXPECT_EQ(buffer.capacity(), 3U);
    EXPECT_EQ(buffer.chunkSize(), 64U);
    EXPECT_EQ(unreadHex(buffer), "0A 0B 0C");
    EXPECT_THROW(ByteDataBuffer(0), std::invalid_argument);
}

// take, readUint and readString share one short-read text, with its double space, that names the
// requested count; skip has its own text. tryTake returns nothing for a count too large or
// negative, and take(-1) throws the short-read error. skip(-3) does nothing instead of throwing,
// and tryTake(0) gives empty bytes. After all of these, the four bytes are still unread.
TEST(ByteDataBufferRead, ShortReadsThrowAndLeaveTheBytesUnread) {
    auto buffer = ByteDataBuffer::fromBytes(hex("01 02 03 04"));
    EXPECT_EQ(errorOf([&] { buffer.take(5); }),
              "NotEnoughDataException:  Unable to take 5 byte(s): not enough available");
    EXPECT_EQ(errorOf([&] { buffer.readUint(8); }),
              "NotEnoughDataException:  Unable to take 8 byte(s): not enough available");
    EXPECT_EQ(errorOf([&] { buffer.readString(6); }),
              "NotEnoughDataException:  Unable to take 6 byte(s): not enough available");
    EXPECT_EQ(errorOf([&] { buffer.skip(5); }),
              "NotEnoughDataException: 5 byte(s) not available to skip");
    EXPECT_FALSE(buffer.tryTake(5).has_value());
    EXPECT_FALSE(buffer.tryTake(-1).has_value());
    EXPECT_EQ(errorOf([&] { buffer.take(-1); }),
              "NotEnoughDataException:  Unable to take -1 byte(s): not enough available");
    buffer.skip(-3);
    EXPECT_EQ(buffer.readIndex(), 0U);
    EXPECT_EQ(unreadHex(buffer), "01 02 03 04");
    EXPECT_EQ(toHex(*buffer.tryTake(0)), "");
}

// readUint(n) puts the first byte lowest: "34 12" gives 0x1234 and eight FF bytes give the full
// 64-bit maximum. A width of 0 gives 0. The trailing EE proves exactly n bytes were consumed.
TEST(ByteDataBufferRead, UnsignedLittleEndian) {
    struct Case {
        Bytes bytes;
        std::uint64_t expected;
    };
    const std::vector<Case> cases{
        {hex(""), 0},
        {hex("7F"), 0x7F},
        {hex("34 12"), 0x1234},
        {hex("56 34 12"), 0x123456},
        {hex("FF FF FF FF"), 4294967295U},
        {hex("01 02 03 04 05 06 07 08"), 0x0807060504030201U},
        {hex("FF FF FF FF FF FF FF FF"), 0xFFFFFFFFFFFFFFFFU},
    };
    for (const auto& c : cases) {
        auto buffer = ByteDataBuffer::fromBytes(c.bytes + hex("EE"));
        EXPECT_EQ(buffer.readUint(static_cast<std::ptrdiff_t>(c.bytes.size())), c.expected)
            << toHex(c.bytes);
        EXPECT_EQ(unreadHex(buffer), "EE");
    }
}

// Widths of 9 and -1 throw std::invalid_argument even though 16 bytes are available, and none of
// them are consumed.
TEST(ByteDataBufferRead, ReadUintRejectsWidthsOutsideZeroToEight) {
    auto buffer = ByteDataBuffer::fromBytes(zeros(16));
    EXPECT_THROW(buffer.readUint(9), std::invalid_argument);
    EXPECT_THROW(buffer.readUint(-1), std::invalid_argument);
    EXPECT_EQ(buffer.unreadCount(), 16U);
}

// readString(10) always consumes all 10 bytes and keeps only the text before the first zero,
// decoded as UTF-8. A malformed byte becomes U+FFFD (EF BF BD), and a multibyte sequence cut short
// by the zero also becomes a single U+FFFD.
TEST(ByteDataBufferRead, FixedWidthTexts) {
    struct Case {
        const char* name;
        Bytes bytes;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"cut at first zero", ascii("ABC") + zeros(7), "ABC"},
        {"no zero", ascii("ABCDEFGHIJ"), "ABCDEFGHIJ"},
        {"text after the zero is dropped", ascii("AB") + hex("00") + ascii("CDEFGHI"), "AB"},
        {"leading zero", zeros(10), ""},
        {"utf-8 kept", hex("5A C3 BC 72 69 63 68 00 00 00"), "Z\xC3\xBCrich"},
        {"malformed replaced", ascii("A") + hex("FF") + ascii("B") + zeros(7),
         "A\xEF\xBF\xBD"
         "B"},
        {"sequence cut by the zero", ascii("ABCDEFGH") + hex("E2 00"), "ABCDEFGH\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        auto buffer = ByteDataBuffer::fromBytes(c.bytes + hex("EE"));
        EXPECT_EQ(buffer.readString(10), c.expected) << c.name;
        EXPECT_EQ(unreadHex(buffer), "EE") << c.name << ": all 10 bytes consumed";
    }
}

// peekIdentifier(offset) returns up to 8 bytes starting offset bytes after the read index, cut at
// the end. With 30 unread, offset 27 gives 3 bytes and offset 22 gives 8. An offset equal to the
// unread count gives an empty window, while one past it, or a negative one, gives nothing. The two
// skipped EE bytes show that offsets count from the read index, not from the start of the storage.
TEST(ByteDataBufferPeek, IdentifierWindowNeverPassesTheEnd) {
    struct Case {
        std::size_t unread;
        std::ptrdiff_t offset;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases{
        {30, 27, "1B 1C 1D"},
        {27, 27, ""},
        {26, 27, std::nullopt},
        {30, -1, std::nullopt},
        {30, 0, "00 01 02 03 04 05 06 07"},
        {30, 22, "16 17 18 19 1A 1B 1C 1D"},
    };
    for (const auto& c : cases) {
        ByteDataBuffer buffer;
        buffer.appendAll(hex("EE EE") + counting(c.unread));
        buffer.skip(2);
        const auto peeked = buffer.peekIdentifier(c.offset);
        ASSERT_EQ(peeked.has_value(), c.expected.has_value())
            << c.unread << " unread, offset " << c.offset;
        if (peeked) {
            EXPECT_EQ(toHex(Bytes(peeked->begin(), peeked->end())), *c.expected);
        }
        EXPECT_EQ(buffer.unreadCount(), c.unread) << "peeking consumes nothing";
    }
}

// commit and rollback without a save, a second save, and clear while saved each throw
// BufferStateException with these exact texts. The last checks show the failed calls left the
// saved flag and the four unread bytes unchanged.
TEST(ByteDataBufferState, MisuseOfSaveCommitRollbackAndClearIsReported) {
    ByteDataBuffer buffer;
    buffer.appendAll(counting(4));
    EXPECT_EQ(errorOf([&] { buffer.commit(); }),
              "BufferStateException: Cannot commit state: it was not saved");
    EXPECT_EQ(errorOf([&] { buffer.rollback(); }),
              "BufferStateException: Cannot rollback state: it was not saved");
    buffer.save();
    EXPECT_EQ(errorOf([&] { buffer.save(); }),
              "BufferStateException: Cannot saved state: it is already saved");
    EXPECT_EQ(errorOf([&] { buffer.clear(); }),
              "BufferStateException: Cannot clear the buffer when the state is saved");
    EXPECT_TRUE(buffer.isSaved());
    EXPECT_EQ(buffer.unreadCount(), 4U);
}

}  // namespace
}  // namespace qr
