#include "ui/dialogs/CustomDialog.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "ui/controls/ElidedText.hpp"
#include "ui/dialogs/DialogBox.hpp"
#include "ui/dialogs/DialogButton.hpp"
#include "ui/dialogs/DialogCheckBox.hpp"
#include "ui/dialogs/DialogPatterns.hpp"
#include "ui/dialogs/DialogText.hpp"
#include "ui/frame/DialogTextField.hpp"

namespace qr {

namespace {

QString titleFor(const CustomDialog::Options& options) {
    if (options.type == CustomDialogType::addDevice) {
        return QStringLiteral("Add a device");
    }
    return options.isCloudDevice ? QStringLiteral("Enter software password")
                                 : QStringLiteral("Enter remote password");
}

constexpr int fieldGap = 10;
constexpr int buttonsGap = 20;
constexpr int buttonSpacing = 20;
constexpr int boxToPortGap = 8;
constexpr qreal titlePixels = 22;
constexpr qreal fieldPixels = 14;

}  // namespace

CustomDialog::CustomDialog(Options options, QWidget* parent)
    : DialogPage(parent), options_(std::move(options)) {
    const bool addDevice = options_.type == CustomDialogType::addDevice;
    QVBoxLayout& column = box().column();

    title_ = makeDialogText(titleFor(options_), titlePixels, nullptr);
    column.addWidget(title_);
    column.addSpacing(DialogBox::titleGap);

    DialogTextField::Options text{
        .label = addDevice ? QStringLiteral("IP") : QStringLiteral("Password"),
        .keyboard = addDevice ? DialogKeyboard::signedDecimal : DialogKeyboard::visiblePassword,
        .obscured = !addDevice,
        .enabled = true,
        .textPixels = fieldPixels};
    if (addDevice) {
        text.onChanged = [this](const QString& typed) { validateAddress(typed); };
    }
    textField_ = new DialogTextField(std::move(text));
    column.addWidget(textField_);

    if (addDevice) {
        column.addSpacing(fieldGap);
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(boxToPortGap);
        customPortBox_ = new DialogCheckBox;
        customPortBox_->setOnToggled([this](bool ticked) { onCustomPortChanged(ticked); });
        portField_ = new DialogTextField(DialogTextField::Options{
            .label = QStringLiteral("Port"),
            .hint = QString::fromLatin1(defaultPort),
            .keyboard = DialogKeyboard::digits,
            .enabled = false,
            .textPixels = fieldPixels,
            .onChanged = [this](const QString& typed) { validatePort(typed); }});
        row->addWidget(customPortBox_, 0, Qt::AlignVCenter);
        row->addWidget(portField_, 1);
        column.addLayout(row);
    }

    column.addSpacing(buttonsGap);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(buttonSpacing);
    cancelButton_ = new DialogButton(QStringLiteral("Cancel"));
    confirmButton_ = new DialogButton(addDevice ? QStringLiteral("Add") : QStringLiteral("OK"));
    cancelButton_->setOnTap([this] { onCancel(); });
    confirmButton_->setOnTap([this] { onAddOrSubmit(); });
    buttons->addStretch(1);
    buttons->addWidget(cancelButton_);
    buttons->addWidget(confirmButton_);
    buttons->addStretch(1);
    column.addLayout(buttons);
    // Before the first build: "Add" waits for an address.
    confirmButton_->setEnabled(!addDevice);
}

CustomDialog::~CustomDialog() {
    dispose();
}

QString CustomDialog::title() const {
    return title_->text();
}

void CustomDialog::start() {
    resetPort();
}

void CustomDialog::resetPort() {
    if (portField_ != nullptr) {
        portField_->setText(QString::fromLatin1(defaultPort));
    }
    validatePort(QString::fromLatin1(defaultPort));
}

void CustomDialog::validatePort(const QString& text) {
    portValid_ = matchesPortPattern(text);
    requestRebuild();
}

void CustomDialog::validateAddress(const QString& text) {
    if (options_.type != CustomDialogType::addDevice) {
        return;
    }
    addressValid_ = matchesIpv4AddressPattern(text);
    requestRebuild();
}

void CustomDialog::onCustomPortChanged(std::optional<bool> ticked) {
    if (!ticked) {
        return;
    }
    customPort_ = *ticked;
    resetPort();
    requestRebuild();
}

void CustomDialog::build() {
    const bool addDevice = options_.type == CustomDialogType::addDevice;
    confirmButton_->setEnabled(!addDevice || (addressValid_ && portValid_));
    if (addDevice) {
        customPortBox_->setChecked(customPort_);
        portField_->setEnabled(customPort_);
    }
}

void CustomDialog::onAddOrSubmit() {
    if (disposed()) {
        return;
    }
    if (options_.type == CustomDialogType::addDevice) {
        // Checked again here: a press may come before the rebuild that
        // disables the button.
        if (!addressValid_ || !portValid_) {
            return;
        }
        if (options_.onAdd) {
            auto add = options_.onAdd;
            add(Pair<QString, QString>{normalisedDialogAddress(textField_->text()),
                                       portField_->text()});
        }
    } else if (options_.onSubmit) {
        auto submit = options_.onSubmit;
        submit(textField_->text());
    }
    closeDialog();
}

void CustomDialog::onCancel() {
    if (disposed()) {
        return;
    }
    auto cancelled = options_.onCancel;
    closeDialog();
    if (cancelled) {
        cancelled();
    }
}

void CustomDialog::onDispose() {
    // The widgets wait for the end of the event that closed them; what was
    // typed goes now.
    textField_->setText(QString());
    if (portField_ != nullptr) {
        portField_->setText(QString());
    }
}

}  // namespace qr
