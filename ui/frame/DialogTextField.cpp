/*
 * Builds a labelled input box: this widget paints the rounded fill and the label, and lays a
 * DialogLineEdit over the rest of its width to hold the text. The constructor sets the editor up
 * from Options: font, right alignment, masking, input-method hints and placeholder. It forwards
 * user edits to onChanged and makes the editor the focus proxy. placeEditor recomputes the
 * editor's box from the label width at construction, on resize and on a layout-direction change.
 * The size hints and the label painting use the same label measurement.
 */
#include "ui/frame/DialogTextField.hpp"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QStyle>

#include <algorithm>
#include <cmath>
#include <utility>

#include "ui/theme/Fonts.hpp"
#include "ui/theme/Theme.hpp"

namespace qr {

namespace {

// Maps the requested keyboard to input-method hints; the return after the switch is reached only
// for a value outside the enum.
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

}  // namespace

DialogTextField::DialogTextField(Options options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), editor_(new DialogLineEdit(this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    editor_->setFont(theme::appFont(options_.textPixels, 600));
    editor_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    editor_->setAutoFillBackground(false);
    editor_->setObscured(options_.obscured);
    // After the echo mode, which sets hints of its own.
    Qt::InputMethodHints hints = hintsFor(options_.keyboard);
    // An obscured field keeps its keyboard's hints and adds the sensitive ones, so an obscured
    // digits field still asks for ImhDigitsOnly.
    if (options_.obscured) {
        hints |= DialogLineEdit::sensitiveHints;
    }
    editor_->setInputMethodHints(hints);
    if (options_.hint) {
        editor_->setPlaceholderText(*options_.hint);
    }
    // textEdited, unlike textChanged, fires only for the user's own edits, which is what keeps
    // setText from reaching onChanged.
    connect(editor_, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (options_.onChanged) {
            // The callback may rebuild the dialog around this field.
            auto changed = options_.onChanged;
            changed(text);
        }
    });
    // Focusing the field, by tab or by setFocus, puts the keyboard focus in the editor.
    setFocusProxy(editor_);
    setEnabled(options_.enabled);
    applyColours();
    placeEditor();
}

void DialogTextField::setText(const QString& text) {
    editor_->setText(text);
    editor_->deselect();
    // QString::size counts UTF-16 units, the same units QLineEdit uses for cursor positions, so
    // this is the position after the last character.
    editor_->setCursorPosition(static_cast<int>(text.size()));
}

// Label, padding on both sides, the gap and 120 px for text; a 60 px label gives 60 + 24 + 8 + 120
// = 212 by 48.
QSize DialogTextField::sizeHint() const {
    return QSize(static_cast<int>(labelWidth()) + 2 * horizontalPadding + labelGap + 120,
                 fieldHeight);
}

QSize DialogTextField::minimumSizeHint() const {
    return QSize(static_cast<int>(labelWidth()) + 2 * horizontalPadding + labelGap + 40,
                 fieldHeight);
}

// Measured in the same 14 px, weight 600 font that paintEvent draws the label in, so the editor
// starts where the painted label ends.
qreal DialogTextField::labelWidth() const {
    return QFontMetricsF(theme::appFont(14, 600)).horizontalAdvance(options_.label);
}

// Base and Window are transparent so the field's own painted box shows through the editor; the
// Active and Inactive groups share white text, and only Disabled switches to the disabled colour.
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

// With a 59.3 px label, start = 12 + 60 + 8 = 80; a 300 px wide field gives the editor x 80 to 288
// (208 wide), and the max keeps the width at 0 when the field is too narrow.
void DialogTextField::placeEditor() {
    const int start = horizontalPadding + static_cast<int>(std::ceil(labelWidth())) + labelGap;
    const QRect box(start, 0, std::max(0, width() - start - horizontalPadding), height());
    // In right-to-left layouts visualRect mirrors the box, so the editor sits on the left and the
    // label on the right.
    editor_->setGeometry(QStyle::visualRect(layoutDirection(), rect(), box));
}

void DialogTextField::resizeEvent(QResizeEvent*) {
    placeEditor();
}

void DialogTextField::changeEvent(QEvent* event) {
    // The painted fill and label colours depend on isEnabled, so an enable change needs a repaint;
    // the editor's colours follow from its palette groups.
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
    // The box is painted on every paint, enabled or not; only its colour changes.
    painter.fillPath(box, theme::color(enabled ? theme::card : theme::dialogFieldDisabledFill));

    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(theme::appFont(14, 600));
    painter.setPen(theme::color(enabled ? theme::muted : theme::dialogFieldDisabledText));
    const QRect labelBox(horizontalPadding, 0, static_cast<int>(std::ceil(labelWidth())) + 1,
                         height());
    // The label box is mirrored like the editor's, so the label always sits at the start side
    // opposite the text.
    painter.drawText(QStyle::visualRect(layoutDirection(), rect(), labelBox),
                     Qt::AlignVCenter | Qt::AlignLeft | Qt::AlignAbsolute, options_.label);
}

}  // namespace qr
