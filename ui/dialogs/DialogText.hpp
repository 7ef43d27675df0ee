#pragma once

#include <QString>
#include <QtGlobal>

class QWidget;

namespace qr {

class ElidedText;

// A dialog's title (white, 22 px, medium) or text (white, 14 px, medium),
// wrapped onto as many lines as it needs and always plain.
ElidedText* makeDialogText(const QString& text, qreal pixels, QWidget* parent);

}  // namespace qr
