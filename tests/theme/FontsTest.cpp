#include "ui/theme/Fonts.hpp"

#include <gtest/gtest.h>

#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QRawFont>
#include <QString>

namespace qr::theme {
namespace {

class FontsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(loadAppFonts()); }
};

TEST_F(FontsTest, LoadingAgainRegistersNothingNewAndSucceeds) {
    const QStringList before = QFontDatabase::families();
    EXPECT_TRUE(loadAppFonts());
    EXPECT_EQ(QFontDatabase::families(), before);
    EXPECT_TRUE(before.contains(QStringLiteral("Poppins")));
    EXPECT_TRUE(before.contains(QStringLiteral("Material Icons")));
}

struct WeightCase {
    int weight;
    const char* styleName;
};

TEST_F(FontsTest, AppFontResolvesToPoppinsAtEachWeight) {
    const WeightCase cases[] = {
        {300, "Light"}, {400, "Regular"}, {500, "Medium"}, {600, "SemiBold"}, {700, "Bold"},
    };
    for (const auto& c : cases) {
        const QFont font = appFont(16, c.weight);
        const QFontInfo info(font);
        EXPECT_EQ(info.family(), QStringLiteral("Poppins")) << c.weight;
        EXPECT_EQ(info.styleName(), QString::fromLatin1(c.styleName)) << c.weight;
        EXPECT_EQ(info.pixelSize(), 16) << c.weight;
        EXPECT_FALSE(info.italic()) << c.weight;

        const QRawFont raw = QRawFont::fromFont(font);
        ASSERT_TRUE(raw.isValid()) << c.weight;
        EXPECT_EQ(raw.familyName(), QStringLiteral("Poppins")) << c.weight;
        EXPECT_EQ(raw.styleName(), QString::fromLatin1(c.styleName)) << c.weight;
        EXPECT_EQ(raw.weight(), c.weight) << c.weight;
    }
}

struct SizeCase {
    qreal logical;
    int pixels;
};

TEST_F(FontsTest, FractionalSizesRoundToTheNearestWholePixel) {
    const SizeCase cases[] = {
        {14.0, 14}, {14.4, 14}, {14.5, 15}, {13.86, 14}, {0.3, 1}, {0.0, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(appFont(c.logical).pixelSize(), c.pixels) << c.logical;
        EXPECT_EQ(iconFont(c.logical).pixelSize(), c.pixels) << c.logical;
    }
    EXPECT_EQ(QFontInfo(appFont(14.5, 600)).pixelSize(), 15);
}

TEST_F(FontsTest, IconFontResolvesToTheMaterialIcons) {
    const QFont font = iconFont(24);
    const QFontInfo info(font);
    EXPECT_EQ(info.family(), QStringLiteral("Material Icons"));
    EXPECT_EQ(info.pixelSize(), 24);
    EXPECT_EQ(QRawFont::fromFont(font).familyName(), QStringLiteral("Material Icons"));
}

TEST_F(FontsTest, ApplyingMakesPoppinsTheDefaultFont) {
    const QFont before = QGuiApplication::font();
    ASSERT_TRUE(applyAppFont());
    const QFontInfo info(QGuiApplication::font());
    EXPECT_EQ(info.family(), QStringLiteral("Poppins"));
    EXPECT_EQ(info.styleName(), QStringLiteral("Regular"));
    EXPECT_EQ(info.pixelSize(), 14);
    QGuiApplication::setFont(before);
}

TEST_F(FontsTest, TheFontLicenceShipsInTheResourceAndBesideTheProgram) {
    for (const QString& path :
         {QString(poppinsLicencePath), QStringLiteral(QR_LICENCE_DIR "/Poppins-OFL.txt")}) {
        QFile licence(path);
        ASSERT_TRUE(licence.open(QIODevice::ReadOnly)) << path.toStdString();
        const QByteArray text = licence.readAll();
        EXPECT_TRUE(text.contains("SIL OPEN FONT LICENSE Version 1.1")) << path.toStdString();
        EXPECT_TRUE(text.contains("The Poppins Project Authors")) << path.toStdString();
    }
    for (const QString& path : {QString(iconFontCopyrightPath),
                                QStringLiteral(QR_LICENCE_DIR "/MaterialIcons-copyright.txt")}) {
        QFile notice(path);
        ASSERT_TRUE(notice.open(QIODevice::ReadOnly)) << path.toStdString();
        EXPECT_TRUE(notice.readAll().contains("Apache-2.0")) << path.toStdString();
    }
}

}  // namespace
}  // namespace qr::theme
