#include "ui/kit/PlainText.hpp"

namespace qr {

PlainTextLabel::PlainTextLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::NoTextInteraction);
    setOpenExternalLinks(false);
}

PlainTextLabel::PlainTextLabel(const QString& text, QWidget* parent) : PlainTextLabel(parent) {
    setText(text);
}

void PlainTextLabel::setText(const QString& text) {
    setTextFormat(Qt::PlainText);
    QLabel::setText(text);
}

}  // namespace qr
