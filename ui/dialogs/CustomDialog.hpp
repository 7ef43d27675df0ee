#pragma once

#include <QString>

#include <functional>
#include <optional>

#include "core/AppStateNotifiers.hpp"
#include "ui/dialogs/DialogPage.hpp"

namespace qr {

class DialogButton;
class DialogCheckBox;
class DialogTextField;
class ElidedText;

enum class CustomDialogType { addDevice, password };

// The add-device dialog (an address and an optional port) and the password
// dialog of a device whose login was refused. It only collects the input and
// hands it to its callbacks; its own buttons close it. Everything typed goes
// with it when it closes.
class CustomDialog : public DialogPage {
    Q_OBJECT

public:
    // The untouched port, and the one every tick or untick of the box puts
    // back.
    static constexpr const char* defaultPort = "2431";

    struct Options {
        CustomDialogType type = CustomDialogType::addDevice;
        // addDevice: "Add", with the address in its normalised form
        // ("192.168.1.10" for "192.168.001.010") and the port as typed.
        std::function<void(const Pair<QString, QString>& addressAndPort)> onAdd{};
        // password: "OK", with the password as typed (the empty one too).
        std::function<void(const QString& password)> onSubmit{};
        // "Cancel", after the dialog has closed.
        std::function<void()> onCancel{};
        // password: a cloud device asks for the software password.
        bool isCloudDevice = false;
    };

    explicit CustomDialog(Options options, QWidget* parent = nullptr);
    ~CustomDialog() override;

    CustomDialogType type() const { return options_.type; }
    QString title() const;

    bool addressValid() const { return addressValid_; }
    bool portValid() const { return portValid_; }
    bool customPort() const { return customPort_; }

    // The port text back to "2431", then validated.
    void resetPort();
    void validatePort(const QString& text);
    // addDevice only.
    void validateAddress(const QString& text);
    // The box's new value; none changes nothing.
    void onCustomPortChanged(std::optional<bool> ticked);
    // "Add"/"OK": the callback, then the dialog closes.
    void onAddOrSubmit();
    // "Cancel": the dialog closes, then the callback.
    void onCancel();

    // The views, for the openers' tests. The port field and the box exist
    // in addDevice mode only.
    DialogTextField& textField() const { return *textField_; }
    DialogTextField* portField() const { return portField_; }
    DialogCheckBox* customPortBox() const { return customPortBox_; }
    DialogButton& cancelButton() const { return *cancelButton_; }
    DialogButton& confirmButton() const { return *confirmButton_; }

protected:
    void start() override;
    void build() override;
    void onDispose() override;

private:
    Options options_;
    bool addressValid_ = false;
    bool portValid_ = false;
    bool customPort_ = false;

    ElidedText* title_;
    DialogTextField* textField_;
    DialogTextField* portField_ = nullptr;
    DialogCheckBox* customPortBox_ = nullptr;
    DialogButton* cancelButton_;
    DialogButton* confirmButton_;
};

}  // namespace qr
