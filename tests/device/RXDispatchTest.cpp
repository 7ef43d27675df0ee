/*
 * Checks that visitRX calls the handler written for a received message's own class, or else one
 * that takes a base class of it. Also checks that rxMessageAs casts a reference or pointer to the
 * message's class or to a base of it, and gives null otherwise. The messages are built with empty
 * or minimal contents, since only their classes matter here.
 */
#include <gtest/gtest.h>

#include <string>

#include "device/protocol/RXMessages.hpp"

namespace qr {
namespace {

TEST(RXDispatch, EachKindReachesItsOwnHandlerElseOneOfABase) {
    const SizedFileDataRXMessage sized(DeviceIdentifier::pommerix, {});
    const FileDataRXMessage block(DeviceIdentifier::brond3A, {});
    const Brond1AllLedOffRXMessage lampsOff(DeviceIdentifier::brondU1, Mode::mode0);
    ZoneStatusRXMessage::Fields zoneFields;
    zoneFields.zone = 4;
    const ZoneStatusRXMessage zone(DeviceIdentifier::talvo10A, zoneFields);

    // SizedFileDataRXMessage derives from FileDataRXMessage, yet it reaches its own handler even
    // though the base handler is listed first, so the order of handlers does not decide the match.
    const auto kindOf = [](const RXMessage& message) {
        return visitRX<std::string>(
            message, [](const FileDataRXMessage&) { return std::string("file block"); },
            [](const SizedFileDataRXMessage&) { return std::string("sized block"); },
            [](const Brond1LedRXMessage&) { return std::string("LED report"); });
    };
    EXPECT_EQ(kindOf(sized), "sized block");
    EXPECT_EQ(kindOf(block), "file block");
    EXPECT_EQ(kindOf(lampsOff), "LED report");
    EXPECT_EQ(kindOf(zone), "") << "no handler takes it";

    const FileDataRXMessage* asBlock = rxMessageAs<FileDataRXMessage>(sized);
    EXPECT_EQ(asBlock, &sized);
    EXPECT_EQ(rxMessageAs<SizedFileDataRXMessage>(block), nullptr);
    EXPECT_EQ(rxMessageAs<UiStatusV2RXMessage>(zone), nullptr);
    const ZoneStatusRXMessage* asZone = rxMessageAs<ZoneStatusRXMessage>(&zone);
    ASSERT_NE(asZone, nullptr);
    EXPECT_EQ(asZone->zone(), 4);
    EXPECT_EQ(rxMessageAs<ZoneStatusRXMessage>(static_cast<const RXMessage*>(nullptr)), nullptr);

    int zoneReports = 0;
    for (const RXMessage* message :
         {static_cast<const RXMessage*>(&zone), static_cast<const RXMessage*>(&block),
          static_cast<const RXMessage*>(&zone)}) {
        // With a void handler and no result type, visitRX runs the handler only for matching
        // messages, so the block message between the two zone reports adds nothing.
        visitRX(*message, [&](const ZoneStatusRXMessage&) { ++zoneReports; });
    }
    EXPECT_EQ(zoneReports, 2);
}

}  // namespace
}  // namespace qr
