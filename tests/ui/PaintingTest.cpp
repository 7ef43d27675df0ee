#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTransform>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "ui/kit/BandedFill.hpp"
#include "ui/kit/Picture.hpp"
#include "ui/support/UiTest.hpp"

namespace qr {
namespace {

// A canvas of `size` device pixels at a device pixel ratio, painted once.
QImage painted(QSize size, qreal ratio, const std::function<void(QPainter&)>& paint) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(0xFF102030);
    QPainter painter(&image);
    paint(painter);
    return image;
}

QLinearGradient pageGradient(const QRect& area) {
    QLinearGradient gradient(area.topLeft(), area.bottomLeft());
    gradient.setColorAt(0.0, QColor(0xFF1A161C));
    gradient.setColorAt(1.0, QColor(0xFF3A2E3C));
    return gradient;
}

// The banded fill gives the pixels of one fill of the toolkit's, for a
// gradient and a translucent colour, at ratios 1 and 2, offset, and under a
// transform whose rows are not whole (where it makes one fill).
TEST(BandedFillTest, PaintsThePixelsOfOneFill) {
    struct Case {
        const char* name;
        QSize canvas;
        qreal ratio;
        QRect area;
        bool gradient;
        QTransform transform;
    };
    const Case cases[] = {
        {"page background", {1024, 600}, 1, {0, 0, 1024, 600}, true, {}},
        {"page background at ratio 2", {2048, 1200}, 2, {0, 0, 1024, 600}, true, {}},
        {"rail below its top, odd height", {300, 601}, 1, {0, 70, 272, 531}, true, {}},
        {"translucent border", {300, 600}, 1, {270, 70, 2, 530}, false, {}},
        {"translucent border at ratio 2", {600, 1200}, 2, {270, 70, 2, 530}, false, {}},
        {"translated by whole pixels", {400, 500}, 1, {0, 0, 300, 400}, true,
         QTransform::fromTranslate(13, 27)},
        {"scaled by a fraction", {400, 600}, 1, {0, 0, 300, 400}, true,
         QTransform::fromScale(1.25, 1.25)},
    };
    for (const Case& c : cases) {
        const QBrush brush = c.gradient ? QBrush(pageGradient(c.area)) : QBrush(QColor(0x4D7A6188));
        const QImage once = painted(c.canvas, c.ratio, [&](QPainter& painter) {
            painter.setTransform(c.transform, true);
            painter.fillRect(c.area, brush);
        });
        const QImage banded = painted(c.canvas, c.ratio, [&](QPainter& painter) {
            painter.setTransform(c.transform, true);
            fillInBands(painter, c.area, brush);
        });
        EXPECT_EQ(banded, once) << c.name;
    }
}

// The libraries of image format plugins this process has mapped.
std::string imagePluginsMapped() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) {
        return "(no maps)";
    }
    std::string found;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const std::string path(line.constData() + line.lastIndexOf(' ') + 1);
        if (line.contains("/imageformats/") && found.find(path) == std::string::npos) {
            found += path + ' ';
        }
    }
    return found;
}

// The program's pictures come in without any image format plugin: a picture
// read with its format left open would load all of them. Checked in a fresh
// process of this suite, since other tests here save grabs, which may load
// the plugins.
TEST(PictureTest, ReadsThePicturesWithoutImagePlugins) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const QImage home = readPicture(QStringLiteral(":/assets/images/ic_home.png"));
            const QImage missing =
                readPicture(QStringLiteral(":/assets/images/no_such_picture.png"));
            const std::string plugins = imagePluginsMapped();
            std::fprintf(stderr, "home %dx%d, missing null %d, plugins mapped: [%s]\n",
                         home.width(), home.height(), missing.isNull() ? 1 : 0, plugins.c_str());
            // Straight out, past the leak check at exit: what the child leaves
            // behind is the toolkit's font caches, not this test's question.
            std::fflush(stderr);
            std::_Exit(!home.isNull() && missing.isNull() && plugins.empty() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace qr
