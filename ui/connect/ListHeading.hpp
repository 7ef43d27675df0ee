#pragma once

#include <QColor>
#include <QString>
#include <QtGlobal>

class QWidget;

namespace qr {

class ElidedText;

// A heading of the connect page's list on one line, cut with "…" when too
// long: the white section headings and the accent site names. Names from
// devices and the cloud only ever reach it as plain text.
ElidedText* makeListHeading(const QString& text, qreal pixels, int weight, QRgb colour,
                            QWidget* parent);

}  // namespace qr
