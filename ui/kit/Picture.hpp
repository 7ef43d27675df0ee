#pragma once

#include <QImage>
#include <QString>

namespace qr {

// One of the program's pictures (":/assets/images/...", all of them PNG), or
// a null image when it cannot be read. Read as PNG and as nothing else: a
// reader left to work the format out asks every image format plugin
// installed, loading each with its libraries, before it takes its own PNG
// reader.
QImage readPicture(const QString& path);

}  // namespace qr
