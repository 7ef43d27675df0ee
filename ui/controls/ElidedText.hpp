#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

#include <vector>

namespace qr {

// Text with a line limit: words wrap onto new lines, and when the text needs
// more lines than allowed the last one ends in "…", cut wherever the width
// runs out (QLabel can only wrap or cut, not both). The text is always plain:
// names from devices and the cloud are shown exactly as typed.
class ElidedText : public QWidget {
    Q_OBJECT

public:
    explicit ElidedText(QWidget* parent = nullptr);
    explicit ElidedText(const QString& text, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return text_; }
    // 0: as many lines as the text needs.
    void setMaxLines(int lines);
    int maxLines() const { return maxLines_; }
    // Off: only line breaks in the text start new lines; a line wider than
    // the box is cut with "…".
    void setWordWrap(bool wrap);
    bool wordWrap() const { return wordWrap_; }
    void setTextColour(const QColor& colour);
    QColor textColour() const { return colour_; }
    // Horizontal alignment of each line, vertical alignment of the block.
    void setAlignment(Qt::Alignment alignment);
    Qt::Alignment alignment() const { return alignment_; }
    // The font comes from QWidget::setFont.

    // The lines as shown at the widget's present width (the last one with
    // its "…" when cut), and whether anything was left out.
    QStringList shownLines() const;
    bool isElided() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Line {
        QString text;
        qreal height;
    };
    struct Layout {
        std::vector<Line> lines;
        bool elided = false;
        qreal height = 0;
    };
    Layout layoutFor(qreal width) const;
    void changed();

    QString text_;
    int maxLines_ = 0;
    bool wordWrap_ = true;
    QColor colour_;
    Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignTop;
};

}  // namespace qr
