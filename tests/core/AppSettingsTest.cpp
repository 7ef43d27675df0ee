/*
 * Tests AppSettings: the manual device records and their index, the previously connected device as
 * eight texts, the remember-passwords flag and the tab index in an INI preference file, and
 * passwords handed to a secret store. The fixture gives each test a temporary directory. fromFile
 * writes given INI text to a new numbered file and loads settings over it, reopened loads a copy
 * of the current file to see what a later start reads, and fileText returns the raw bytes. Table
 * cases compare devices through describe, and the captured log lines, one case at a time under
 * SCOPED_TRACE.
 */
#include "core/AppSettings.hpp"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device/model/DeviceClasses.hpp"
#include "device/model/DeviceCreator.hpp"
#include "support/LogCapture.hpp"
#include "support/MemorySecretStore.hpp"
#include "support/Wait.hpp"

namespace qr {
namespace {

using Lines = std::vector<std::string>;

// Class, serial, firmware version and text form (with the port of a TCP
// device), plus the remote id of a cloud device.
std::string describe(const Device& device) {
    std::string out = device.deviceClass().text() + " #" + std::to_string(device.serial()) + " fw" +
                      std::to_string(device.firmwareVersion()) + " " + device.text();
    // dynamic_cast yields null for every other class, so only a CloudDevice gets the " remote
    // <id>" suffix; that is how the cases tell a cloud device from a local one with the same
    // identifier.
    if (const auto* cloud = dynamic_cast<const CloudDevice*>(&device)) {
        out += " remote " + cloud->remoteId();
    }
    return out;
}

// Each test gets its own fixture, so its QTemporaryDir and file counter start anew and the
// directory is removed when the fixture goes.
class AppSettingsTest : public ::testing::Test {
protected:
    QString path(const std::string& name) const {
        // All files a test makes live in its temporary directory, so nothing touches the user's
        // real preferences.
        return dir.filePath(QString::fromStdString(name));
    }

    std::unique_ptr<AppSettings> fromFile(const std::string& text) {
        // The shared counter gives every call a new name (stored1.ini, stored2.ini, ...), so the
        // cases of a table never read a file left by an earlier case.
        const QString file = path("stored" + std::to_string(++files) + ".ini");
        QFile out(file);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions
        // returning void and this one returns the settings.
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text.data(), static_cast<qint64>(text.size()));
        // Closing flushes the bytes to disk before AppSettings::load opens the same path.
        out.close();
        return AppSettings::load(Preferences(file));
    }

    // The settings as the next start of the program sees them: a copy of the
    // file under a new name, which QSettings reads from its bytes alone.
    std::unique_ptr<AppSettings> reopened(const AppSettings& settings) {
        const QString copy = path("reopened" + std::to_string(++files) + ".ini");
        // QFile::copy does not overwrite an existing file; the counter keeps the target name new,
        // so repeated reopened calls in one test each get a copy of the current state.
        EXPECT_TRUE(QFile::copy(settings.preferences().file(), copy));
        return AppSettings::load(Preferences(copy));
    }

    // Returns the bytes as written, so a test can check exact key order, quoting and whether a key
    // or the whole group is present.
    static std::string fileText(const AppSettings& settings) {
        QFile file(settings.preferences().file());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll().toStdString();
    }

    // Every call maps to the same fresh.ini, so a later fresh() in the same test sees what earlier
    // ones wrote; the loop in the device-texts test removes its key at the end for that reason.
    std::unique_ptr<AppSettings> fresh() {
        return AppSettings::load(Preferences(path("fresh.ini")));
    }

    QTemporaryDir dir;
    // Numbers the files made by fromFile and reopened; shared by both so their names never
    // collide.
    int files = 0;
};

// One table row: what labels the trace, file is the INI text, devices the expected describe
// strings in load order, and lines the expected log lines.
struct StoredCase {
    const char* what;
    std::string file;
    std::vector<std::string> devices;
    Lines lines;
};

TEST_F(AppSettingsTest, LoadsManualDeviceRecords) {
    // The cases show the rules: devices load in index order, not file order (4711 before 42); an
    // index of one serial still counts; each bad record is logged with its serial and skipped
    // while the rest load; a serial with no record gives "no record"; a non-numeric serial fails
    // as a decimal number; manual devices carry firmware 0; and a build failure inside
    // DeviceCreator is logged under DeviceCreator, not AppSettings. The Brond_U1 record stores
    // port 2430, yet its expected text shows none.
    const std::vector<StoredCase> cases{
        {"no index", "[General]\n", {}, {}},
        {"empty index", "[General]\nAddedManuallyDeviceSerials=@Invalid()\n", {}, {}},
        {"in the order added, a Zelvane_ with its port",
         "[General]\n"
         "AddedManuallyDeviceSerials=4711, 42\n"
         "42=Talvo11A, Desk, 10.0.0.9, 2430\n"
         "4711=Zelvane_, Show PC, 10.0.0.5, 2431\n",
         {"DeviceClass.zelvaneDevice #4711 fw0 zelvane : Show PC @ 10.0.0.5:2431",
          "DeviceClass.talvo11Device #42 fw0 talvo11A : Desk @ 10.0.0.9:2430"},
         {}},
        {"an index of one serial reads back as a text",
         "[General]\nAddedManuallyDeviceSerials=7\n7=Brond_U1, Panel, 10.0.0.7, 2430\n",
         {"DeviceClass.brond1Device #7 fw0 brond1A : Panel @ 10.0.0.7"},
         {}},
        {"a record of 3 texts is skipped, the others load",
         "[General]\n"
         "AddedManuallyDeviceSerials=1, 2\n"
         "1=Talvo11A, Short, 10.0.0.1\n"
         "2=Talvo11A, Kept, 10.0.0.2, 2430\n",
         {"DeviceClass.talvo11Device #2 fw0 talvo11A : Kept @ 10.0.0.2:2430"},
         {"E AppSettings : Skipping stored manual device 1 FormatException: 3 texts instead of 4"}},
        {"unreadable records are skipped, the others load",
         "[General]\n"
         "AddedManuallyDeviceSerials=1, 2, 3, 4, x5, 6, 8\n"
         "1=Talvo11A, Short address, 10.0.0, 2430\n"
         "2=Talvo11A, IPv6, fe80::1, 2430\n"
         "3=Talvo11A, Letter port, 10.0.0.3, 24x\n"
         "4=Nothing_, Unknown, 10.0.0.4, 2430\n"
         "x5=Talvo11A, Serial, 10.0.0.5, 2430\n"
         "6=Talvo11A, Kept, 10.0.0.6, 2430\n",
         {"DeviceClass.talvo11Device #6 fw0 talvo11A : Kept @ 10.0.0.6:2430"},
         {"E AppSettings : Skipping stored manual device 1 FormatException: not an IPv4 "
          "address: \"10.0.0\"",
          "E AppSettings : Skipping stored manual device 2 FormatException: not an IPv4 "
          "address: \"fe80::1\"",
          "E AppSettings : Skipping stored manual device 3 FormatException: not a decimal "
          "number: \"24x\"",
          "E AppSettings : Skipping stored manual device 4 FormatException: unknown device "
          "identifier \"Nothing_\"",
          "E AppSettings : Skipping stored manual device x5 FormatException: not a decimal "
          "number: \"x5\"",
          "E AppSettings : Skipping stored manual device 8 FormatException: no record"}},
        {"a device DeviceCreator cannot build is skipped with its line",
         "[General]\n"
         "AddedManuallyDeviceSerials=5, 6\n"
         "5=KORV_ALL, Any, 10.0.0.5, 2430\n"
         "6=Pommerix, Kept, 10.0.0.6, 2432\n",
         {"DeviceClass.pommerixDevice #6 fw0 pommerix : Kept @ 10.0.0.6:2432"},
         {"E DeviceCreator : Unable to determine device type for 'DeviceIdentifier.korvAll / 5' "}},
    };
    for (const StoredCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Made inside the loop so each case starts with a new capture whose lines are compared to
        // that case's expectation.
        test::LogCapture captured;
        const std::vector<DevicePtr> devices = fromFile(c.file)->loadManualDevices();
        std::vector<std::string> described;
        for (const DevicePtr& device : devices) {
            described.push_back(describe(*device));
        }
        // Comparing whole vectors checks count and order at once; a device that loads but should
        // have been skipped shows up as an extra entry.
        EXPECT_EQ(described, c.devices);
        EXPECT_EQ(captured.lines(), c.lines);
    }
}

// The record has eight comma-separated texts: identifier, name, address, port, serial, firmware,
// remote flag and remote id, with "null" for an absent port or remote id. "true" or "yes" picks
// the cloud class only when the identifier has one. Parse errors are logged by AppSettings and
// give no device; inconsistent but well-formed records reach DeviceCreator, which logs its
// refusal. A port of 99999999999 exceeds int and fails as a decimal number.
TEST_F(AppSettingsTest, LoadsThePreviouslyConnectedDevice) {
    const std::vector<StoredCase> cases{
        {"absent", "[General]\n", {}, {}},
        {"a local TCP device with its port",
         "[General]\npreviousConnectedDevice=Talvo11A, Desk, 10.0.0.9, 2430, 42, 17, false, null\n",
         {"DeviceClass.talvo11Device #42 fw17 talvo11A : Desk @ 10.0.0.9:2430"},
         {}},
        {"\"null\" port and \"false\": a device without a port",
         "[General]\npreviousConnectedDevice=Talvo_7B, Old, 10.0.0.3, null, 17, 3, false, null\n",
         {"DeviceClass.talvo7Device #17 fw3 talvo7 : Old @ 10.0.0.3"},
         {}},
        {"\"true\" with a remote id: the cloud class",
         "[General]\npreviousConnectedDevice=Talvo11A, Cloud, 0.0.0.0, null, 42, 17, true, dev-1\n",
         {"DeviceClass.cloudTalvo11Device #42 fw17 talvo11A : Cloud @ 0.0.0.0 remote dev-1"},
         {}},
        {"\"yes\" counts as true",
         "[General]\npreviousConnectedDevice=Talvo11B, Cloud, 0.0.0.0, null, 42, 17, yes, dev-2\n",
         {"DeviceClass.cloudTalvo11Device #42 fw17 talvo11B : Cloud @ 0.0.0.0 remote dev-2"},
         {}},
        {"\"true\" for a type without a cloud class is a local device",
         "[General]\npreviousConnectedDevice=Brond_3A, Panel, 10.0.0.4, 2430, 9, 1, true, null\n",
         {"DeviceClass.brond3Device #9 fw1 brond3 : Panel @ 10.0.0.4:2430"},
         {}},
        {"\"null\" remote id on the cloud class: DeviceCreator refuses",
         "[General]\npreviousConnectedDevice=Talvo11A, Cloud, 0.0.0.0, null, 42, 17, true, null\n",
         {},
         {"E DeviceCreator : Unable to create device DeviceIdentifier.talvo11A / 42 / Cloud "
          "std::invalid_argument: A cloud device needs a remote id"}},
        {"\"null\" port on a TCP device: DeviceCreator refuses",
         "[General]\npreviousConnectedDevice=Talvo11A, Desk, 10.0.0.9, null, 42, 17, false, null\n",
         {},
         {"E DeviceCreator : Unable to create device DeviceIdentifier.talvo11A / 42 / Desk "
          "std::invalid_argument: A TCP device needs a port"}},
        {"7 texts",
         "[General]\npreviousConnectedDevice=Talvo11A, Desk, 10.0.0.9, 2430, 42, 17, false\n",
         {},
         {"E AppSettings : Unable to load the previously connected device FormatException: 7 "
          "texts instead of 8"}},
        {"unknown identifier",
         "[General]\npreviousConnectedDevice=Talvo99A, Desk, 10.0.0.9, 2430, 42, 17, false, null\n",
         {},
         {"E AppSettings : Unable to load the previously connected device FormatException: "
          "unknown device identifier \"Talvo99A\""}},
        {"firmware version not a number",
         "[General]\npreviousConnectedDevice=Talvo11A, Desk, 10.0.0.9, 2430, 42, v17, false, "
         "null\n",
         {},
         {"E AppSettings : Unable to load the previously connected device FormatException: not "
          "a decimal number: \"v17\""}},
        {"port beyond int",
         "[General]\npreviousConnectedDevice=Talvo11A, Desk, 10.0.0.9, 99999999999, 42, 17, "
         "false, null\n",
         {},
         {"E AppSettings : Unable to load the previously connected device FormatException: not "
          "a decimal number: \"99999999999\""}},
    };
    for (const StoredCase& c : cases) {
        SCOPED_TRACE(c.what);
        test::LogCapture captured;
        // Null when the key is absent or the record fails; wrapping it into a vector of zero or
        // one entries lets the same expectations as the list test apply.
        const std::unique_ptr<Device> device = fromFile(c.file)->loadPreviousConnectedDevice();
        std::vector<std::string> described;
        if (device) {
            described.push_back(describe(*device));
        }
        EXPECT_EQ(described, c.devices);
        EXPECT_EQ(captured.lines(), c.lines);
    }
}

// A Brond_U1 device built from either kind of stored record reports its password as unknown.
TEST_F(AppSettingsTest, ABrond1FromARecordHasAnUnknownPassword) {
    auto settings = fromFile(
        "[General]\n"
        "AddedManuallyDeviceSerials=7\n"
        "7=Brond_U1, Panel, 10.0.0.7, 2430\n"
        "previousConnectedDevice=Brond_U1, Panel, 10.0.0.7, null, 7, 2, false, null\n");
    const std::vector<DevicePtr> manual = settings->loadManualDevices();
    ASSERT_EQ(manual.size(), 1U);
    // The cast checks the record built the Brond1Device class; ASSERT_NE stops the test before a
    // null pointer would be used.
    const auto* fromList = dynamic_cast<const Brond1Device*>(manual[0].get());
    ASSERT_NE(fromList, nullptr);
    EXPECT_FALSE(fromList->isPasswordKnown());
    const std::unique_ptr<Device> previous = settings->loadPreviousConnectedDevice();
    const auto* fromRecord = dynamic_cast<const Brond1Device*>(previous.get());
    ASSERT_NE(fromRecord, nullptr);
    EXPECT_FALSE(fromRecord->isPasswordKnown());
}

// Adding a serial already indexed replaces its record but leaves a single index entry; the first
// add sets its place in the index.
TEST_F(AppSettingsTest, AddingASerialTwiceKeepsOneIndexEntryAndTheSecondRecord) {
    auto settings = fresh();
    EXPECT_TRUE(settings->addManualDevice("10.0.0.5", "First", 2431, 4711, "Zelvane_"));
    EXPECT_TRUE(settings->addManualDevice("10.0.0.6", "Second", 2432, 4711, "Zelvane_"));
    // With one serial the index is written as a plain text, and the record line comes before the
    // index key in the file.
    EXPECT_EQ(fileText(*settings),
              "[General]\n"
              "4711=Zelvane_, Second, 10.0.0.6, 2432\n"
              "AddedManuallyDeviceSerials=4711\n");

    EXPECT_TRUE(settings->addManualDevice("10.0.0.9", "Desk", 2430, 42, "Talvo11A"));
    // Reading from a reopened copy checks what is on disk rather than what the object still holds.
    const auto again = reopened(*settings);
    EXPECT_EQ(again->readStringListPreference("AddedManuallyDeviceSerials"),
              (std::vector<std::string>{"4711", "42"}));
    const std::vector<DevicePtr> devices = again->loadManualDevices();
    ASSERT_EQ(devices.size(), 2U);
    EXPECT_EQ(describe(*devices[0]),
              "DeviceClass.zelvaneDevice #4711 fw0 zelvane : Second @ 10.0.0.6:2432");
    EXPECT_EQ(describe(*devices[1]),
              "DeviceClass.talvo11Device #42 fw0 talvo11A : Desk @ 10.0.0.9:2430");
}

// Removing deletes the record for any serial and drops the serial from the index when it is there;
// removing the last leaves no devices, and a later add starts a new index.
TEST_F(AppSettingsTest, RemovingManualDevices) {
    test::LogCapture log;
    auto settings = fresh();
    settings->addManualDevice("10.0.0.5", "Show PC", 2431, 4711, "Zelvane_");
    settings->addManualDevice("10.0.0.9", "Desk", 2430, 42, "Talvo11A");
    // A record whose serial is not in the index goes; the index stays.
    settings->writeStringListPreference("9", {"Talvo11A", "Stray", "10.0.0.1", "2430"});
    EXPECT_TRUE(settings->removeManualDevice(9));
    EXPECT_EQ(settings->readStringListPreference("9"), std::nullopt);
    EXPECT_EQ(settings->readStringListPreference("AddedManuallyDeviceSerials"),
              (std::vector<std::string>{"4711", "42"}));

    // Removing an indexed serial drops both its index entry and its record, as the reopened copy
    // shows.
    EXPECT_TRUE(settings->removeManualDevice(4711));
    const auto afterOne = reopened(*settings);
    EXPECT_EQ(afterOne->readStringListPreference("AddedManuallyDeviceSerials"),
              std::vector<std::string>{"42"});
    EXPECT_EQ(afterOne->readStringListPreference("4711"), std::nullopt);
    EXPECT_EQ(afterOne->loadManualDevices().size(), 1U);

    EXPECT_TRUE(settings->removeManualDevice(42));
    EXPECT_TRUE(reopened(*settings)->loadManualDevices().empty());
    // After the last one, adding starts a new index.
    EXPECT_TRUE(settings->addManualDevice("10.0.0.5", "Show PC", 2431, 4711, "Zelvane_"));
    EXPECT_EQ(reopened(*settings)->readStringListPreference("AddedManuallyDeviceSerials"),
              std::vector<std::string>{"4711"});
    // An empty log means none of these adds or removals took an error path.
    EXPECT_TRUE(log.lines().empty());
}

// A thousand records make a file that QSettings does not keep parsed from
// one of its objects to the next: each call reads it afresh.
TEST_F(AppSettingsTest, ManyManualDevicesKeepTheOrderAddedWithoutDuplicates) {
    // Serials 5000 to 5999 with distinct addresses; address spreads i over the last two octets,
    // e.g. i = 300 gives 10.0.1.44.
    constexpr int stored = 1000;
    const auto address = [](int i) {
        return "10.0." + std::to_string(i / 256) + "." + std::to_string(i % 256);
    };
    std::string index = "AddedManuallyDeviceSerials=";
    std::string records;
    for (int i = 0; i < stored; ++i) {
        index += (i > 0 ? ", " : "") + std::to_string(5000 + i);
        records += std::to_string(5000 + i) + "=Talvo11A, Device " + std::to_string(i) + ", " +
                   address(i) + ", 2430\n";
    }
    test::LogCapture log;
    auto settings = fromFile("[General]\n" + index + "\n" + records);
    // Two new ones; some stored ones again with a new record (their place in
    // the index stays); some removed.
    ASSERT_TRUE(settings->addManualDevice("10.8.0.1", "New 1", 2431, 9001, "Talvo11A"));
    // Re-adds serials 5000, 5250, 5500 and 5750 with new records; they keep their index places.
    for (int i = 0; i < stored; i += 250) {
        ASSERT_TRUE(settings->addManualDevice("10.9.9.9", "Again " + std::to_string(i), 2431,
                                              5000 + i, "Talvo11A"));
    }
    ASSERT_TRUE(settings->addManualDevice("10.8.0.2", "New 2", 2431, 9002, "Talvo11A"));
    // Re-adding 9001 after 9002 replaces its record but keeps it ahead of 9002 in the index.
    ASSERT_TRUE(settings->addManualDevice("10.8.0.1", "New 1 again", 2432, 9001, "Talvo11A"));
    // Removes serials 5100, 5400 and 5700, none of which was re-added above.
    for (int i = 100; i < stored; i += 300) {
        ASSERT_TRUE(settings->removeManualDevice(5000 + i));
    }

    std::vector<std::string> serials;
    std::vector<std::string> described;
    // Records the index text and the describe line together, in the order loading must produce
    // them.
    const auto expect = [&](int serial, const std::string& rest) {
        serials.push_back(std::to_string(serial));
        described.push_back("DeviceClass.talvo11Device #" + std::to_string(serial) +
                            " fw0 talvo11A : " + rest);
    };
    for (int i = 0; i < stored; ++i) {
        // Skips exactly i = 100, 400 and 700, the removed ones; i % 250 == 0 picks the four
        // re-added ones.
        if (i % 300 == 100) {
            continue;
        }
        expect(5000 + i, i % 250 == 0
                             ? "Again " + std::to_string(i) + " @ 10.9.9.9:2431"
                             : "Device " + std::to_string(i) + " @ " + address(i) + ":2430");
    }
    expect(9001, "New 1 again @ 10.8.0.1:2432");
    expect(9002, "New 2 @ 10.8.0.2:2431");

    const auto again = reopened(*settings);
    EXPECT_EQ(again->readStringListPreference("AddedManuallyDeviceSerials"), serials);
    // A removed serial loses its record as well as its index entry.
    EXPECT_EQ(again->readStringListPreference("5100"), std::nullopt);
    std::vector<std::string> loaded;
    for (const DevicePtr& device : again->loadManualDevices()) {
        loaded.push_back(describe(*device));
    }
    EXPECT_EQ(loaded, described);
    EXPECT_TRUE(log.lines().empty());
}

// Absent port and remote id are written as "null", and the eight texts go into one comma-separated
// value.
TEST_F(AppSettingsTest, SavesThePreviouslyConnectedDeviceAsEightTexts) {
    auto settings = fresh();
    EXPECT_TRUE(settings->savePreviousConnectedDevice({.identifier = "Talvo_7B",
                                                       .name = "Old",
                                                       .address = "10.0.0.3",
                                                       .port = std::nullopt,
                                                       .serial = "17",
                                                       .firmwareVersion = "3",
                                                       .remote = "false",
                                                       .remoteId = std::nullopt}));
    // The record is written only under the General group; nothing else is added to the file.
    EXPECT_EQ(fileText(*settings),
              "[General]\npreviousConnectedDevice=Talvo_7B, Old, 10.0.0.3, null, 17, 3, false, "
              "null\n");

    EXPECT_TRUE(settings->savePreviousConnectedDevice({.identifier = "Talvo11A",
                                                       .name = "Cloud",
                                                       .address = "0.0.0.0",
                                                       .port = "2430",
                                                       .serial = "42",
                                                       .firmwareVersion = "17",
                                                       .remote = "true",
                                                       .remoteId = "dev-1"}));
    // The port 2430 saved here does not appear in the reloaded cloud device's text, while the
    // remote id does.
    const std::unique_ptr<Device> device = reopened(*settings)->loadPreviousConnectedDevice();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(describe(*device),
              "DeviceClass.cloudTalvo11Device #42 fw17 talvo11A : Cloud @ 0.0.0.0 remote dev-1");

    EXPECT_TRUE(settings->removePreference("previousConnectedDevice"));
    EXPECT_EQ(settings->loadPreviousConnectedDevice(), nullptr);
    // Removing the only key leaves an empty file; the General header goes too.
    EXPECT_EQ(fileText(*settings), "");
}

// Names with commas, quotes, equals signs, a leading @, non-ASCII text, spaces, the empty string
// and "null" all come back unchanged. "@Invalid()" is the text QSettings uses for an invalid
// value, the same text the empty-index case reads, and "null" is the text used for an absent port,
// yet both survive as names.
TEST_F(AppSettingsTest, AwkwardNamesRoundTripExactly) {
    test::LogCapture log;
    const std::vector<std::string> names{"Desk, left", "\"Main\" stage", "A = B",    "@home",
                                         "@Invalid()", "Bühne ☃",        " padded ", "",
                                         "null"};
    auto settings = fresh();
    std::int64_t serial = 100;
    for (const std::string& name : names) {
        settings->addManualDevice("10.0.0.5", name, 2431, serial++, "Zelvane_");
    }
    settings->savePreviousConnectedDevice({.identifier = "Zelvane_",
                                           .name = "Bühne, \"Main\" = @1",
                                           .address = "10.0.0.5",
                                           .port = "2431",
                                           .serial = "100",
                                           .firmwareVersion = "0",
                                           .remote = "false",
                                           .remoteId = std::nullopt});

    const auto again = reopened(*settings);
    const std::vector<DevicePtr> devices = again->loadManualDevices();
    // Equal counts show no record was skipped, and the index order matches the order the names
    // were added (serials 100 to 108).
    ASSERT_EQ(devices.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(devices[i]->name(), names[i]);
    }
    const std::unique_ptr<Device> previous = again->loadPreviousConnectedDevice();
    ASSERT_NE(previous, nullptr);
    EXPECT_EQ(previous->name(), "Bühne, \"Main\" = @1");
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(AppSettingsTest, RememberPasswords) {
    EXPECT_TRUE(fresh()->rememberPasswords());  // absent means true
    EXPECT_TRUE(fromFile("[General]\nrememberPasswords=true\n")->rememberPasswords());
    EXPECT_FALSE(fromFile("[General]\nrememberPasswords=false\n")->rememberPasswords());

    auto settings = fresh();
    EXPECT_TRUE(settings->setRememberPasswords(false));
    EXPECT_FALSE(settings->rememberPasswords());
    EXPECT_EQ(fileText(*settings), "[General]\nrememberPasswords=false\n");
    EXPECT_FALSE(reopened(*settings)->rememberPasswords());
    // readBoolPreference returns the stored value as an optional, false here rather than nullopt.
    EXPECT_EQ(reopened(*settings)->readBoolPreference("rememberPasswords"), false);
    // A key the file lacks reads as nullopt, not false; fresh.ini holds only rememberPasswords at
    // this point.
    EXPECT_EQ(fresh()->readBoolPreference("AddedManuallyDeviceSerials"), std::nullopt);
}

// loadPreviousTabIndex parses the stored text as an int, readPreviousTabIndex returns it raw; text
// that is not a number gives nullopt from load with one error line, while read returns it as
// stored.
TEST_F(AppSettingsTest, PreviousTabIndex) {
    test::LogCapture log;
    auto settings = fresh();
    EXPECT_EQ(settings->loadPreviousTabIndex(), std::nullopt);
    EXPECT_EQ(settings->readPreviousTabIndex(), std::nullopt);
    EXPECT_TRUE(settings->savePreviousTabIndex(2));
    EXPECT_EQ(fileText(*settings), "[General]\npreviousTabIndex=2\n");
    EXPECT_EQ(reopened(*settings)->loadPreviousTabIndex(), 2);
    EXPECT_EQ(reopened(*settings)->readPreviousTabIndex(), "2");
    EXPECT_TRUE(log.lines().empty());

    const auto broken = fromFile("[General]\npreviousTabIndex=second\n");
    EXPECT_EQ(broken->readPreviousTabIndex(), "second");
    EXPECT_EQ(broken->loadPreviousTabIndex(), std::nullopt);
    // One line after both calls on the broken file shows that only the parsing load logs.
    EXPECT_EQ(log.lines(), Lines{"E AppSettings : Unable to read previousTabIndex "
                                 "FormatException: not a decimal number: \"second\""});
}

// The secret store answers from the event loop, so a QCoreApplication must exist; passwords are
// kept in the store under the decimal serial and never in the preference file.
TEST_F(AppSettingsTest, PasswordsGoToTheGivenStoreUnderTheSerial) {
    // Static because QCoreApplication keeps references to argc and argv, which must outlive it.
    static int argc = 1;
    static char name[] = "core_tests";
    static char* argv[] = {name, nullptr};
    // Makes an application only when none exists; otherwise the pointer is null and the existing
    // one serves.
    const auto app = QCoreApplication::instance() != nullptr
                         ? nullptr
                         : std::make_unique<QCoreApplication>(argc, argv);
    const auto secrets = std::make_shared<test::MemorySecretStore>();
    auto settings = AppSettings::load(Preferences(path("passwords.ini")), secrets);

    std::optional<bool> saved;
    // The callback captures saved by reference; waitUntil below keeps the test in this scope until
    // it has run.
    settings->savePassword(4711, "pw-71", [&](bool ok) { saved = ok; });
    EXPECT_FALSE(saved.has_value()) << "the store answers from the event loop";
    ASSERT_TRUE(test::waitUntil([&] { return saved.has_value(); }));
    EXPECT_TRUE(*saved);
    EXPECT_EQ(secrets->values, (std::map<std::string, std::string>{{"4711", "pw-71"}}));

    // The outer optional tells whether the callback has run; the inner one is its answer, so "no
    // password" is told apart from "no answer yet".
    std::optional<std::optional<std::string>> loaded;
    settings->loadPassword(4711, [&](std::optional<std::string> value) { loaded = value; });
    ASSERT_TRUE(test::waitUntil([&] { return loaded.has_value(); }));
    EXPECT_EQ(*loaded, "pw-71");

    // Cleared so the wait below waits for the answer about serial 42 rather than seeing the
    // earlier one.
    loaded.reset();
    settings->loadPassword(42, [&](std::optional<std::string> value) { loaded = value; });
    ASSERT_TRUE(test::waitUntil([&] { return loaded.has_value(); }));
    EXPECT_EQ(*loaded, std::nullopt);
    // Nothing else was written through these settings, so the file does not even exist after
    // saving and loading passwords.
    EXPECT_FALSE(QFile::exists(settings->preferences().file()))
        << "passwords never reach the preference file";
}

// The eight texts, none as "<none>".
Lines textsOf(const PreviousDeviceTexts& t) {
    const auto orNone = [](const std::optional<std::string>& v) { return v.value_or("<none>"); };
    return {t.identifier,      t.name,   t.address,         orNone(t.port), t.serial,
            t.firmwareVersion, t.remote, orNone(t.remoteId)};
}

// previousDeviceTexts turns a device into the eight texts: the identifier's stored text, the port
// only when the device has one, and "true" with the remote id only for a cloud device. Saving
// those texts and reopening must rebuild a device whose describe text equals the original's.
TEST_F(AppSettingsTest, DeviceTextsCarryTheIdentifiersWireTextAndReloadAsTheSameKind) {
    struct Case {
        std::unique_ptr<Device> device;
        Lines texts;
    };
    std::vector<Case> cases;
    // createDevice takes the identifier, firmware, name, serial, address and options, so this
    // device has firmware 17 and serial 42, as the expected texts show.
    cases.push_back({DeviceCreator::createDevice(DeviceIdentifier::talvo11A, 17, "Desk", 42,
                                                 Ipv4Address(10, 0, 0, 9), {.port = 2430}),
                     {"Talvo11A", "Desk", "10.0.0.9", "2430", "42", "17", "false", "<none>"}});
    cases.push_back({DeviceCreator::createDevice(DeviceIdentifier::talvo7B, 3, "Old", 17,
                                                 Ipv4Address(10, 0, 0, 3)),
                     {"Talvo_7B", "Old", "10.0.0.3", "<none>", "17", "3", "false", "<none>"}});
    cases.push_back({DeviceCreator::createDevice(DeviceIdentifier::talvo11A, 17, "Cloud", 42,
                                                 Ipv4Address(0, 0, 0, 0),
                                                 {.remote = true, .remoteId = "dev-1"}),
                     {"Talvo11A", "Cloud", "0.0.0.0", "<none>", "42", "17", "true", "dev-1"}});
    cases.push_back({DeviceCreator::createDevice(DeviceIdentifier::brondU1, 2, "Panel", 7,
                                                 Ipv4Address(10, 0, 0, 7)),
                     {"Brond_U1", "Panel", "10.0.0.7", "<none>", "7", "2", "false", "<none>"}});
    cases.push_back({DeviceCreator::createDevice(DeviceIdentifier::zelvane, 5, "Zed", 4711,
                                                 Ipv4Address(10, 0, 0, 5), {.port = 2432}),
                     {"Zelvane_", "Zed", "10.0.0.5", "2432", "4711", "5", "false", "<none>"}});
    for (const Case& c : cases) {
        ASSERT_NE(c.device, nullptr);
        SCOPED_TRACE(describe(*c.device));
        // Checks the texts before saving, so a wrong text is told apart from a failing round trip.
        EXPECT_EQ(textsOf(previousDeviceTexts(*c.device)), c.texts);

        auto settings = fresh();
        ASSERT_TRUE(settings->savePreviousConnectedDevice(previousDeviceTexts(*c.device)));
        const std::unique_ptr<Device> reloaded = reopened(*settings)->loadPreviousConnectedDevice();
        ASSERT_NE(reloaded, nullptr);
        EXPECT_EQ(describe(*reloaded), describe(*c.device));
        // Removes the key because the next iteration's fresh() opens the same fresh.ini.
        EXPECT_TRUE(settings->removePreference(AppSettings::previousConnectedDeviceKey));
    }
}

// manualDeviceTexts keeps the identifier text, name, address and serial, and takes the port from
// its second argument; the record stores no firmware, so the reloaded device has fw0.
TEST_F(AppSettingsTest, ManualDeviceTextsStoreTheFoundPortAndReload) {
    const auto device = DeviceCreator::createDevice(DeviceIdentifier::zelvane, 5, "Zed", 4711,
                                                    Ipv4Address(10, 0, 0, 5), {.port = 2432});
    ASSERT_NE(device, nullptr);
    // The device was built with port 2432, but 2433 is passed, so 2433 becomes texts.port and is
    // what gets stored.
    const ManualDeviceTexts texts = manualDeviceTexts(*device, 2433);
    EXPECT_EQ(texts.address, "10.0.0.5");
    EXPECT_EQ(texts.name, "Zed");
    EXPECT_EQ(texts.port, 2433);
    EXPECT_EQ(texts.serial, 4711);
    EXPECT_EQ(texts.identifier, "Zelvane_");

    auto settings = fresh();
    EXPECT_TRUE(settings->addManualDevice(texts));
    // The record holds four texts, with the port passed above rather than the device's own.
    EXPECT_EQ(fileText(*settings),
              "[General]\n"
              "4711=Zelvane_, Zed, 10.0.0.5, 2433\n"
              "AddedManuallyDeviceSerials=4711\n");
    const std::vector<DevicePtr> devices = reopened(*settings)->loadManualDevices();
    ASSERT_EQ(devices.size(), 1U);
    EXPECT_EQ(describe(*devices[0]),
              "DeviceClass.zelvaneDevice #4711 fw0 zelvane : Zed @ 10.0.0.5:2433");
}

}  // namespace
}  // namespace qr
