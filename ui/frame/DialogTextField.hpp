#pragma once

#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "ui/frame/DialogLineEdit.hpp"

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
