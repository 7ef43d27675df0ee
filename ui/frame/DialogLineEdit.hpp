#pragma once

#include <QLineEdit>
#include <QRectF>
#include <QVariant>

class QTimer;

namespace qr {

// The editor inside a dialog text field. Its cursor is its own (2 px in the
// field's cursor colour, which QLineEdit would draw in the text colour), and
// while obscured it hands its text to nobody: not to the clipboard, not to a
// drag, not to a context menu and not to the input method.
class DialogLineEdit : public QLineEdit {
    Q_OBJECT

public:
    static constexpr qreal cursorWidth = 2.0;
    // The password mask.
    static constexpr char16_t obscuringCharacter = 0x2022;
    // The input-method hints of an obscured editor, on top of its own.
    static constexpr Qt::InputMethodHints sensitiveHints =
        Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase;

    explicit DialogLineEdit(QWidget* parent = nullptr);
    ~DialogLineEdit() override;

    void setObscured(bool obscured);
    bool isObscured() const { return obscured_; }

    // Where the cursor is drawn now, in this widget's coordinates; empty
    // while it is not shown (no focus, disabled, or in the off phase of a
    // blink).
    QRectF shownCursor() const;

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool blocksTextLeaving(QKeyEvent* event) const;
    void restartBlink();

    bool obscured_ = false;
    bool caretOn_ = true;
    QTimer* blink_;
};

}  // namespace qr
