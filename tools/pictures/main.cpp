// Draws the program's pictures into a folder at build time:
//   qr_picture_generator <folder> <file name>...
// The file names are the build's list of pictures (the outputs it expects);
// the generator refuses to write anything when its own list differs, so the
// two cannot drift apart silently.

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <set>

#include "Pictures.hpp"

namespace {

using qr::pictures::PictureRecipe;

QImage render(const PictureRecipe& recipe) {
    QImage canvas(recipe.pixelSize, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing);
        recipe.draw(painter, recipe.pixelSize);
    }
    if (!recipe.solidColour) {
        return canvas.convertToFormat(QImage::Format_ARGB32);
    }
    // Only the coverage is kept: converting back from premultiplied values
    // would leave the faint edge pixels a shade off the colour.
    QImage solid(recipe.pixelSize, QImage::Format_ARGB32);
    const QRgb colour = *recipe.solidColour;
    for (int y = 0; y < canvas.height(); ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(canvas.constScanLine(y));
        auto* to = reinterpret_cast<QRgb*>(solid.scanLine(y));
        for (int x = 0; x < canvas.width(); ++x) {
            to[x] = qRgba(qRed(colour), qGreen(colour), qBlue(colour), qAlpha(from[x]));
        }
    }
    return solid;
}

void printNames(const char* what, const std::set<QString>& names) {
    for (const QString& name : names) {
        std::fprintf(stderr, "  %s: %s\n", what, qPrintable(name));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder> <file name>...\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    std::set<QString> expected;
    for (int i = 2; i < argc; ++i) {
        expected.insert(QString::fromLocal8Bit(argv[i]));
    }

    std::vector<PictureRecipe> recipes = qr::pictures::iconPictures();
    for (PictureRecipe& recipe : qr::pictures::panelPictures()) {
        recipes.push_back(std::move(recipe));
    }
    std::set<QString> drawn;
    for (const PictureRecipe& recipe : recipes) {
        if (!drawn.insert(recipe.fileName).second) {
            std::fprintf(stderr, "picture %s is drawn twice\n", qPrintable(recipe.fileName));
            return 1;
        }
    }
    if (drawn != expected) {
        std::set<QString> missing;
        std::set<QString> unlisted;
        for (const QString& name : expected) {
            if (drawn.count(name) == 0) {
                missing.insert(name);
            }
        }
        for (const QString& name : drawn) {
            if (expected.count(name) == 0) {
                unlisted.insert(name);
            }
        }
        std::fprintf(stderr, "the build's picture list and the drawn pictures differ:\n");
        printNames("listed but not drawn", missing);
        printNames("drawn but not listed", unlisted);
        return 1;
    }

    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(folder));
        return 1;
    }
    for (const PictureRecipe& recipe : recipes) {
        const QString file = folder + QLatin1Char('/') + recipe.fileName;
        if (!render(recipe).save(file, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
