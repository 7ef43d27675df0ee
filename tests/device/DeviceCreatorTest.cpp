/*
 * Tests DeviceCreator::createDevice, which turns an identifier, firmware version, name, serial,
 * address and creation options into a concrete device, or null when it cannot. The parameterised
 * suite pins how identifier, serial and remote flag choose the class and type, including the
 * serial bounds of the brondU1 and talvo10A families. The other tests cover what a device keeps
 * from the options (port, receiving interface, remote id, password) and the failure paths. On
 * failure, creation returns null and writes exactly one error line, which LogCapture collects; a
 * successful creation writes none.
 */
#include <gtest/gtest.h>

#include "device/model/DeviceClasses.hpp"
#include "device/model/DeviceCreator.hpp"
#include "support/LogCapture.hpp"

namespace qr {
namespace {

// kAddress is the device address and kInterface the local interface a reply came in on; both
// appear verbatim in the expected text forms.
const Ipv4Address kAddress(192, 168, 1, 50);
const Ipv4Address kInterface(192, 168, 1, 20);

// One row: the inputs that choose the device (identifier, serial, remote flag) and the class and
// type expected from them.
struct ClassCase {
    DeviceIdentifier::Value identifier;
    std::int64_t serial;
    bool remote;
    DeviceClass::Value expectedClass;
    DeviceType::Value expectedType;
};

class CreatorChoosesClass : public ::testing::TestWithParam<ClassCase> {};

// Every row passes port 2431 and the remote id "r-1", so the options suit both TCP and cloud
// classes and only the inputs in the row decide the result. The serial must come back unchanged
// and nothing may be logged.
TEST_P(CreatorChoosesClass, ByTypeFromIdentifierAndSerial) {
    const auto& c = GetParam();
    test::LogCapture capture;
    const auto device =
        DeviceCreator::createDevice(c.identifier, 7, "Unit", c.serial, kAddress,
                                    {.port = 2431, .remote = c.remote, .remoteId = "r-1"});
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->deviceClass().name(), DeviceClass(c.expectedClass).name());
    EXPECT_EQ(device->type().name(), DeviceType(c.expectedType).name());
    EXPECT_EQ(device->serial(), c.serial);
    EXPECT_TRUE(capture.lines().empty());
}

// brondU1 rows put the type bounds at these serials: 1 and 7100 give brond1A, 7101 and 20000 give
// brond1C, 20001 and 45000 give brond1B, and 45001 as well as 0 give brond1C again. For talvo10A,
// 181000 gives talvo10A, 181001 and 183000 give talvo10B, and 183001 is back to talvo10A. The
// remote flag gives cloudTalvo11Device for talvo11B, talvo11D and mero2A, but brond3A and talvo7B
// keep their own classes when remote.
INSTANTIATE_TEST_SUITE_P(
    SerialBoundsAndFamilies, CreatorChoosesClass,
    ::testing::Values(ClassCase{DeviceIdentifier::brondU1, 1, false, DeviceClass::brond1Device,
                                DeviceType::brond1A},
                      ClassCase{DeviceIdentifier::brondU1, 7100, false, DeviceClass::brond1Device,
                                DeviceType::brond1A},
                      ClassCase{DeviceIdentifier::brondU1, 7101, false, DeviceClass::brond1Device,
                                DeviceType::brond1C},
                      ClassCase{DeviceIdentifier::brondU1, 20000, false, DeviceClass::brond1Device,
                                DeviceType::brond1C},
                      ClassCase{DeviceIdentifier::brondU1, 20001, false, DeviceClass::brond1Device,
                                DeviceType::brond1B},
                      ClassCase{DeviceIdentifier::brondU1, 45000, false, DeviceClass::brond1Device,
                                DeviceType::brond1B},
                      ClassCase{DeviceIdentifier::brondU1, 45001, false, DeviceClass::brond1Device,
                                DeviceType::brond1C},
                      ClassCase{DeviceIdentifier::brondU1, 0, false, DeviceClass::brond1Device,
                                DeviceType::brond1C},
                      ClassCase{DeviceIdentifier::brondU1, 4294967295, true,
                                DeviceClass::brond1Device, DeviceType::brond1C},
                      ClassCase{DeviceIdentifier::talvo10A, 181000, false,
                                DeviceClass::talvo10Device, DeviceType::talvo10A},
                      ClassCase{DeviceIdentifier::talvo10A, 181001, false,
                                DeviceClass::talvo10Device, DeviceType::talvo10B},
                      ClassCase{DeviceIdentifier::talvo10A, 183000, false,
                                DeviceClass::talvo10Device, DeviceType::talvo10B},
                      ClassCase{DeviceIdentifier::talvo10A, 183001, false,
                                DeviceClass::talvo10Device, DeviceType::talvo10A},
                      ClassCase{DeviceIdentifier::brond3A, 9, true, DeviceClass::brond3Device,
                                DeviceType::brond3},
                      ClassCase{DeviceIdentifier::brond5A, 9, false, DeviceClass::brond5Device,
                                DeviceType::brond5A},
                      ClassCase{DeviceIdentifier::talvo7B, 9, true, DeviceClass::talvo7Device,
                                DeviceType::talvo7},
                      ClassCase{DeviceIdentifier::mero1A, 9, false, DeviceClass::talvo11Device,
                                DeviceType::mero1A},
                      ClassCase{DeviceIdentifier::talvo11A, 9, false, DeviceClass::talvo11Device,
                                DeviceType::talvo11A},
                      ClassCase{DeviceIdentifier::talvo11B, 9, true,
                                DeviceClass::cloudTalvo11Device, DeviceType::talvo11B},
                      ClassCase{DeviceIdentifier::talvo11D, 9, true,
                                DeviceClass::cloudTalvo11Device, DeviceType::talvo11D},
                      ClassCase{DeviceIdentifier::mero2A, 9, true, DeviceClass::cloudTalvo11Device,
                                DeviceType::mero2A},
                      ClassCase{DeviceIdentifier::pommerix, 9, true, DeviceClass::pommerixDevice,
                                DeviceType::pommerix},
                      ClassCase{DeviceIdentifier::zelvane, 9, false, DeviceClass::zelvaneDevice,
                                DeviceType::zelvane}),
    [](const ::testing::TestParamInfo<ClassCase>& p) {
        // Test names join the identifier name, the serial and "_remote", so rows that share an
        // identifier still get distinct names made of characters gtest accepts.
        return std::string(DeviceIdentifier(p.param.identifier).name()) + "_" +
               std::to_string(p.param.serial) + (p.param.remote ? "_remote" : "");
    });

// Serial 182000 lies in the talvo10B range of talvo10A. Because a receiving interface is given,
// the text puts "interface -->" before the display name, and the display name includes the port.
TEST(DeviceCreator, DiscoveryReplyOfTalvo10BKeepsPortAndInterface) {
    const auto device =
        DeviceCreator::createDevice(DeviceIdentifier::talvo10A, 120, "Bar", 182000, kAddress,
                                    {.port = 2431, .receivingInterface = kInterface});
    ASSERT_NE(device, nullptr);
    const auto* talvo10 = dynamic_cast<const Talvo10Device*>(device.get());
    ASSERT_NE(talvo10, nullptr);
    EXPECT_EQ(talvo10->type(), DeviceType::talvo10B);
    EXPECT_EQ(talvo10->dimmerScale(), 100);
    EXPECT_EQ(talvo10->speedScale(), 100);
    EXPECT_EQ(talvo10->port(), 2431);
    EXPECT_EQ(talvo10->firmwareVersion(), 120);
    EXPECT_EQ(talvo10->displayName(), "Bar @ 192.168.1.50:2431");
    EXPECT_EQ(talvo10->text(), "talvo10B : 192.168.1.20 --> Bar @ 192.168.1.50:2431");
}

// Firmware 0 and no receiving interface stand for a record entered by hand; the text then has no
// interface part. A Brond 3 uses the wide scales 200 and 600.
TEST(DeviceCreator, ManualBrond3RecordHasFirmwareZeroAndWideScales) {
    const auto device = DeviceCreator::createDevice(DeviceIdentifier::brond3A, 0, "Stage", 4711,
                                                    kAddress, {.port = 2431});
    const auto* brond3 = dynamic_cast<const Brond3Device*>(device.get());
    ASSERT_NE(brond3, nullptr);
    EXPECT_EQ(brond3->firmwareVersion(), 0);
    EXPECT_EQ(brond3->dimmerScale(), 200);
    EXPECT_EQ(brond3->speedScale(), 600);
    EXPECT_FALSE(brond3->receivingInterface().has_value());
    EXPECT_EQ(brond3->text(), "brond3 : Stage @ 192.168.1.50:2431");
}

// findFirst returns the first identifier whose cloud alias is "MERO2"; here it yields the mero2A
// type. The cloud device keeps the remote id, has 3 extra colour names, and shows no port in its
// display name.
TEST(DeviceCreator, CloudRecordByAliasAndTheSameWithoutRemoteFlagOrPort) {
    const auto identifier = DeviceIdentifier::findFirst(
        [](const DeviceIdentifier& id) { return id.cloudAlias() == "MERO2"; });
    ASSERT_TRUE(identifier.has_value());

    test::LogCapture capture;
    const auto device =
        DeviceCreator::createDevice(*identifier, 3, "Roof", 880001, kAddress,
                                    {.port = 2431, .remote = true, .remoteId = "5f2a-remote"});
    const auto* cloud = dynamic_cast<const CloudTalvo11Device*>(device.get());
    ASSERT_NE(cloud, nullptr);
    EXPECT_EQ(cloud->type(), DeviceType::mero2A);
    EXPECT_EQ(cloud->remoteId(), "5f2a-remote");
    EXPECT_EQ(cloud->firmwareVersion(), 3);
    EXPECT_EQ(cloud->extraColourNames().size(), 3U);
    EXPECT_EQ(cloud->displayName(), "Roof @ 192.168.1.50");
    EXPECT_TRUE(capture.lines().empty());

    // Without options there is neither a remote flag nor a port, so the record is built as a TCP
    // device and fails on the port. The one log line names the identifier text, serial and name,
    // then the exception type and message.
    EXPECT_EQ(DeviceCreator::createDevice(*identifier, 3, "Roof", 880001, kAddress), nullptr);
    const auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_EQ(lines[0],
              "E DeviceCreator : Unable to create device DeviceIdentifier.mero2A / 880001 / Roof "
              "std::invalid_argument: A TCP device needs a port");
}

// korvAll maps to no device type, so creation stops before any class is built and logs the
// identifier and serial with a different message from the construction failures.
TEST(DeviceCreator, IdentifierWithoutTypeGivesNoneAndOneLine) {
    test::LogCapture capture;
    EXPECT_EQ(DeviceCreator::createDevice(DeviceIdentifier::korvAll, 1, "Any", 5, kAddress,
                                          {.port = 2431}),
              nullptr);
    EXPECT_EQ(capture.lines(),
              (std::vector<std::string>{"E DeviceCreator : Unable to determine device type for "
                                        "'DeviceIdentifier.korvAll / 5' "}));
}

// Each rejected record logs "Unable to create device", the identifier text, serial and name, then
// the exception type and message: port 0 and 65536 fall outside the TCP range, and a cloud device
// needs a non-empty remote id.
TEST(DeviceCreator, UnusableRecordsGiveNoneAndOneLineEach) {
    struct Case {
        const char* what;
        DeviceIdentifier::Value identifier;
        DeviceCreationOptions options;
        const char* error;
    };
    const Case cases[] = {
        {"port zero",
         DeviceIdentifier::pommerix,
         {.port = 0},
         "std::invalid_argument: TCP port out of range: 0"},
        {"port above 16 bits",
         DeviceIdentifier::brond5A,
         {.port = 65536},
         "std::invalid_argument: TCP port out of range: 65536"},
        {"cloud without id",
         DeviceIdentifier::mero1A,
         {.remote = true},
         "std::invalid_argument: A cloud device needs a remote id"},
        {"cloud with empty id",
         DeviceIdentifier::talvo11A,
         {.remote = true, .remoteId = ""},
         "std::invalid_argument: A cloud device needs a remote id"},
    };
    for (const auto& c : cases) {
        // A fresh capture per case makes each case show exactly its own single line.
        test::LogCapture capture;
        EXPECT_EQ(DeviceCreator::createDevice(c.identifier, 1, "Rec", 77, kAddress, c.options),
                  nullptr)
            << c.what;
        EXPECT_EQ(capture.lines(),
                  (std::vector<std::string>{"E DeviceCreator : Unable to create device " +
                                            DeviceIdentifier(c.identifier).text() + " / 77 / Rec " +
                                            c.error}))
            << c.what;
    }
    // The edges of the port range are accepted.
    EXPECT_NE(
        DeviceCreator::createDevice(DeviceIdentifier::zelvane, 1, "Rec", 77, kAddress, {.port = 1}),
        nullptr);
    EXPECT_NE(DeviceCreator::createDevice(DeviceIdentifier::zelvane, 1, "Rec", 77, kAddress,
                                          {.port = 65535}),
              nullptr);
}

// talvo7B is a UDP device, so no port is required; the receiving interface is kept and appears in
// the text.
TEST(DeviceCreator, UdpDevicesNeedNoPortAndKeepTheInterface) {
    test::LogCapture capture;
    const auto talvo7 = DeviceCreator::createDevice(DeviceIdentifier::talvo7B, 2, "Hall", 31,
                                                    kAddress, {.receivingInterface = kInterface});
    ASSERT_NE(talvo7, nullptr);
    EXPECT_EQ(talvo7->receivingInterface(), kInterface);
    EXPECT_EQ(talvo7->text(), "talvo7 : 192.168.1.20 --> Hall @ 192.168.1.50");
    EXPECT_TRUE(capture.lines().empty());
}

// A password from the reply makes the password known. An empty reply password is still known and
// matches an absent entry. A record without devicePassword leaves it unknown, and an unknown
// password matches nothing, not even an absent entry.
TEST(DeviceCreator, Brond1PasswordFromTheReplyOrUnknownFromARecord) {
    const auto fromReply = DeviceCreator::createDevice(DeviceIdentifier::brondU1, 4, "Desk", 100,
                                                       kAddress, {.devicePassword = "Key9"});
    const auto* replied = dynamic_cast<const Brond1Device*>(fromReply.get());
    ASSERT_NE(replied, nullptr);
    EXPECT_TRUE(replied->isPasswordKnown());
    EXPECT_TRUE(replied->passwordMatches("Key9"));

    const auto fromEmptyReply = DeviceCreator::createDevice(DeviceIdentifier::brondU1, 4, "Desk",
                                                            100, kAddress, {.devicePassword = ""});
    const auto* empty = dynamic_cast<const Brond1Device*>(fromEmptyReply.get());
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->passwordMatches(std::nullopt));

    const auto fromRecord =
        DeviceCreator::createDevice(DeviceIdentifier::brondU1, 0, "Desk", 100, kAddress);
    const auto* stored = dynamic_cast<const Brond1Device*>(fromRecord.get());
    ASSERT_NE(stored, nullptr);
    EXPECT_FALSE(stored->isPasswordKnown());
    EXPECT_FALSE(stored->passwordMatches(std::nullopt));
}

}  // namespace
}  // namespace qr
