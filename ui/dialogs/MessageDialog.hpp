#pragma once

#include <QString>

#include <functional>

#include "ui/dialogs/DialogPage.hpp"

namespace qr {

class DialogButton;
class ElidedText;

// A title, a text and "OK": every popup message of the shell, and the
// cloud's error dialog. Its texts are shown as plain text.
class MessageDialog : public DialogPage {
    Q_OBJECT

public:
    struct Options {
        QString title{};
        QString text{};
        // Run by "OK" before the dialog closes.
        std::function<void()> onOk{};
    };

    explicit MessageDialog(Options options, QWidget* parent = nullptr);
    ~MessageDialog() override;

    QString title() const;
    QString text() const;
    DialogButton& okButton() const { return *okButton_; }

    // "OK": the callback, then the dialog closes.
    void ok();

private:
    std::function<void()> onOk_;
    ElidedText* title_;
    ElidedText* text_;
    DialogButton* okButton_;
};

}  // namespace qr
