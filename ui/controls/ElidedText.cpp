#include "ui/controls/ElidedText.hpp"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

#include <cmath>

namespace qr {

namespace {

const QChar ellipsis(0x2026);

// Line breaks of any platform become the separators QTextLayout breaks at.
QString withLineSeparators(QString text) {
    text.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    text.replace(QLatin1Char('\r'), QChar::LineSeparator);
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    text.replace(QChar::ParagraphSeparator, QChar::LineSeparator);
    return text;
}

QString trimmedEnd(const QString& text) {
    qsizetype end = text.size();
    while (end > 0 && (text[end - 1].isSpace() || text[end - 1] == QChar::LineSeparator)) {
        --end;
    }
    return text.left(end);
}

// The text from `start` to the next line break: what the line starting there
// would hold if it had room for everything.
QString restOfHardLine(const QString& text, qsizetype start) {
    const qsizetype end = text.indexOf(QChar::LineSeparator, start);
    return text.mid(start, end < 0 ? -1 : end - start);
}

}  // namespace

ElidedText::ElidedText(QWidget* parent) : ElidedText(QString(), parent) {}

ElidedText::ElidedText(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ElidedText::setText(const QString& text) {
    if (text != text_) {
        text_ = text;
        changed();
    }
}

void ElidedText::setMaxLines(int lines) {
    maxLines_ = lines < 0 ? 0 : lines;
    changed();
}

void ElidedText::setWordWrap(bool wrap) {
    wordWrap_ = wrap;
    changed();
}

void ElidedText::setTextColour(const QColor& colour) {
    colour_ = colour;
    update();
}

void ElidedText::setAlignment(Qt::Alignment alignment) {
    alignment_ = alignment;
    update();
}

void ElidedText::changed() {
    updateGeometry();
    update();
}

ElidedText::Layout ElidedText::layoutFor(qreal width) const {
    const QString text = withLineSeparators(text_);
    const QFontMetricsF metrics(font());
    QTextLayout layout(text, font());
    QTextOption option;
    option.setWrapMode(wordWrap_ ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    layout.setTextOption(option);

    Layout result;
    qsizetype lastStart = 0;
    qsizetype end = 0;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(width);
        lastStart = line.textStart();
        end = lastStart + line.textLength();
        QString shown = trimmedEnd(text.mid(lastStart, line.textLength()));
        if (!wordWrap_ && metrics.horizontalAdvance(shown) > width) {
            shown = metrics.elidedText(shown, Qt::ElideRight, width);
            result.elided = true;
        }
        // Unrounded, so that n lines are n times the font's height.
        result.lines.push_back(Line{shown, line.ascent() + line.descent()});
        if (maxLines_ > 0 && static_cast<int>(result.lines.size()) == maxLines_) {
            break;
        }
    }
    layout.endLayout();

    if (end < text.size() && !result.lines.empty()) {
        // More text than lines: the last line takes all it can of the rest
        // and shows that it goes on.
        Line& last = result.lines.back();
        QString rest = trimmedEnd(restOfHardLine(text, lastStart));
        if (metrics.horizontalAdvance(rest) <= width) {
            rest += ellipsis;
        }
        last.text = metrics.elidedText(rest, Qt::ElideRight, width);
        result.elided = true;
    }
    for (const Line& line : result.lines) {
        result.height += line.height;
    }
    return result;
}

QStringList ElidedText::shownLines() const {
    QStringList lines;
    for (const Line& line : layoutFor(width()).lines) {
        lines.append(line.text);
    }
    return lines;
}

bool ElidedText::isElided() const {
    return layoutFor(width()).elided;
}

int ElidedText::heightForWidth(int width) const {
    const QMargins margins = contentsMargins();
    const qreal inner = width - margins.left() - margins.right();
    return static_cast<int>(std::ceil(layoutFor(inner).height)) + margins.top() + margins.bottom();
}

QSize ElidedText::sizeHint() const {
    const QFontMetricsF metrics(font());
    qreal widest = 0;
    for (const QString& line : withLineSeparators(text_).split(QChar::LineSeparator)) {
        widest = std::max(widest, metrics.horizontalAdvance(trimmedEnd(line)));
    }
    const QMargins margins = contentsMargins();
    const int width = static_cast<int>(std::ceil(widest)) + margins.left() + margins.right();
    return QSize(width, heightForWidth(width));
}

QSize ElidedText::minimumSizeHint() const {
    const QFontMetricsF metrics(font());
    const QMargins margins = contentsMargins();
    return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(ellipsis))) + margins.left() +
                     margins.right(),
                 static_cast<int>(std::ceil(metrics.height())) + margins.top() + margins.bottom());
}

void ElidedText::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LayoutDirectionChange) {
        changed();
    }
    QWidget::changeEvent(event);
}

void ElidedText::paintEvent(QPaintEvent*) {
    const QRect box = contentsRect();
    const Layout layout = layoutFor(box.width());
    qreal y = box.top();
    if (alignment_ & Qt::AlignBottom) {
        y = box.bottom() + 1 - layout.height;
    } else if (alignment_ & Qt::AlignVCenter) {
        y = box.top() + (box.height() - layout.height) / 2.0;
    }

    QPainter painter(this);
    painter.setPen(colour_.isValid() ? colour_ : palette().color(QPalette::WindowText));
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setAlignment(alignment_ & Qt::AlignHorizontal_Mask);
    option.setTextDirection(layoutDirection());
    for (const Line& line : layout.lines) {
        QTextLayout shown(line.text, font());
        shown.setTextOption(option);
        shown.beginLayout();
        QTextLine textLine = shown.createLine();
        if (textLine.isValid()) {
            textLine.setLineWidth(box.width());
        }
        shown.endLayout();
        shown.draw(&painter, QPointF(box.left(), y));
        y += line.height;
    }
}

}  // namespace qr
