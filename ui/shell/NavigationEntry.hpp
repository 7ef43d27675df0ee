#pragma once

#include <QColor>
#include <QString>

#include "ui/controls/TapControl.hpp"

namespace qr {

class ElidedText;
class IconButton;

// One entry of the side rail or of its zone list: a picture with a line of
// text beside it, both in the entry's colour, the text cut with "…" when it
// is wider than its box. A rail entry without picture and text is an empty
// entry that keeps the rail at its length while a tab is not offered.
class NavigationEntry : public TapControl {
    Q_OBJECT

public:
    // Where the picture and the text sit; a text width of 0 runs the text to
    // the entry's right edge.
    struct Metrics {
        int height;
        int iconLeft;
        int textLeft;
        int textWidth;
    };
    static const Metrics rail;
    static const Metrics zone;

    explicit NavigationEntry(const Metrics& metrics, QWidget* parent = nullptr);

    // An empty path shows no picture.
    void setEntry(const QString& imagePath, const QString& text, const QColor& colour);
    QString text() const;
    const ElidedText& textView() const { return *text_; }
    QColor colour() const { return colour_; }
    bool isEmptyEntry() const { return imagePath_.isEmpty() && text().isEmpty(); }
    // Where the picture is drawn, in the entry's coordinates.
    QRect iconRect() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    Metrics metrics_;
    IconButton* icon_;
    ElidedText* text_;
    QString imagePath_;
    QColor colour_;
};

}  // namespace qr
