#pragma once

#include <QLabel>
#include <QString>

namespace qr {

// The one label of the screens. Names and texts from devices, the cloud and
// popups are shown as they are: never read as markup, never as links.
class PlainTextLabel : public QLabel {
    Q_OBJECT

public:
    explicit PlainTextLabel(QWidget* parent = nullptr);
    explicit PlainTextLabel(const QString& text, QWidget* parent = nullptr);

    // QLabel would switch to markup again on some calls; keep it plain.
    void setText(const QString& text);
};

}  // namespace qr
