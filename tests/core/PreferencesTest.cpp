/*
 * Checks that Preferences stores keys in an INI file that QSettings can read back, and that each
 * write reaches the disk before it returns. The tests cover three things: strings and string lists
 * that survive a copy of the file read from its bytes alone, the readers' handling of hand-written
 * values, and writes that fail. Each test gets a fresh temporary folder and a log capture, so
 * error lines can be compared exactly or required to be absent.
 */
#include "core/Preferences.hpp"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/LogCapture.hpp"

namespace qr {
namespace {

using Texts = std::vector<std::string>;

// Fixture shared by every test below; its folder and log capture are new for each test.
class PreferencesTest : public ::testing::Test {
protected:
    // Resolves a file name inside the temporary folder, which QTemporaryDir deletes with
    // everything in it when the fixture is destroyed.
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    // QSettings keeps what this process wrote, with its types, in a cache per
    // file; a copy under a new name is read from its bytes alone, as the next
    // start of the program reads it.
    Preferences reopened(const Preferences& written, const char* name) {
        const QString copy = path(name);
        // QFile::copy refuses an existing target, so each copy name can be used only once per
        // test.
        EXPECT_TRUE(QFile::copy(written.file(), copy));
        return Preferences(copy);
    }

    // Writes the given text as raw bytes, with no QSettings encoding, so the readers see exactly
    // what a hand-edited file would hold.
    Preferences withFile(const char* name, const std::string& text) const {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.data(), static_cast<qint64>(text.size()));
        return Preferences(path(name));
    }

    // Returns the whole file as bytes so a test can compare the exact layout, section header
    // included.
    static std::string fileText(const Preferences& preferences) {
        QFile file(preferences.file());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll().toStdString();
    }

    QTemporaryDir dir;
    // Collects the lines logged during the test; tests that expect no errors check that it stays
    // empty.
    test::LogCapture log;
};

// Each list holds texts that look like QSettings syntax (commas, quotes, @Invalid(), a leading @,
// backslash escapes) or hold non-Latin characters, tabs and newlines. All of them must come back
// unchanged, and nothing may be logged.
TEST_F(PreferencesTest, ListsAndTextsRoundTripThroughTheFileExactly) {
    const std::vector<Texts> lists{
        {"one"},
        {""},
        {"Desk, left", "\"Main\" = stage", "@Invalid()", "@home"},
        {"Bühne ☃ 𝄞", "  padded  ", "semi;colon", "back\\slash\\x41"},
        {"null", "", "a,b", "tab\tand\nnewline"},
    };
    const Preferences written(path("written.ini"));
    for (std::size_t i = 0; i < lists.size(); ++i) {
        ASSERT_TRUE(written.writeStringList("list" + std::to_string(i), lists[i]));
    }
    ASSERT_TRUE(written.writeString("text", "Desk, \"Main\" = @ ä"));

    // Read through a copy, so the cache of this process cannot answer from the values it wrote.
    const Preferences read = reopened(written, "read.ini");
    for (std::size_t i = 0; i < lists.size(); ++i) {
        EXPECT_EQ(read.readStringList("list" + std::to_string(i)), lists[i]) << i;
    }
    EXPECT_EQ(read.readString("text"), "Desk, \"Main\" = @ ä");
    EXPECT_TRUE(log.lines().empty());
}

// A bare "4711" reads as a string and as a one-item list. "4711, 42" splits into two items, so it
// is no single string. The quoted form stays one item, and @Invalid() gives no list. Only true and
// false count as booleans, and an absent key gives none from every reader.
TEST_F(PreferencesTest, ReadersTakeBackWhatTheFileNoLongerTypes) {
    const Preferences read = withFile("types.ini",
                                      "[General]\n"
                                      "single=4711\n"
                                      "pair=4711, 42\n"
                                      "quoted=\"4711, 42\"\n"
                                      "emptyList=@Invalid()\n"
                                      "on=true\n"
                                      "off=false\n"
                                      "yes=yes\n");
    EXPECT_EQ(read.readStringList("single"), Texts{"4711"});
    EXPECT_EQ(read.readString("single"), "4711");
    EXPECT_EQ(read.readStringList("pair"), (Texts{"4711", "42"}));
    EXPECT_EQ(read.readString("pair"), std::nullopt);
    EXPECT_EQ(read.readStringList("quoted"), Texts{"4711, 42"});
    EXPECT_EQ(read.readStringList("emptyList"), std::nullopt);
    EXPECT_EQ(read.readBool("on"), true);
    EXPECT_EQ(read.readBool("off"), false);
    EXPECT_EQ(read.readBool("yes"), std::nullopt);
    EXPECT_EQ(read.readBool("absent"), std::nullopt);
    EXPECT_EQ(read.readString("absent"), std::nullopt);
    EXPECT_EQ(read.readStringList("absent"), std::nullopt);
}

TEST_F(PreferencesTest, EachWriteIsOnDiskWhenItReturns) {
    // The sub/folder path does not exist yet, so the first write has to create it.
    const Preferences preferences(path("sub/folder/preferences.ini"));
    ASSERT_TRUE(preferences.writeBool("rememberPasswords", false));
    // The exact file text right after the call shows that the write was flushed, not just cached.
    EXPECT_EQ(fileText(preferences), "[General]\nrememberPasswords=false\n");

    ASSERT_TRUE(preferences.writeStringList("AddedManuallyDeviceSerials", {"4711", "42"}));
    ASSERT_TRUE(preferences.remove("rememberPasswords"));
    // Lists are written with ", " between items, and a removed key disappears from the file at
    // once.
    EXPECT_EQ(fileText(preferences), "[General]\nAddedManuallyDeviceSerials=4711, 42\n");
    EXPECT_EQ(preferences.readBool("rememberPasswords"), std::nullopt);
}

// An empty key is turned away by both remove and writeString, so the key written earlier survives.
// Each refusal logs the same line, which ends in a space.
TEST_F(PreferencesTest, EmptyKeyIsRefusedInsteadOfClearingTheFile) {
    const Preferences preferences(path("preferences.ini"));
    ASSERT_TRUE(preferences.writeString("previousTabIndex", "2"));
    EXPECT_FALSE(preferences.remove(""));
    EXPECT_FALSE(preferences.writeString("", "x"));
    EXPECT_EQ(preferences.readString("previousTabIndex"), "2");
    EXPECT_EQ(log.lines(),
              std::vector<std::string>(2,
                                       "E Preferences : Refusing to write a preference "
                                       "without a key "));
}

TEST_F(PreferencesTest, UnwritableFileGivesFalseAndAnErrorLine) {
    // A folder that is a file cannot be created, even by root.
    QFile blocker(path("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The parent "folder" is the plain file made above, so the write cannot succeed.
    const Preferences preferences(path("blocker/preferences.ini"));
    EXPECT_FALSE(preferences.writeBool("rememberPasswords", true));
    // The error line names the key, the full path and the QSettings status.
    EXPECT_EQ(log.lines(), std::vector<std::string>{"E Preferences : Unable to write "
                                                    "rememberPasswords to " +
                                                    path("blocker/preferences.ini").toStdString() +
                                                    " AccessError"});
}

}  // namespace
}  // namespace qr
