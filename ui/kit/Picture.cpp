#include "ui/kit/Picture.hpp"

#include <QImageReader>

namespace qr {

QImage readPicture(const QString& path) {
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

}  // namespace qr
