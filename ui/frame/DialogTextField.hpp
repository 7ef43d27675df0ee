#pragma once

#include <QLineEdit>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QTimer;

namespace qr {

// The on-screen keyboard a field asks for, as input-method hints.
enum class DialogKeyboard {
    text,
    // Digits with a sign and a decimal point (addresses).
    signedDecimal,
    // Digits only (ports).
    digits,
    // Letters and digits without suggestions (passwords).
    visiblePassword,
};

// The editor inside a dialog text field. Its cursor is its own (2 px in the
// field's cursor colour, which QLineEdit would draw in the text colour), and
// while obscured it hands its text to nobody: not to the clipboard, not to a
// drag, not to a context menu and not to the input method.
class DialogLineEdit : public QLineEdit {
    Q_OBJECT

public:
    static constexpr qreal cursorWidth = 2.0;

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

// The text field of the add-device and password dialogs: a filled box with
// rounded corners, its label inside at the start and the typed text at the
// end. Keeps nothing of its own beyond the editor's text.
class DialogTextField : public QWidget {
    Q_OBJECT

public:
    static constexpr int fieldHeight = 48;
    static constexpr qreal cornerRadius = 10;
    static constexpr int horizontalPadding = 12;
    // Between the label and the text.
    static constexpr int labelGap = 8;
    // The password mask.
    static constexpr char16_t obscuringCharacter = 0x2022;

    struct Options {
        QString label{};
        // The empty field's placeholder.
        std::optional<QString> hint{};
        DialogKeyboard keyboard = DialogKeyboard::text;
        bool obscured = false;
        bool enabled = true;
        qreal textPixels = 14;
        // Every change the user makes to the text; not changes made by
        // setText.
        std::function<void(const QString& text)> onChanged{};
    };

    explicit DialogTextField(Options options, QWidget* parent = nullptr);

    QString text() const { return editor_->text(); }
    // Replaces the text, leaves the cursor at its end with nothing selected,
    // and reports nothing.
    void setText(const QString& text);
    QString label() const { return options_.label; }
    bool isObscured() const { return options_.obscured; }
    DialogLineEdit& editor() const { return *editor_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyColours();
    void placeEditor();
    qreal labelWidth() const;

    Options options_;
    DialogLineEdit* editor_;
};

}  // namespace qr
