#include "ui/theme/Fonts.hpp"
#include "ui/theme/Icons.hpp"

#include <gtest/gtest.h>

#include <QFile>
#include <QGlyphRun>
#include <QRawFont>
#include <QString>
#include <QTextLayout>

#include <set>

namespace qr::theme {
namespace {

struct IconCase {
    Icon icon;
    char32_t codePoint;
    const char* ligature;  // the glyph's name in the font, which it also draws as a ligature
};

// Every icon the screens draw, at its code point in the embedded font.
const IconCase iconCases[] = {
    {Icon::add, 0xE145, "add"},
    {Icon::arrowBack, 0xE5C4, "arrow_back"},
    {Icon::cloudQueue, 0xE2C2, "cloud_queue"},
    {Icon::wifiOff, 0xE648, "wifi_off"},
    {Icon::insertLink, 0xE250, "insert_link"},
    {Icon::delete_, 0xE872, "delete"},
    {Icon::favoriteBorder, 0xE87E, "favorite_border"},
    {Icon::lock, 0xE897, "lock"},
};

// The glyphs the font shapes a text into: the icon font turns a glyph's name
// into that one glyph, which tells the name of a code point without our table.
QList<quint32> shapedGlyphs(const QString& text) {
    QTextLayout layout(text, iconFont(24));
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QList<quint32> glyphs;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        glyphs += run.glyphIndexes();
    }
    return glyphs;
}

class IconsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(loadAppFonts()); }
};

TEST_F(IconsTest, TheTableCoversEveryIconOnce) {
    std::set<Icon> listed;
    for (const auto& c : iconCases) {
        listed.insert(c.icon);
    }
    EXPECT_EQ(listed.size(), std::size(iconCases));
    EXPECT_EQ(std::set<Icon>(allIcons.begin(), allIcons.end()), listed);
}

TEST_F(IconsTest, EveryIconHasItsGlyphInTheLoadedFont) {
    const QRawFont raw = QRawFont::fromFont(iconFont(24));
    ASSERT_TRUE(raw.isValid());
    ASSERT_EQ(raw.familyName(), QStringLiteral("Material Icons"));
    // The machine may have the same font installed; the embedded copy must
    // hold the glyphs by itself.
    QFile embedded{QString(iconFontPath)};
    ASSERT_TRUE(embedded.open(QIODevice::ReadOnly));
    const QRawFont embeddedRaw(embedded.readAll(), 24);
    ASSERT_TRUE(embeddedRaw.isValid());
    ASSERT_EQ(embeddedRaw.familyName(), QStringLiteral("Material Icons"));

    for (const auto& c : iconCases) {
        EXPECT_EQ(codePoint(c.icon), c.codePoint) << c.ligature;
        const QString text = iconText(c.icon);
        EXPECT_EQ(text.toUcs4(), QList<uint>{uint{c.codePoint}}) << c.ligature;
        for (const QRawFont* font : {&raw, &embeddedRaw}) {
            EXPECT_TRUE(font->supportsCharacter(uint{c.codePoint})) << c.ligature;
            const QList<quint32> glyphs = font->glyphIndexesForString(text);
            ASSERT_EQ(glyphs.size(), 1) << c.ligature;
            EXPECT_NE(glyphs.front(), 0u) << c.ligature;
        }
        EXPECT_EQ(shapedGlyphs(QString::fromLatin1(c.ligature)), raw.glyphIndexesForString(text))
            << c.ligature;
    }
}

}  // namespace
}  // namespace qr::theme
