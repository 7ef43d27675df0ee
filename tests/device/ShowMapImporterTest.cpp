/*
 * Tests ShowMapImporter::import. It reads a show-map XML file into zones with their pages and
 * scenes; on any failure it gives an empty optional after logging exactly one line, or none for a
 * document without the expected top element. Small builders write device-style XML with no
 * whitespace between elements, and render flattens a ShowMap into one text line per zone so that
 * whole results compare as strings. Cases cover how scenes attach to zones, how entries are
 * ordered, the limits on scene counts and name lengths, and the number, position, XML and UTF-8
 * errors with their logged messages.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/showmap/ShowMapImporter.hpp"
#include "support/Hex.hpp"
#include "support/LogCapture.hpp"

namespace qr {
namespace {

using test::ascii;
using test::hex;
using test::LogCapture;

// Every structural error in an entry logs this same line without further detail. Each logged line
// ends with a space after its message.
const std::string kImportFailed =
    "E ShowMapImporter : ShowMapImportException: Error while importing show ";

// A device-written file: no whitespace between elements.
Bytes show(const std::string& lists) {
    // The header elements come first and the given lists follow inside root. channelCount is
    // parsed, so a non-integer there fails the import.
    return ascii(R"(<?xml version="1.0" encoding="UTF-8"?><root><showName>Show1</showName>)"
                 R"(<timestamp>2024-05-01T10:00:00</timestamp><UUID>0b5e</UUID>)"
                 R"(<wrbversion>3</wrbversion><software>4.2</software>)"
                 R"(<channelCount>512</channelCount>)" +
                 lists + "</root>");
}

std::string zone(const char* index, const char* name) {
    // The index sits on the wrapping entry element, and the name on the inner Zone element.
    return std::string(R"(<ZoneEntry index=")") + index + R"("><Zone name=")" + name +
           R"("/></ZoneEntry>)";
}

std::string page(const char* index, const char* name, const char* zoneAt) {
    // A page needs userActionAllowed and a Synchronisation child whose enabled is yes or no;
    // without them the import fails.
    return std::string(R"(<PageEntry index=")") + index + R"("><Page name=")" + name +
           R"(" affectedZone=")" + zoneAt +
           R"(" userActionAllowed="yes"><Synchronisation enabled="no"/></Page></PageEntry>)";
}

// Zones as one line each: "name [pages] scene#sceneIndex/zoneIndex ...".
std::string render(const ShowMap& map) {
    // A scene that arrives with a state is marked, so any state set during import shows up as a
    // mismatch.
    std::string out;
    for (const Zone& z : map.zones) {
        out += z.name + " [";
        for (std::size_t i = 0; i < z.pages.size(); ++i) {
            out += (i ? "," : "") + z.pages[i].name;
        }
        out += "]";
        for (const ZoneScene& s : z.scenes) {
            out += " " + s.name + "#" + std::to_string(s.sceneIndex) + "/" +
                   std::to_string(s.zoneIndex) + (s.state ? "(state!)" : "");
        }
        out += "\n";
    }
    return out;
}

TEST(ShowMapImporter, ReadsZonesPagesAndScenesByPosition) {
    // Zones 7 and 3: position 0 is the zone with index 3. Scenes follow their
    // page, whatever their own "affectedZone" says.
    const Bytes file = show(
        R"(<Scenes>)"
        R"(<SceneEntry index="12"><Scene name="Finale" affectedPage="1" affectedZone="0" hasPicture="yes"/></SceneEntry>)"
        R"(<SceneEntry index="4"><Scene name="Walk-in" affectedPage="0" affectedZone="9" hasPicture="no"/></SceneEntry>)"
        R"(<SceneEntry index="8"><Scene name="Preset" affectedPage="1"/></SceneEntry>)"
        R"(</Scenes>)"
        R"(<Pages>)"
        R"(<PageEntry index="0"><Page name="House" affectedZone="0" userActionAllowed="no"><Synchronisation enabled="yes"/></Page></PageEntry>)"
        R"(<PageEntry index="1"><Page name="Show" affectedZone="1" userActionAllowed="yes"><Synchronisation enabled="no"/></Page></PageEntry>)"
        R"(</Pages>)"
        R"(<Zones>)" +
        zone("7", "Stage") + zone("3", "Foyer") + R"(</Zones>)");

    LogCapture log;
    const auto map = ShowMapImporter::import(file);
    ASSERT_TRUE(map.has_value());

    // In each ZoneScene the second number is the scene index and the third the zone position.
    // Walk-in's affectedZone of 9 gives way to page House at position 0, and Preset 8 sorts before
    // Finale 12.
    Zone foyer("Foyer");
    foyer.pages = {ZonePage{"House"}};
    foyer.scenes = {ZoneScene{"Walk-in", 4, 0, std::nullopt}};
    Zone stage("Stage");
    stage.pages = {ZonePage{"Show"}};
    stage.scenes = {ZoneScene{"Preset", 8, 1, std::nullopt},
                    ZoneScene{"Finale", 12, 1, std::nullopt}};
    EXPECT_EQ(*map, (ShowMap{{foyer, stage}}));
    EXPECT_TRUE(log.lines().empty());
}

// The names of entry elements are not checked, so E works as well as ZoneEntry or SceneEntry.
TEST(ShowMapImporter, AttachRulesTable) {
    struct Case {
        const char* what;
        Bytes file;
        std::string zones;
    };
    // Without Pages, scenes attach through affectedZone and affectedPage is ignored. With Pages,
    // only affectedPage counts, and a scene whose page is missing, negative or absent is dropped
    // silently. A zone entry without an index repeats the previous index, and twins keep no set
    // order. Only the first element of each name is read. Entities are decoded, and a BOM or an
    // encoding declaration does not change how the bytes are read.
    const Case cases[] = {
        {"no Pages: scenes go to their own zone position, sorted by index; without one dropped",
         show(R"(<Scenes>)"
              R"(<E index="5"><Scene name="Late" affectedZone="0"/></E>)"
              R"(<E index="2"><Scene name="Early" affectedZone="0" affectedPage="7"/></E>)"
              R"(<E index="3"><Scene name="Nowhere"/></E>)"
              R"(<E index="1"><Scene name="Other" affectedZone="1"/></E>)"
              R"(</Scenes><Zones>)" +
              zone("0", "A") + zone("1", "B") + "</Zones>"),
         "A [] Early#2/0 Late#5/0\nB [] Other#1/1\n"},
        {"pages of one zone in document order; scenes grouped by page, then by index",
         show(R"(<Scenes>)"
              R"(<E index="9"><Scene name="p0b" affectedPage="0"/></E>)"
              R"(<E index="1"><Scene name="p1" affectedPage="1"/></E>)"
              R"(<E index="3"><Scene name="p0a" affectedPage="0"/></E>)"
              R"(<E index="4"><Scene name="offPage" affectedPage="2" affectedZone="0"/></E>)"
              R"(<E index="6"><Scene name="noPage" affectedZone="0"/></E>)"
              R"(<E index="7"><Scene name="negative" affectedPage="-1"/></E>)"
              R"(</Scenes><Pages>)" +
              page("5", "First", "0") + page("2", "Second", "0") + "</Pages><Zones>" +
              zone("0", "A") + "</Zones>"),
         "A [First,Second] p0a#3/0 p0b#9/0 p1#1/0\n"},
        {"a zone entry without index takes the index before it",
         // Twins of equal index may come in either order; were the second
         // one's index 0 it would sort before C.
         show(R"(<Pages>)" + page("0", "P", "0") + R"(</Pages><Zones>)" + zone("4", "Twin") +
              R"(<ZoneEntry><Zone name="Twin"/></ZoneEntry>)" + zone("2", "C") + "</Zones>"),
         "C [P]\nTwin []\nTwin []\n"},
        {"a page pointing at a missing zone without scenes is skipped",
         show(R"(<Scenes><E index="1"><Scene name="S" affectedPage="1"/></E></Scenes><Pages>)" +
              page("0", "Lost", "3") + page("1", "Kept", "0") + "</Pages><Zones>" + zone("0", "A") +
              "</Zones>"),
         "A [Kept] S#1/0\n"},
        {"empty Zones and no scene with a zone reference: no zones",
         show(R"(<Scenes><E index="1"><Scene name="S"/></E></Scenes><Zones/>)"), ""},
        {"every list absent", show(""), ""},
        {"whitespace inside an entry and around the lists is not between entries",
         show("\n  <Zones><ZoneEntry index=\"0\">\n    <Zone name=\"A\"/>\n  "
              "</ZoneEntry></Zones>\n"),
         "A []\n"},
        {"the first element of each name counts",
         show("<Zones>" + zone("0", "First") + "</Zones><Zones>junk</Zones>" +
              "<channelCount>not read</channelCount>"),
         "First []\n"},
        {"names are plain text; a BOM, comments and a foreign encoding declaration change nothing",
         hex("EF BB BF") +
             ascii(R"(<?xml version="1.0" encoding="ISO-8859-1"?><!-- made by hand --><root>)"
                   R"(<Zones><E index="0"><Zone name="&lt;b&gt;Caf)") +
             hex("C3 A9") + ascii(R"( &amp; %s&#x21;"/></E></Zones></root><?done?>)"),
         "<b>Caf\xC3\xA9 & %s! []\n"},
    };
    // Every case must import without logging; on failure, the first logged line is printed to
    // explain why.
    for (const Case& c : cases) {
        LogCapture log;
        const auto map = ShowMapImporter::import(c.file);
        ASSERT_TRUE(map.has_value()) << c.what << "\n"
                                     << (log.lines().empty() ? "" : log.lines()[0]);
        EXPECT_EQ(render(*map), c.zones) << c.what;
        EXPECT_TRUE(log.lines().empty()) << c.what;
    }
}

// A scene entry of a zone position (no pages).
std::string scene(int index, const std::string& name, int zoneAt = 0) {
    // zoneAt is the zone position the scene attaches to, which applies when there is no Pages
    // list.
    return R"(<E index=")" + std::to_string(index) + R"("><Scene name=")" + name +
           R"(" affectedZone=")" + std::to_string(zoneAt) + R"("/></E>)";
}

// Scenes "S" numbered from `from` on.
std::string scenes(int from, int count, int zoneAt = 0) {
    std::string out;
    for (int i = from; i < from + count; ++i) {
        out += scene(i, "S", zoneAt);
    }
    return out;
}

// At most 2000 scenes per zone and 256 characters per name are accepted, with characters counted
// one per character rather than per byte or per 16-bit unit. One past either limit refuses the
// whole show with a ShowMapLimitException line.
TEST(ShowMapImporter, ShowsBeyondTheLimitsOfAnyRealShowAreRefused) {
    const std::string twoZones = "<Zones>" + zone("0", "A") + zone("1", "B") + "</Zones>";
    const std::string longest(256, 'n');
    const std::string tooLong(257, 'n');
    // 255 letters and one character outside the 16-bit range: 256 characters.
    const std::string longestWithMask = std::string(255, 'n') + "\xF0\x9F\x8E\xAD";
    struct Case {
        const char* what;
        Bytes file;
        std::string line;  // empty: read
    };
    // The scene limit applies per zone, so two zones of 2000 scenes each, 4000 in all, are
    // accepted.
    const Case cases[] = {
        {"2,000 scenes in a zone", show("<Scenes>" + scenes(1, 2000) + "</Scenes>" + twoZones), ""},
        {"2,000 scenes in each of two zones",
         show("<Scenes>" + scenes(1, 2000) + scenes(2001, 2000, 1) + "</Scenes>" + twoZones), ""},
        {"2,001 scenes in a zone", show("<Scenes>" + scenes(1, 2001) + "</Scenes>" + twoZones),
         "E ShowMapImporter : ShowMapLimitException: A zone has 2001 scenes, more than 2000 "},
        {"a zone name of 256 characters", show("<Zones>" + zone("0", longest.c_str()) + "</Zones>"),
         ""},
        {"a zone name of 256 characters, one beyond 16 bits",
         show("<Zones>" + zone("0", longestWithMask.c_str()) + "</Zones>"), ""},
        {"a zone name of 257 characters", show("<Zones>" + zone("0", tooLong.c_str()) + "</Zones>"),
         "E ShowMapImporter : ShowMapLimitException: A name in \"Zones\" has 257 characters, more "
         "than 256 "},
        {"a scene name of 257 characters",
         show("<Scenes>" + scene(1, tooLong) + "</Scenes>" + twoZones),
         "E ShowMapImporter : ShowMapLimitException: A name in \"Scenes\" has 257 characters, "
         "more than 256 "},
        {"a page name of 257 characters",
         show("<Pages>" + page("0", tooLong.c_str(), "0") + "</Pages>" + twoZones),
         "E ShowMapImporter : ShowMapLimitException: A name in \"Pages\" has 257 characters, more "
         "than 256 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        const std::optional<ShowMap> map = ShowMapImporter::import(c.file);
        // An empty expected line means the show is read and nothing is logged; otherwise the
        // result is empty and that line is the only one logged.
        if (c.line.empty()) {
            EXPECT_TRUE(map.has_value());
            EXPECT_TRUE(log.lines().empty());
        } else {
            EXPECT_FALSE(map.has_value());
            EXPECT_EQ(log.lines(), std::vector<std::string>{c.line});
        }
    }
}

// Each input here gives an empty result; the only logged line names the exception class and its
// message, and the input not rooted at root logs nothing.
TEST(ShowMapImporter, FailuresAreLoggedOnceAndGiveNone) {
    const std::string z = "<Zones>" + zone("0", "A") + zone("1", "B") + "</Zones>";
    struct Case {
        const char* what;
        Bytes file;
        std::string line;  // empty: no line at all
    };
    // Whitespace, comments or text between entries fail, although whitespace inside an entry is
    // accepted. Attribute values are case-sensitive, so hasPicture Yes and enabled true are
    // refused. A missing index fails only on the first zone entry, since later entries borrow the
    // previous one.
    const Case cases[] = {
        // Invalid entries.
        {"line breaks and indentation between zone entries",
         show("<Zones>\n  " + zone("0", "A") + "\n  " + zone("1", "B") + "\n</Zones>"),
         kImportFailed},
        {"a comment between page entries",
         show("<Pages>" + page("0", "P", "0") + "<!-- next -->" + page("1", "Q", "0") + "</Pages>" +
              z),
         kImportFailed},
        {"text inside a scenes list",
         show(R"(<Scenes>x<E index="1"><Scene name="S"/></E></Scenes>)" + z), kImportFailed},
        {"hasPicture compared case-sensitively",
         show(R"(<Scenes><E index="1"><Scene name="S" hasPicture="Yes"/></E></Scenes>)" + z),
         kImportFailed},
        {"the first zone entry without index", show(R"(<Zones><E><Zone name="A"/></E></Zones>)"),
         kImportFailed},
        {"a zone without name", show(R"(<Zones><E index="0"><Zone/></E></Zones>)"), kImportFailed},
        {"a zone entry holding no Zone element",
         show(R"(<Zones><E index="0"><Page name="A"/></E></Zones>)"), kImportFailed},
        {"a page without index",
         show(R"(<Pages><E><Page name="P" affectedZone="0" userActionAllowed="no">)"
              R"(<Synchronisation enabled="no"/></Page></E></Pages>)" +
              z),
         kImportFailed},
        {"a page without Synchronisation",
         show(R"(<Pages><E index="0"><Page name="P" affectedZone="0" userActionAllowed="no"/>)"
              R"(</E></Pages>)" +
              z),
         kImportFailed},
        {"a page with enabled=\"true\"",
         show(R"(<Pages><E index="0"><Page name="P" affectedZone="0" userActionAllowed="no">)"
              R"(<Synchronisation enabled="true"/></Page></E></Pages>)" +
              z),
         kImportFailed},
        {"a page without userActionAllowed",
         show(R"(<Pages><E index="0"><Page name="P" affectedZone="0">)"
              R"(<Synchronisation enabled="no"/></Page></E></Pages>)" +
              z),
         kImportFailed},
        {"a scene without index", show(R"(<Scenes><E><Scene name="S"/></E></Scenes>)" + z),
         kImportFailed},
        {"a scene without name", show(R"(<Scenes><E index="1"><Scene/></E></Scenes>)" + z),
         kImportFailed},

        // Numbers.
        {"channelCount not an integer", ascii("<root><channelCount>12 </channelCount></root>"),
         "E ShowMapImporter : NumberFormatException: \"channelCount\" is not a decimal integer "},
        {"channelCount empty", ascii("<root><channelCount/></root>"),
         "E ShowMapImporter : NumberFormatException: \"channelCount\" is not a decimal integer "},
        {"a zone index not an integer",
         show(R"(<Zones><E index="0x1"><Zone name="A"/></E></Zones>)"),
         "E ShowMapImporter : NumberFormatException: Attribute \"index\" in \"Zones\" is not a "
         "decimal integer "},
        {"a zone index beyond int",
         show(R"(<Zones><E index="2147483648"><Zone name="A"/></E></Zones>)"),
         "E ShowMapImporter : NumberFormatException: Attribute \"index\" in \"Zones\" is not a "
         "decimal integer "},
        {"an affectedZone with a sign and a fraction",
         show("<Pages>" + page("0", "P", "+1.0") + "</Pages>" + z),
         "E ShowMapImporter : NumberFormatException: Attribute \"affectedZone\" in \"Pages\" is "
         "not a decimal integer "},
        {"an affectedPage with a blank",
         show(R"(<Scenes><E index="1"><Scene name="S" affectedPage=" 1"/></E></Scenes>)" + z),
         "E ShowMapImporter : NumberFormatException: Attribute \"affectedPage\" in \"Scenes\" is "
         "not a decimal integer "},

        // Positions.
        {"no pages, a scene at zone position 2 of two zones",
         show(R"(<Scenes><E index="1"><Scene name="S" affectedZone="2"/></E></Scenes>)" + z),
         "E ShowMapImporter : ZonePositionException: Zone position 2 is outside the zone list of "
         "2 zones "},
        {"no pages, a scene at zone position -1",
         show(R"(<Scenes><E index="1"><Scene name="S" affectedZone="-1"/></E></Scenes>)" + z),
         "E ShowMapImporter : ZonePositionException: Zone position -1 is outside the zone list "
         "of 2 zones "},
        {"a scene attached through a page at a missing zone",
         show(R"(<Scenes><E index="1"><Scene name="S" affectedPage="0" affectedZone="0"/></E>)"
              R"(</Scenes><Pages>)" +
              page("0", "P", "7") + "</Pages>" + z),
         "E ShowMapImporter : ZonePositionException: Zone position 7 is outside the zone list of "
         "2 zones "},
        {"scenes with zone references and an empty Zones",
         show(R"(<Scenes><E index="1"><Scene name="S" affectedZone="0"/></E></Scenes><Zones/>)"),
         "E ShowMapImporter : ZonePositionException: Zone position 0 is outside the zone list of "
         "0 zones "},

        // Not a show map at all.
        {"root below the top element", ascii("<show><root>" + z + "</root></show>"), ""},
        {"no bytes",
         {},
         "E ShowMapImporter : XmlFormatException: Premature end of document. at line 1, column "
         "0 "},
        {"an unclosed element", ascii("<root><Zones></root>"),
         "E ShowMapImporter : XmlFormatException: Opening and ending tag mismatch. at line 1, "
         "column 20 "},
        {"a control character", ascii("<root>\x1b[2J</root>"),
         "E ShowMapImporter : XmlFormatException: Unexpected ''. at line 1, column 7 "},
        {"an internal DTD", ascii("<!DOCTYPE root [<!ENTITY e \"A\">]><root>" + z + "</root>"),
         "E ShowMapImporter : XmlFormatException: A show map must not contain a DTD at line 1, "
         "column 33 "},
        {"an external DTD", ascii(R"(<!DOCTYPE root SYSTEM "http://127.0.0.1:9/x.dtd"><root/>)"),
         "E ShowMapImporter : XmlFormatException: A show map must not contain a DTD at line 1, "
         "column 49 "},
        {"an undeclared entity", ascii("<root>&e;</root>"),
         "E ShowMapImporter : XmlFormatException: Entity 'e' not declared. at line 1, column 9 "},
        {"an undeclared entity with a long name, shortened in the line",
         ascii("<root>&" + std::string(300, 'e') + ";</root>"),
         "E ShowMapImporter : XmlFormatException: Entity '" + std::string(192, 'e') +
             "... at line 1, column 308 "},

        // Not UTF-8.
        {"a Latin-1 name",
         ascii(R"(<root><Zones><E index="0"><Zone name="Caf)") + hex("E9") +
             ascii(R"("/></E></Zones></root>)"),
         "E ShowMapImporter : Utf8FormatException: Malformed UTF-8 at byte 41 "},
        {"an overlong slash", ascii("<root>") + hex("C0 AF") + ascii("</root>"),
         "E ShowMapImporter : Utf8FormatException: Malformed UTF-8 at byte 6 "},
        {"an encoded surrogate", ascii("<root>") + hex("ED A0 80") + ascii("</root>"),
         "E ShowMapImporter : Utf8FormatException: Malformed UTF-8 at byte 6 "},
        {"above U+10FFFF", ascii("<root>") + hex("F4 90 80 80") + ascii("</root>"),
         "E ShowMapImporter : Utf8FormatException: Malformed UTF-8 at byte 6 "},
        {"a sequence cut off at the end", ascii("<root/>") + hex("E2 82"),
         "E ShowMapImporter : Utf8FormatException: Malformed UTF-8 at byte 7 "},
    };
    // Numbers must be plain decimal within int: 2147483648 is one past the int maximum, and
    // blanks, hex and +1.0 are refused. The value -1 parses but lies outside positions 0 to count
    // - 1. A page at a missing zone fails only once a scene is attached through it.
    for (const Case& c : cases) {
        LogCapture log;
        EXPECT_FALSE(ShowMapImporter::import(c.file).has_value()) << c.what;
        // UTF-8 errors report a zero-based byte offset: 41 is the offset where the Latin-1 byte
        // follows the 41 bytes before it, and 7 marks a sequence cut off just after root. Entity
        // names are cut to 192 characters in the message, and any DTD is refused.
        const std::vector<std::string> expected =
            c.line.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.line};
        EXPECT_EQ(log.lines(), expected) << c.what;
    }
}

}  // namespace
}  // namespace qr
