#include "ui/theme/Fonts.hpp"

#include "device/log/Log.hpp"

#include <QByteArray>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QResource>
#include <QString>
#include <QtMath>

#include <array>

namespace qr::theme {

namespace {

constexpr std::array<QLatin1String, 6> fontPaths{
    QLatin1String(":/fonts/Poppins-300Light.ttf"),
    QLatin1String(":/fonts/Poppins-400Regular.ttf"),
    QLatin1String(":/fonts/Poppins-500Medium.ttf"),
    QLatin1String(":/fonts/Poppins-600SemiBold.ttf"),
    QLatin1String(":/fonts/Poppins-700Bold.ttf"),
    iconFontPath,
};

// The font database ids of the registered fonts, -1 where none. A font counts
// as loaded while its id still names families in the database, rather than by
// a flag that would outlive a database reset.
std::array<int, fontPaths.size()>& fontIds() {
    static std::array<int, fontPaths.size()> ids = [] {
        std::array<int, fontPaths.size()> all{};
        all.fill(-1);
        return all;
    }();
    return ids;
}

// The font's bytes where the resource keeps them. The fonts are stored
// uncompressed, so this is a view of the program's own image and the font
// database shares it: registered by path, a resource font would be read into
// a copy for the database and again for every face opened from it.
QByteArray resourceBytes(const QString& path) {
    const QResource resource(path);
    if (!resource.isValid()) {
        return {};
    }
    if (resource.compressionAlgorithm() != QResource::NoCompression) {
        return resource.uncompressedData();
    }
    return QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()),
                                   static_cast<qsizetype>(resource.size()));
}

int wholePixels(qreal pixelSize) {
    return qMax(1, qRound(pixelSize));
}

}  // namespace

bool loadAppFonts() {
    Q_ASSERT(QGuiApplication::instance() != nullptr);
    bool allLoaded = true;
    auto& ids = fontIds();
    for (std::size_t i = 0; i < fontPaths.size(); ++i) {
        if (ids[i] != -1 && !QFontDatabase::applicationFontFamilies(ids[i]).isEmpty()) {
            continue;
        }
        const QString path(fontPaths[i]);
        const QByteArray bytes = resourceBytes(path);
        ids[i] = bytes.isEmpty() ? -1 : QFontDatabase::addApplicationFontFromData(bytes);
        if (ids[i] == -1) {
            logError("Fonts", "Could not load the font " + path.toStdString());
            allLoaded = false;
        }
    }
    return allLoaded;
}

QFont appFont(qreal pixelSize, int weight) {
    QFont font{QString(appFontFamily)};
    font.setPixelSize(wholePixels(pixelSize));
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

QFont iconFont(qreal pixelSize) {
    QFont font{QString(iconFontFamily)};
    font.setPixelSize(wholePixels(pixelSize));
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}

bool applyAppFont() {
    const bool loaded = loadAppFonts();
    QGuiApplication::setFont(appFont(14));
    return loaded;
}

}  // namespace qr::theme
