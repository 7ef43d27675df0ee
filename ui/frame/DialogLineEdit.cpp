#include "ui/frame/DialogLineEdit.hpp"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleHints>
#include <QTimer>

#include "ui/theme/Theme.hpp"

namespace qr {

namespace {

// QLineEdit asks its style for its cursor and its mask: no cursor of its own
// (the editor draws one in the cursor colour), "•" as the mask, and no
// moment in which the last typed character shows in clear.
class EditorStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        if (metric == PM_TextCursorWidth) {
            return 0;
        }
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_LineEdit_PasswordCharacter) {
            return DialogLineEdit::obscuringCharacter;
        }
        if (hint == SH_LineEdit_PasswordMaskDelay) {
            return 0;
        }
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// One for the program, owned by the application object: a widget does not own
// the style it is given, and every editor outlives none of the application.
QStyle& editorStyle() {
    static QPointer<EditorStyle> style;
    if (!style) {
        style = new EditorStyle;
        style->setParent(qApp);
    }
    return *style;
}

// QLineEdit's cursor rectangle reaches this far to the left of the cursor
// line itself.
constexpr qreal cursorRectLead = 5;

}  // namespace

DialogLineEdit::DialogLineEdit(QWidget* parent) : QLineEdit(parent), blink_(new QTimer(this)) {
    setStyle(&editorStyle());
    setFrame(false);
    setDragEnabled(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    connect(blink_, &QTimer::timeout, this, [this] {
        caretOn_ = !caretOn_;
        update();
    });
    connect(this, &QLineEdit::cursorPositionChanged, this, [this] { restartBlink(); });
    connect(this, &QLineEdit::textChanged, this, [this] { restartBlink(); });
}

DialogLineEdit::~DialogLineEdit() {
    // Nothing of a password stays behind in the editor's buffers longer than
    // the editor.
    QLineEdit::clear();
}

void DialogLineEdit::setObscured(bool obscured) {
    obscured_ = obscured;
    setEchoMode(obscured ? QLineEdit::Password : QLineEdit::Normal);
    update();
}

QRectF DialogLineEdit::shownCursor() const {
    if (!hasFocus() || !isEnabled() || isReadOnly() || !caretOn_) {
        return {};
    }
    const QRect around = cursorRect();
    return QRectF(around.left() + cursorRectLead, around.top(), cursorWidth, around.height());
}

QVariant DialogLineEdit::inputMethodQuery(Qt::InputMethodQuery query) const {
    if (obscured_) {
        switch (query) {
            case Qt::ImSurroundingText:
            case Qt::ImCurrentSelection:
            case Qt::ImTextBeforeCursor:
            case Qt::ImTextAfterCursor:
                return QString();
            case Qt::ImHints:
                return QVariant(static_cast<int>(inputMethodHints() | sensitiveHints));
            default:
                break;
        }
    }
    return QLineEdit::inputMethodQuery(query);
}

bool DialogLineEdit::blocksTextLeaving(QKeyEvent* event) const {
    return obscured_ && (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::Cut));
}

void DialogLineEdit::keyPressEvent(QKeyEvent* event) {
    if (blocksTextLeaving(event)) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

bool DialogLineEdit::event(QEvent* event) {
    // The line edit claims copy and cut ahead of any shortcut; here they do
    // nothing at all, which the key press above completes.
    if (event->type() == QEvent::ShortcutOverride &&
        blocksTextLeaving(static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QLineEdit::event(event);
}

void DialogLineEdit::paintEvent(QPaintEvent* event) {
    QLineEdit::paintEvent(event);
    const QRectF cursor = shownCursor();
    if (cursor.isEmpty()) {
        return;
    }
    QPainter painter(this);
    painter.fillRect(cursor, theme::color(theme::dialogFieldCursor));
}

void DialogLineEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    restartBlink();
}

void DialogLineEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    blink_->stop();
    update();
}

void DialogLineEdit::changeEvent(QEvent* event) {
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        restartBlink();
    }
}

void DialogLineEdit::restartBlink() {
    caretOn_ = true;
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (hasFocus() && isEnabled() && flash > 0) {
        blink_->start(flash / 2);
    } else {
        blink_->stop();
    }
    update();
}

}  // namespace qr
