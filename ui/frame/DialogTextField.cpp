#include "ui/frame/DialogTextField.hpp"

#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleHints>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "ui/theme/Fonts.hpp"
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
            return DialogTextField::obscuringCharacter;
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

Qt::InputMethodHints hintsFor(DialogKeyboard keyboard) {
    switch (keyboard) {
        case DialogKeyboard::text:
            return Qt::ImhNone;
        case DialogKeyboard::signedDecimal:
            return Qt::ImhFormattedNumbersOnly;
        case DialogKeyboard::digits:
            return Qt::ImhDigitsOnly;
        case DialogKeyboard::visiblePassword:
            return Qt::ImhPreferLatin | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase;
    }
    return Qt::ImhNone;
}

constexpr Qt::InputMethodHints sensitiveHints =
    Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase;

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

DialogTextField::DialogTextField(Options options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), editor_(new DialogLineEdit(this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    editor_->setFont(theme::appFont(options_.textPixels, 600));
    editor_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    editor_->setAutoFillBackground(false);
    editor_->setObscured(options_.obscured);
    // After the echo mode, which sets hints of its own.
    Qt::InputMethodHints hints = hintsFor(options_.keyboard);
    if (options_.obscured) {
        hints |= sensitiveHints;
    }
    editor_->setInputMethodHints(hints);
    if (options_.hint) {
        editor_->setPlaceholderText(*options_.hint);
    }
    connect(editor_, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (options_.onChanged) {
            // The callback may rebuild the dialog around this field.
            auto changed = options_.onChanged;
            changed(text);
        }
    });
    setFocusProxy(editor_);
    setEnabled(options_.enabled);
    applyColours();
    placeEditor();
}

void DialogTextField::setText(const QString& text) {
    editor_->setText(text);
    editor_->deselect();
    editor_->setCursorPosition(static_cast<int>(text.size()));
}

QSize DialogTextField::sizeHint() const {
    return QSize(static_cast<int>(labelWidth()) + 2 * horizontalPadding + labelGap + 120,
                 fieldHeight);
}

QSize DialogTextField::minimumSizeHint() const {
    return QSize(static_cast<int>(labelWidth()) + 2 * horizontalPadding + labelGap + 40,
                 fieldHeight);
}

qreal DialogTextField::labelWidth() const {
    return QFontMetricsF(theme::appFont(14, 600)).horizontalAdvance(options_.label);
}

void DialogTextField::applyColours() {
    QPalette palette = editor_->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool on = group != QPalette::Disabled;
        palette.setColor(group, QPalette::Base, theme::color(theme::transparent));
        palette.setColor(group, QPalette::Window, theme::color(theme::transparent));
        palette.setColor(group, QPalette::Text,
                         theme::color(on ? theme::white : theme::dialogFieldDisabledText));
        palette.setColor(group, QPalette::PlaceholderText,
                         theme::color(on ? theme::muted : theme::dialogFieldDisabledText));
    }
    editor_->setPalette(palette);
    update();
}

void DialogTextField::placeEditor() {
    const int start = horizontalPadding + static_cast<int>(std::ceil(labelWidth())) + labelGap;
    const QRect box(start, 0, std::max(0, width() - start - horizontalPadding), height());
    editor_->setGeometry(QStyle::visualRect(layoutDirection(), rect(), box));
}

void DialogTextField::resizeEvent(QResizeEvent*) {
    placeEditor();
}

void DialogTextField::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) {
        update();
    } else if (event->type() == QEvent::LayoutDirectionChange) {
        placeEditor();
    }
    QWidget::changeEvent(event);
}

void DialogTextField::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool enabled = isEnabled();
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.fillPath(box, theme::color(enabled ? theme::card : theme::dialogFieldDisabledFill));

    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(theme::appFont(14, 600));
    painter.setPen(theme::color(enabled ? theme::muted : theme::dialogFieldDisabledText));
    const QRect labelBox(horizontalPadding, 0, static_cast<int>(std::ceil(labelWidth())) + 1,
                         height());
    painter.drawText(QStyle::visualRect(layoutDirection(), rect(), labelBox),
                     Qt::AlignVCenter | Qt::AlignLeft | Qt::AlignAbsolute, options_.label);
}

}  // namespace qr
