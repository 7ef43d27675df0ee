/*
 * Turns the bytes of a show map file into zones holding their pages and scenes. The bytes must be
 * strict UTF-8 and parse, with no DTD or entity reference, into a flat vector of nodes. Small
 * lookups over that vector pass a none parent straight through. readScenes, readPages and
 * readZones each yield records or none. buildZones makes one Zone per sorted zone record, and
 * attachPages and attachScenes place pages and scenes by their position in those lists. Any
 * std::exception thrown on the way is caught in import, logged under kTag, and turned into none.
 */
#include "device/showmap/ShowMapImporter.hpp"

#include <QString>
#include <QXmlStreamReader>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string_view>
#include <utility>

#include "device/log/Log.hpp"
#include "device/protocol/Utf8.hpp"

namespace qr {
namespace {

constexpr std::string_view kTag = "ShowMapImporter";

// One node of the parsed file. Nodes live in one vector in document order, so
// a node's descendants are the nodes after it up to `end`; nothing recurses,
// however deep a hostile file nests.
struct Node {
    enum class Kind { document, element, text, other };

    // Only element and text nodes are read by the lookups; comments and instructions stay other.
    Kind kind = Kind::other;
    // Qualified name of an element, prefix included.
    QString name;
    // Attributes in file order, qualified names as keys.
    std::vector<std::pair<QString, QString>> attributes;
    // Filled only for text nodes.
    QString text;
    // Indexes of direct children in document order, of any kind.
    std::vector<std::size_t> children;
    // One past the last descendant, so the descendants of node i are i + 1 up to end.
    std::size_t end = 0;
};

// Thrown by import when a zone, page or scene list comes back as none.
Error importError() {
    return Error("ShowMapImportException", "Error while importing show");
}

// Strict, so that a file in another encoding is refused rather than read
// with altered names.
QString decodeUtf8Strict(const Bytes& bytes) {
    // The offset of the first malformed byte goes into the message.
    if (const auto malformed = firstMalformedUtf8(bytes)) {
        throw Error("Utf8FormatException", "Malformed UTF-8 at byte " + std::to_string(*malformed));
    }
    const char* data = reinterpret_cast<const char*>(bytes.data());
    // The size is passed explicitly, so zero bytes inside the data do not cut the text short.
    return QString::fromUtf8(data, static_cast<qsizetype>(bytes.size()));
}

// The reader's messages may quote a name from the file; a hostile name must
// not turn into a log line of megabytes.
std::string shortLogText(const QString& text) {
    constexpr qsizetype limit = 200;
    // Up to 200 UTF-16 units pass unchanged; a longer text keeps its first 200 and gains "...".
    if (text.size() <= limit) {
        return text.toStdString();
    }
    return text.left(limit).toStdString() + "...";
}

Error xmlError(const QXmlStreamReader& reader, const std::string& what) {
    // Line and column are the reader's current position, where the refused token was read.
    return Error("XmlFormatException", what + " at line " + std::to_string(reader.lineNumber()) +
                                           ", column " + std::to_string(reader.columnNumber()));
}

}  // namespace

// Defined here so that Node stays private to this file while the header can still name Document.
struct ShowMapImporter::Document {
    std::vector<Node> nodes;
};

namespace {

ShowMapImporter::Document parseXml(const QString& text) {
    ShowMapImporter::Document doc;
    // Node 0 stands for the document; its children are the top-level elements that findRoot
    // searches.
    doc.nodes.push_back(Node{Node::Kind::document, {}, {}, {}, {}, 0});
    // Stack of indexes of elements whose end tag has not been read yet, with the document at the
    // bottom.
    std::vector<std::size_t> open{0};
    // Appends a node as a child of the innermost open element and returns its index. The index is
    // returned rather than a reference because push_back can reallocate the vector.
    auto add = [&doc, &open](Node node) {
        const std::size_t at = doc.nodes.size();
        doc.nodes[open.back()].children.push_back(at);
        doc.nodes.push_back(std::move(node));
        return at;
    };

    QXmlStreamReader reader(text);
    // Names are taken literally, prefix and all, as the device writes them.
    reader.setNamespaceProcessing(false);
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
            case QXmlStreamReader::DTD:
                // Entity declarations could expand without bound or point
                // elsewhere; a device-written show map never has one.
                throw xmlError(reader, "A show map must not contain a DTD");
            case QXmlStreamReader::EntityReference:
                throw xmlError(reader, "Unresolved entity reference");
            case QXmlStreamReader::StartElement: {
                Node node;
                node.kind = Node::Kind::element;
                node.name = reader.qualifiedName().toString();
                const QXmlStreamAttributes attributes = reader.attributes();
                node.attributes.reserve(static_cast<std::size_t>(attributes.size()));
                for (const QXmlStreamAttribute& a : attributes) {
                    node.attributes.emplace_back(a.qualifiedName().toString(),
                                                 a.value().toString());
                }
                // The new element becomes the innermost open one, so the nodes that follow go
                // under it until its end tag.
                open.push_back(add(std::move(node)));
                break;
            }
            case QXmlStreamReader::EndElement:
                // The reader reports mismatched end tags as errors, so each EndElement closes the
                // element on top of the stack.
                doc.nodes[open.back()].end = doc.nodes.size();
                open.pop_back();
                break;
            case QXmlStreamReader::Characters:
            case QXmlStreamReader::Comment:
            case QXmlStreamReader::ProcessingInstruction:
                // Outside the top element these are only whitespace, comments
                // and instructions, which carry nothing.
                if (open.size() > 1) {
                    Node node;
                    if (reader.tokenType() == QXmlStreamReader::Characters) {
                        node.kind = Node::Kind::text;
                        node.text = reader.text().toString();
                    }
                    const std::size_t at = add(std::move(node));
                    // A leaf covers only itself.
                    doc.nodes[at].end = at + 1;
                }
                break;
            default:
                break;
        }
    }
    // After an error, atEnd is true and the loop stops. The message is shortened because it may
    // quote the file.
    if (reader.hasError()) {
        throw xmlError(reader, shortLogText(reader.errorString()));
    }
    // The document spans every node.
    doc.nodes[0].end = doc.nodes.size();
    return doc;
}

// Returns the first direct child element whose qualified name matches exactly; later siblings of
// that name are never seen. A none parent gives none, so lookups can be chained without checks.
std::optional<std::size_t> firstChildElement(const ShowMapImporter::Document& doc,
                                             std::optional<std::size_t> parent, QStringView name) {
    if (!parent) {
        return std::nullopt;
    }
    for (const std::size_t child : doc.nodes[*parent].children) {
        const Node& node = doc.nodes[child];
        if (node.kind == Node::Kind::element && node.name == name) {
            return child;
        }
    }
    return std::nullopt;
}

// A none element gives none; the first attribute of that name wins.
std::optional<QString> attribute(const ShowMapImporter::Document& doc,
                                 std::optional<std::size_t> element, QStringView name) {
    if (!element) {
        return std::nullopt;
    }
    for (const auto& [key, value] : doc.nodes[*element].attributes) {
        if (key == name) {
            return value;
        }
    }
    return std::nullopt;
}

// Scans the element's descendant range, so text inside nested elements is included in document
// order. For example, <a>1<b>2</b>3</a> gives "123".
QString textContent(const ShowMapImporter::Document& doc, std::size_t element) {
    QString out;
    for (std::size_t i = element + 1; i < doc.nodes[element].end; ++i) {
        if (doc.nodes[i].kind == Node::Kind::text) {
            out += doc.nodes[i].text;
        }
    }
    return out;
}

// Optional minus sign and ASCII digits, nothing around them, within int.
int parseInt(const QString& text, std::string_view what) {
    // from_chars takes no leading '+' or whitespace and reports out-of-range values, so "+5", "
    // 5", "5 " and "99999999999" are all refused.
    const std::string utf8 = text.toStdString();
    int value = 0;
    const char* first = utf8.data();
    const char* last = first + utf8.size();
    const auto [ptr, ec] = std::from_chars(first, last, value);
    if (utf8.empty() || ec != std::errc{} || ptr != last) {
        throw Error("NumberFormatException", std::string(what) + " is not a decimal integer");
    }
    return value;
}

std::optional<int> intAttribute(const ShowMapImporter::Document& doc,
                                std::optional<std::size_t> element, QStringView name,
                                std::string_view list) {
    // An absent attribute gives none. One present but not an integer throws, naming the attribute
    // and the list.
    const std::optional<QString> text = attribute(doc, element, name);
    if (!text) {
        return std::nullopt;
    }
    return parseInt(*text, "Attribute \"" + name.toString().toStdString() + "\" in \"" +
                               std::string(list) + "\"");
}

std::optional<bool> yesNo(const std::optional<QString>& text) {
    // Exact lowercase match only; "Yes" or an absent attribute gives none.
    if (text == QStringLiteral("yes")) {
        return true;
    }
    if (text == QStringLiteral("no")) {
        return false;
    }
    return std::nullopt;
}

// A name, refused when it is longer than any real show has.
std::string checkedName(const QString& name, std::string_view list) {
    // Characters are counted as code points by leaving low surrogates out. A name of 256 emoji is
    // 512 UTF-16 units and still passes.
    const auto lowSurrogates =
        std::count_if(name.begin(), name.end(), [](QChar c) { return c.isLowSurrogate(); });
    const auto characters = static_cast<std::size_t>(name.size() - lowSurrogates);
    if (characters > ShowMapImporter::maxNameLength) {
        throw Error("ShowMapLimitException",
                    "A name in \"" + std::string(list) + "\" has " + std::to_string(characters) +
                        " characters, more than " + std::to_string(ShowMapImporter::maxNameLength));
    }
    return name.toStdString();
}

const std::vector<std::size_t>& entriesOf(const ShowMapImporter::Document& doc,
                                          std::optional<std::size_t> list) {
    // A missing list element yields no entries, so its reader returns an empty list rather than
    // none.
    static const std::vector<std::size_t> none;
    return list ? doc.nodes[*list].children : none;
}

}  // namespace

std::optional<ShowMap> ShowMapImporter::import(const Bytes& bytes) {
    try {
        // Encoding and XML errors throw and end up in the catch below.
        const Document doc = parseXml(decodeUtf8Strict(bytes));
        const std::optional<std::size_t> root = findRoot(doc);
        // A file without "root" gives none without a log entry.
        if (!root) {
            return std::nullopt;
        }
        // The other header elements are informational only.
        if (const auto channelCount = firstChildElement(doc, root, u"channelCount")) {
            // The value is discarded, but a channelCount that is not an integer still fails the
            // whole import.
            parseInt(textContent(doc, *channelCount), "\"channelCount\"");
        }

        // All three lists are read before any is checked, so a number error in any of them aborts
        // the import first. Zones are then checked before pages, and pages before scenes.
        const auto scenes = readScenes(doc, firstChildElement(doc, root, u"Scenes"));
        const auto pages = readPages(doc, firstChildElement(doc, root, u"Pages"));
        const auto zones = readZones(doc, firstChildElement(doc, root, u"Zones"));
        if (!zones) {
            throw importError();
        }
        std::vector<Zone> result = buildZones(*zones);
        if (!pages) {
            throw importError();
        }
        attachPages(result, *pages);
        if (!scenes) {
            throw importError();
        }
        attachScenes(result, *pages, *scenes);
        // Checked after attachment, so the count covers the scenes a zone gathered from all its
        // pages.
        for (const Zone& zone : result) {
            if (zone.scenes.size() > maxScenesPerZone) {
                throw Error("ShowMapLimitException",
                            "A zone has " + std::to_string(zone.scenes.size()) +
                                " scenes, more than " + std::to_string(maxScenesPerZone));
            }
        }
        return ShowMap{std::move(result)};
    } catch (const std::exception& error) {
        logError(kTag, errorText(error));
        return std::nullopt;
    }
}

std::optional<std::size_t> ShowMapImporter::findRoot(const Document& doc) {
    // Only a top-level element named "root" counts.
    return firstChildElement(doc, 0, u"root");
}

std::optional<std::vector<ShowMapZone>> ShowMapImporter::readZones(
    const Document& doc, std::optional<std::size_t> list) {
    std::vector<ShowMapZone> records;
    // An entry without "index" continues the numbering of the one before.
    std::optional<int> index;
    for (const std::size_t entry : entriesOf(doc, list)) {
        if (const auto value = intAttribute(doc, entry, u"index", "Zones")) {
            // An entry without "index" reuses the previous value. For example, 5, none, 9 gives 5,
            // 5, 9. The first entry must carry one.
            index = value;
        }
        const auto name = attribute(doc, firstChildElement(doc, entry, u"Zone"), u"name");
        if (!index || !name) {
            return std::nullopt;
        }
        records.push_back(ShowMapZone{*index, checkedName(*name, "Zones")});
    }
    // The stable sort keeps document order among equal indexes. The sorted order defines the zone
    // positions that pages and scenes refer to.
    std::stable_sort(records.begin(), records.end(),
                     [](const ShowMapZone& a, const ShowMapZone& b) { return a.index < b.index; });
    return records;
}

std::optional<std::vector<ShowMapPage>> ShowMapImporter::readPages(
    const Document& doc, std::optional<std::size_t> list) {
    std::vector<ShowMapPage> records;
    for (const std::size_t entry : entriesOf(doc, list)) {
        // The index must be an integer but is not kept. Pages stay in document order, the order
        // affectedPage counts in.
        if (!intAttribute(doc, entry, u"index", "Pages")) {
            return std::nullopt;
        }
        const auto page = firstChildElement(doc, entry, u"Page");
        const auto name = attribute(doc, page, u"name");
        if (!name) {
            return std::nullopt;
        }
        const auto affectedZone = intAttribute(doc, page, u"affectedZone", "Pages");
        if (!affectedZone) {
            return std::nullopt;
        }
        // Both flags must read exactly "yes" or "no", or the whole list is refused.
        const auto userActionAllowed = yesNo(attribute(doc, page, u"userActionAllowed"));
        if (!userActionAllowed) {
            return std::nullopt;
        }
        const auto synchronisation = firstChildElement(doc, page, u"Synchronisation");
        // A missing Synchronisation element gives none through the pass-through, refusing the
        // list.
        const auto enabled = yesNo(attribute(doc, synchronisation, u"enabled"));
        if (!enabled) {
            return std::nullopt;
        }
        records.push_back(
            ShowMapPage{checkedName(*name, "Pages"), *enabled, *userActionAllowed, *affectedZone});
    }
    return records;
}

std::optional<std::vector<ShowMapScene>> ShowMapImporter::readScenes(
    const Document& doc, std::optional<std::size_t> list) {
    std::vector<ShowMapScene> records;
    for (const std::size_t entry : entriesOf(doc, list)) {
        const auto index = intAttribute(doc, entry, u"index", "Scenes");
        if (!index) {
            return std::nullopt;
        }
        const auto scene = firstChildElement(doc, entry, u"Scene");
        const auto name = attribute(doc, scene, u"name");
        if (!name) {
            return std::nullopt;
        }
        const auto affectedPage = intAttribute(doc, scene, u"affectedPage", "Scenes");
        const auto affectedZone = intAttribute(doc, scene, u"affectedZone", "Scenes");
        const auto pictureText = attribute(doc, scene, u"hasPicture");
        // An absent hasPicture means false; any other text than "yes" or "no" refuses the list.
        // The affected page and zone may be absent.
        const auto hasPicture = pictureText ? yesNo(pictureText) : std::optional<bool>(false);
        if (!hasPicture) {
            return std::nullopt;
        }
        records.push_back(ShowMapScene{*index, checkedName(*name, "Scenes"), *hasPicture,
                                       affectedPage, affectedZone});
    }
    // Sorting by index makes each page's scenes land in index order.
    std::stable_sort(
        records.begin(), records.end(),
        [](const ShowMapScene& a, const ShowMapScene& b) { return a.index < b.index; });
    return records;
}

std::vector<Zone> ShowMapImporter::buildZones(const std::vector<ShowMapZone>& zones) {
    std::vector<Zone> result;
    result.reserve(zones.size());
    for (const ShowMapZone& zone : zones) {
        // A zone's index is dropped here, so its position in this list is all that identifies it
        // afterwards.
        result.emplace_back(zone.name);
    }
    return result;
}

namespace {

bool isPosition(int position, std::size_t count) {
    // Negative positions and positions at or past count are refused.
    return position >= 0 && static_cast<std::size_t>(position) < count;
}

}  // namespace

void ShowMapImporter::attachPages(std::vector<Zone>& zones, const std::vector<ShowMapPage>& pages) {
    // Pages in document order give each zone its pages in document order.
    for (const ShowMapPage& page : pages) {
        // A page naming no existing zone is dropped without an error.
        if (isPosition(page.affectedZone, zones.size())) {
            zones[static_cast<std::size_t>(page.affectedZone)].pages.push_back(ZonePage{page.name});
        }
    }
}

void ShowMapImporter::attachScenes(std::vector<Zone>& zones, const std::vector<ShowMapPage>& pages,
                                   const std::vector<ShowMapScene>& scenes) {
    // Unlike pages, a scene aimed at a missing zone throws and fails the whole import.
    auto zoneAt = [&zones](int position) -> Zone& {
        if (!isPosition(position, zones.size())) {
            throw Error("ZonePositionException", "Zone position " + std::to_string(position) +
                                                     " is outside the zone list of " +
                                                     std::to_string(zones.size()) + " zones");
        }
        return zones[static_cast<std::size_t>(position)];
    };

    // With no pages, scenes go straight to their own affectedZone and affectedPage is ignored. A
    // scene without a zone is dropped.
    if (pages.empty()) {
        for (const ShowMapScene& scene : scenes) {
            if (scene.affectedZone) {
                zoneAt(*scene.affectedZone)
                    .scenes.push_back(
                        ZoneScene{scene.name, scene.index, *scene.affectedZone, std::nullopt});
            }
        }
        return;
    }
    // Grouping by page first keeps this linear in a large file, with the
    // same order as walking every scene for every page.
    std::vector<std::vector<const ShowMapScene*>> byPage(pages.size());
    for (const ShowMapScene& scene : scenes) {
        // A scene without a page, or with a page out of range, is dropped. Otherwise its zone
        // comes from that page, not from its own affectedZone.
        if (scene.affectedPage && isPosition(*scene.affectedPage, pages.size())) {
            byPage[static_cast<std::size_t>(*scene.affectedPage)].push_back(&scene);
        }
    }
    // Example: page 0 points to zone 1 and page 1 to zone 0. A scene of index 3 on page 1 and one
    // of index 7 on page 0 put 7 in zone 1 and 3 in zone 0. A page whose zone is missing throws
    // only if it has scenes.
    for (std::size_t p = 0; p < pages.size(); ++p) {
        const int zone = pages[p].affectedZone;
        for (const ShowMapScene* scene : byPage[p]) {
            zoneAt(zone).scenes.push_back(ZoneScene{scene->name, scene->index, zone, std::nullopt});
        }
    }
}

}  // namespace qr
