/*
 * Pins the properties of each device class and family: engine flags, scene scales, family traits,
 * kind predicates, text forms, Brond 1 password matching, extra colour names, clone independence,
 * and the constructors' type guards. oneOfEachClass builds one device per concrete class in a
 * fixed order. The table tests pair rows with devices by position and check the class name in each
 * row, so the vector and those tables must change together. Devices are built by their
 * constructors, not by DeviceCreator, so serial-based type choice plays no part here.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "device/model/DeviceClasses.hpp"

namespace qr {
namespace {

// kAddress is the device address and kInterface the receiving interface; both show up in the
// expected text forms.
const Ipv4Address kAddress(10, 0, 0, 9);
const Ipv4Address kInterface(10, 0, 0, 2);

// One device of every concrete class.
std::vector<std::shared_ptr<Device>> oneOfEachClass() {
    // Positions matter: later tests cast devices[0], [2] and [8] to Talvo7, Brond3 and
    // CloudTalvo11. Talvo7 and Brond1 take no port, and the cloud device takes a remote id in
    // place of a port.
    return {
        std::make_shared<Talvo7Device>(DeviceType::talvo7, "T7", 1, 0, kAddress),
        std::make_shared<Brond1Device>(DeviceType::brond1A, "B1", 2, 0, kAddress),
        std::make_shared<Brond3Device>(DeviceType::brond3, "B3", 3, 0, kAddress, 2431),
        std::make_shared<Brond5Device>(DeviceType::brond5A, "B5", 4, 0, kAddress, 2431),
        std::make_shared<Talvo10Device>(DeviceType::talvo10A, "T10", 5, 0, kAddress, 2431),
        std::make_shared<Talvo11Device>(DeviceType::talvo11A, "T11", 6, 0, kAddress, 2431),
        std::make_shared<PommerixDevice>(DeviceType::pommerix, "P", 7, 0, kAddress, 2431),
        std::make_shared<ZelvaneDevice>(DeviceType::zelvane, "Z", 8, 0, kAddress, 2431),
        std::make_shared<CloudTalvo11Device>(DeviceType::mero2A, "C", 9, 0, kAddress, "id-9"),
    };
}

// A send rate of 20 belongs only to talvo10, talvo11, pommerix and zelvane; brond3 and brond5 use
// keep-alive and login but send at rate 0. The cloud device sends quit without keep-alive or
// login. fileBlockFlag is empty exactly where requestsNextFileBlock is false in this table. The
// size assertion keeps the index loop inside both arrays.
TEST(DeviceEngineProperties, OneRowPerClass) {
    struct Row {
        const char* className;
        int sendRate;
        bool usesKeepAlive, needsLogin, sendsQuit, requestsNextFileBlock;
        std::optional<bool> fileBlockFlag;
    };
    const Row expected[] = {
        {"talvo7Device", 0, false, false, false, false, std::nullopt},
        {"brond1Device", 0, false, false, false, false, std::nullopt},
        {"brond3Device", 0, true, true, true, true, true},
        {"brond5Device", 0, true, true, true, true, true},
        {"talvo10Device", 20, true, true, true, true, true},
        {"talvo11Device", 20, true, true, true, true, true},
        {"pommerixDevice", 20, true, true, true, true, false},
        {"zelvaneDevice", 20, true, true, true, true, false},
        {"cloudTalvo11Device", 0, false, false, true, false, std::nullopt},
    };
    const auto devices = oneOfEachClass();
    ASSERT_EQ(devices.size(), std::size(expected));
    for (std::size_t i = 0; i < devices.size(); ++i) {
        const Device& d = *devices[i];
        const Row& r = expected[i];
        SCOPED_TRACE(r.className);
        EXPECT_EQ(d.deviceClass().name(), r.className);
        EXPECT_EQ(d.sendRate(), r.sendRate);
        EXPECT_EQ(d.usesKeepAlive(), r.usesKeepAlive);
        EXPECT_EQ(d.needsLogin(), r.needsLogin);
        EXPECT_EQ(d.sendsQuit(), r.sendsQuit);
        EXPECT_EQ(d.requestsNextFileBlock(), r.requestsNextFileBlock);
        EXPECT_EQ(d.fileBlockFlag(), r.fileBlockFlag);
        // Any UdpDevice must report a send rate below 1, whatever its table row says.
        if (dynamic_cast<const UdpDevice*>(&d) != nullptr) {
            EXPECT_LT(d.sendRate(), 1) << "paced sending runs only on a TCP link";
        }
    }
}

// Brond 3 has 200 and 600, the two software devices have no scales at all, and every other class
// has 100 and 100. The casts below pick devices by their position in oneOfEachClass.
TEST(DeviceScales, Brond3WideOthersPercentSoftwareNone) {
    struct Row {
        const char* className;
        std::optional<SceneScales> scales;
    };
    const Row expected[] = {
        {"talvo7Device", SceneScales{100, 100}},
        {"brond1Device", SceneScales{100, 100}},
        {"brond3Device", SceneScales{200, 600}},
        {"brond5Device", SceneScales{100, 100}},
        {"talvo10Device", SceneScales{100, 100}},
        {"talvo11Device", SceneScales{100, 100}},
        {"pommerixDevice", std::nullopt},
        {"zelvaneDevice", std::nullopt},
        {"cloudTalvo11Device", SceneScales{100, 100}},
    };
    const auto devices = oneOfEachClass();
    for (std::size_t i = 0; i < devices.size(); ++i) {
        EXPECT_EQ(devices[i]->deviceClass().name(), expected[i].className);
        EXPECT_EQ(devices[i]->scales(), expected[i].scales) << expected[i].className;
    }
    const auto& talvo7 = dynamic_cast<const Talvo7Device&>(*devices[0]);
    EXPECT_EQ(talvo7.dimmerScale(), 100);
    const auto& brond3 = dynamic_cast<const Brond3Device&>(*devices[2]);
    EXPECT_EQ(brond3.dimmerScale(), 200);
    EXPECT_EQ(brond3.speedScale(), 600);
    const auto& cloud = dynamic_cast<const CloudTalvo11Device&>(*devices[8]);
    EXPECT_EQ(cloud.speedScale(), 100);
}

TEST(FamilyTraits, OneRowPerIdentifier) {
    // brond1 zones: letter zones, 8 scenes, paged and modified. talvo7 zones: letter zones, 50
    // scenes. brond5 and talvo10 zones read scene names from firmware 100 onward.
    const DefaultZoneLayout brond1Zones{
        .letterZones = true, .sceneCount = 8, .paged = true, .modified = true};
    const DefaultZoneLayout talvo7Zones{.letterZones = true, .sceneCount = 50, .modified = true};
    const DefaultZoneLayout brond5Zones{.sceneCount = 36, .sceneNamesFirmwareVersion = 100};
    const DefaultZoneLayout talvo10Zones{.sceneCount = 99, .sceneNamesFirmwareVersion = 100};
    const SceneMergeRules plain{};
    const SceneMergeRules brond1Merge{.sceneReportsReachEveryZone = false};
    const SceneMergeRules brond3Merge{.zoneReports = ZoneReport::stopsPlayingScene};
    const SceneMergeRules brond5Merge{.zoneReports = ZoneReport::coloursRunningScene};
    const SceneMergeRules talvo11Merge{
        .keepsOtherScenes = true, .firstMatchOnly = true, .reportsPriority = true};
    struct Row {
        DeviceIdentifier identifier;
        std::optional<DefaultZoneLayout> zones;
        bool brondPanel, stopOnTap, masterVersionFirst, spacedStatus;
        SceneMergeRules merge;
    };
    const Row expected[] = {
        {DeviceIdentifier::korvAll, std::nullopt, false, true, false, false, plain},
        {DeviceIdentifier::brondU1, brond1Zones, true, false, false, false, brond1Merge},
        {DeviceIdentifier::brond3A, std::nullopt, true, true, true, true, brond3Merge},
        {DeviceIdentifier::brond5A, brond5Zones, true, true, false, false, brond5Merge},
        {DeviceIdentifier::talvo10A, talvo10Zones, false, false, false, false, plain},
        {DeviceIdentifier::talvo7B, talvo7Zones, false, true, false, false, plain},
        {DeviceIdentifier::mero1A, std::nullopt, false, true, false, false, talvo11Merge},
        {DeviceIdentifier::talvo11A, std::nullopt, false, true, false, false, talvo11Merge},
        {DeviceIdentifier::talvo11B, std::nullopt, false, true, false, false, talvo11Merge},
        {DeviceIdentifier::talvo11D, std::nullopt, false, true, false, false, talvo11Merge},
        {DeviceIdentifier::mero2A, std::nullopt, false, true, false, false, talvo11Merge},
        {DeviceIdentifier::pommerix, std::nullopt, false, true, false, false, plain},
        {DeviceIdentifier::zelvane, std::nullopt, false, true, false, false, plain},
    };
    // Tying the table size to DeviceIdentifier::count() makes a newly added identifier fail here
    // until its row is written.
    ASSERT_EQ(std::size(expected), DeviceIdentifier::count());
    for (const Row& r : expected) {
        SCOPED_TRACE(r.identifier.text());
        const FamilyTraits& traits = FamilyTraits::of(r.identifier);
        EXPECT_EQ(traits.defaultZones, r.zones);
        EXPECT_EQ(traits.hasBrondPanel, r.brondPanel);
        EXPECT_EQ(traits.allowsSceneStopOnTap, r.stopOnTap);
        EXPECT_EQ(traits.asksMasterVersionFirst, r.masterVersionFirst);
        EXPECT_EQ(traits.spacesStatusRequests, r.spacedStatus);
        EXPECT_EQ(traits.sceneMerge, r.merge);
    }
    // readsSceneNames turns true only at the firmware version the layout names, so brond5 reads at
    // 100 but not at 99. A layout without that version, like brond1, never reads, even at 1000.
    EXPECT_FALSE(brond5Zones.readsSceneNames(99));
    EXPECT_TRUE(brond5Zones.readsSceneNames(100));
    EXPECT_FALSE(brond1Zones.readsSceneNames(1000));
    for (const auto& device : oneOfEachClass()) {
        // Comparing addresses shows family() returns the same FamilyTraits object that of() gives
        // for the identifier, not a copy.
        EXPECT_EQ(&device->family(), &FamilyTraits::of(device->identifier())) << device->text();
    }
}

// isController is exactly the inverse of being a SoftwareDevice, for every class.
TEST(DeviceKinds, ControllersAndSoftware) {
    for (const auto& device : oneOfEachClass()) {
        const bool software = dynamic_cast<const SoftwareDevice*>(device.get()) != nullptr;
        EXPECT_EQ(device->isController(), !software) << device->text();
    }
}

// isLocalController is true only for classes that are neither software nor cloud; the cloud device
// is a controller but not a local one.
TEST(DeviceKinds, CloudDevicesAndLocalControllers) {
    struct Row {
        const char* className;
        bool cloud, localController;
    };
    const Row expected[] = {
        {"talvo7Device", false, true},       {"brond1Device", false, true},
        {"brond3Device", false, true},       {"brond5Device", false, true},
        {"talvo10Device", false, true},      {"talvo11Device", false, true},
        {"pommerixDevice", false, false},    {"zelvaneDevice", false, false},
        {"cloudTalvo11Device", true, false},
    };
    const auto devices = oneOfEachClass();
    ASSERT_EQ(devices.size(), std::size(expected));
    for (std::size_t i = 0; i < devices.size(); ++i) {
        SCOPED_TRACE(expected[i].className);
        EXPECT_EQ(devices[i]->deviceClass().name(), expected[i].className);
        EXPECT_EQ(devices[i]->isCloudDevice(), expected[i].cloud);
        EXPECT_EQ(isLocalController(*devices[i]), expected[i].localController);
    }
}

// The display name is "name @ address", with ":port" for TCP and software devices and without it
// for UDP and cloud devices. The text is the type, then "interface -->" when an interface is
// known, then the display name.
TEST(DeviceTextForms, NameAddressPortAndInterface) {
    const Talvo7Device udp(DeviceType::talvo7, "Hall", 1, 0, kAddress, kInterface);
    const Talvo11Device tcp(DeviceType::talvo11B, "Stage", 2, 0, kAddress, 2431);
    const ZelvaneDevice software(DeviceType::zelvane, "PC", 3, 0, kAddress, 7348, kInterface);
    const CloudTalvo11Device cloud(DeviceType::mero1A, "Roof", 4, 0, kAddress, "r-4");

    EXPECT_EQ(udp.displayName(), "Hall @ 10.0.0.9");
    EXPECT_EQ(udp.text(), "talvo7 : 10.0.0.2 --> Hall @ 10.0.0.9");
    EXPECT_EQ(tcp.displayName(), "Stage @ 10.0.0.9:2431");
    EXPECT_EQ(tcp.text(), "talvo11B : Stage @ 10.0.0.9:2431");
    EXPECT_EQ(software.text(), "zelvane : 10.0.0.2 --> PC @ 10.0.0.9:7348");
    EXPECT_EQ(cloud.text(), "mero1A : Roof @ 10.0.0.9");
    EXPECT_EQ(UdpDevice::udpPort, 2430);
}

// A match must be exact and case-sensitive, so "abc" and "Abc " fail against "Abc". A device
// password of "" matches both "" and no entry. An unknown device password matches nothing.
// isPasswordKnown follows only whether a device password was given, even an empty one.
TEST(Brond1Password, ExactCaseSensitiveAndUnknownNeverMatches) {
    struct Case {
        std::optional<std::string> device;
        std::optional<std::string_view> entered;
        bool matches;
    };
    const Case cases[] = {
        {"", std::nullopt, true},  {"", "", true},
        {"", "x", false},          {"", " ", false},
        {"Abc", "Abc", true},      {"Abc", "abc", false},
        {"Abc", "Abc ", false},    {"Abc", std::nullopt, false},
        {"Abc", "", false},        {std::nullopt, std::nullopt, false},
        {std::nullopt, "", false}, {std::nullopt, "Abc", false},
    };
    for (const auto& c : cases) {
        const Brond1Device device(DeviceType::brond1B, "Desk", 20001, 0, kAddress, std::nullopt,
                                  c.device);
        EXPECT_EQ(device.passwordMatches(c.entered), c.matches)
            << "device " << c.device.value_or("<unknown>") << ", entered "
            << c.entered.value_or("<none>");
        EXPECT_EQ(device.isPasswordKnown(), c.device.has_value());
    }
}

// The password, or any part of it, must appear in no text form of the device or of its clone,
// while the text still carries the type, interface and display name.
TEST(Brond1Password, NeverInAnyTextForm) {
    const std::string secret = "Sesame-7731";
    const Brond1Device device(DeviceType::brond1C, "Desk", 9000, 3, kAddress, kInterface, secret);
    const auto copy = device.clone();
    for (const std::string& text :
         {device.displayName(), device.text(), copy->displayName(), copy->text()}) {
        EXPECT_EQ(text.find(secret), std::string::npos) << text;
        EXPECT_EQ(text.find("Sesame"), std::string::npos) << text;
    }
    EXPECT_EQ(device.text(), "brond1C : 10.0.0.2 --> Desk @ 10.0.0.9");
}

// mero1A has 8 extra colour names and talvo11B 3, labelled "Extra Color n" with number n. brond3
// has none.
TEST(ExtraColourNames, CountsAndLabelsByType) {
    const Talvo11Device mero1(DeviceType::mero1A, "M1", 1, 0, kAddress, 2431);
    const Talvo11Device talvo11B(DeviceType::talvo11B, "T11", 2, 0, kAddress, 2431);
    const Brond3Device brond3(DeviceType::brond3, "B3", 3, 0, kAddress, 2431);

    ASSERT_EQ(mero1.extraColourNames().size(), 8U);
    EXPECT_EQ(mero1.extraColourNames().front().text(), "Extra Color 1");
    EXPECT_EQ(mero1.extraColourNames().back().text(), "Extra Color 8");
    ASSERT_EQ(talvo11B.extraColourNames().size(), 3U);
    EXPECT_EQ(talvo11B.extraColourNames()[2].text(), "Extra Color 3");
    EXPECT_EQ(talvo11B.extraColourNames()[2].number(), 3);
    EXPECT_TRUE(brond3.extraColourNames().empty());

    // The same rule for every DeviceType: 8 for mero1A, 3 for talvo11A, talvo11B, talvo11D and
    // mero2A, 0 for the rest.
    for (const DeviceType& type : DeviceType::values()) {
        const std::size_t expected =
            type == DeviceType::mero1A ? 8U
            : (type == DeviceType::talvo11A || type == DeviceType::talvo11B ||
               type == DeviceType::talvo11D || type == DeviceType::mero2A)
                ? 3U
                : 0U;
        EXPECT_EQ(ExtraColourName::forType(type).size(), expected) << type.text();
    }
}

// The clone must copy the panel state deeply, including the optional lastSceneState, and keep
// serial, firmware and password.
TEST(DeviceClone, Brond1PanelStateIsNotShared) {
    Brond1Device original(DeviceType::brond1A, "Desk", 42, 5, kAddress, kInterface, "pw");
    original.panelState().ledState = LedState::dimmerLedOn;
    original.panelState().rawZone = 2;
    original.panelState().lastSceneState = SceneRuntimeState::withDefaults(2);

    const std::unique_ptr<Device> copy = original.clone();
    auto* brond1 = dynamic_cast<Brond1Device*>(copy.get());
    ASSERT_NE(brond1, nullptr);
    ASSERT_NE(brond1, &original);
    EXPECT_EQ(brond1->text(), original.text());
    EXPECT_EQ(brond1->serial(), 42);
    EXPECT_EQ(brond1->firmwareVersion(), 5);
    EXPECT_TRUE(brond1->passwordMatches("pw"));
    ASSERT_TRUE(brond1->panelState().ledState.has_value());
    EXPECT_EQ(*brond1->panelState().ledState, LedState::dimmerLedOn);

    // Changes on either side stay on that side.
    brond1->panelState().ledState = LedState::colorLedOn;
    brond1->panelState().ledsOff = true;
    brond1->panelState().lastSceneState->extraColours[1].value = 40;
    original.panelState().page = 1;

    EXPECT_EQ(*original.panelState().ledState, LedState::dimmerLedOn);
    EXPECT_FALSE(original.panelState().ledsOff);
    EXPECT_EQ(original.panelState().lastSceneState->extraColours[1].value, 0);
    EXPECT_FALSE(brond1->panelState().page.has_value());
}

// Every class's clone has its own identity and keeps the class, text and serial, and the
// class-specific fields too: the cloud remote id and the TCP port.
TEST(DeviceClone, EveryClassCopiesItsOwnFields) {
    for (const auto& device : oneOfEachClass()) {
        const std::unique_ptr<Device> copy = device->clone();
        ASSERT_NE(copy.get(), device.get());
        EXPECT_EQ(copy->deviceClass().name(), device->deviceClass().name());
        EXPECT_EQ(copy->text(), device->text());
        EXPECT_EQ(copy->serial(), device->serial());
    }
    const CloudTalvo11Device cloud(DeviceType::mero1A, "Roof", 4, 0, kAddress, "r-4");
    EXPECT_EQ(dynamic_cast<const CloudTalvo11Device&>(*cloud.clone()).remoteId(), "r-4");
    const Talvo10Device tcp(DeviceType::talvo10B, "Bar", 182000, 1, kAddress, 5000);
    EXPECT_EQ(dynamic_cast<const TcpDevice&>(*tcp.clone()).port(), 5000);
}

// A constructor given a type from another family throws std::invalid_argument, while mero2A is
// accepted by Talvo11Device. The message reads "A <class name> cannot have type <type text>". FAIL
// is reached only if the bad construction succeeds.
TEST(DeviceClassGuard, ClassesRefuseTypesOfOtherFamilies) {
    EXPECT_THROW(Talvo7Device(DeviceType::brond1A, "x", 1, 0, kAddress), std::invalid_argument);
    EXPECT_THROW(Talvo10Device(DeviceType::talvo11A, "x", 1, 0, kAddress, 2431),
                 std::invalid_argument);
    EXPECT_THROW(CloudTalvo11Device(DeviceType::brond3, "x", 1, 0, kAddress, "id"),
                 std::invalid_argument);
    EXPECT_NO_THROW(Talvo11Device(DeviceType::mero2A, "x", 1, 0, kAddress, 2431));
    try {
        Brond1Device device(DeviceType::brond3, "Desk", 1, 0, kAddress, std::nullopt, "Key9");
        FAIL() << "a Brond 1 of type brond3 was built";
    } catch (const std::invalid_argument& error) {
        const std::string text = error.what();
        EXPECT_EQ(text, "A brond1Device cannot have type DeviceType.brond3");
    }
}

}  // namespace
}  // namespace qr
