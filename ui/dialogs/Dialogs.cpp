#include "ui/dialogs/Dialogs.hpp"

#include "ui/kit/Navigator.hpp"

namespace qr {

namespace {

template <typename Dialog>
Dialog& openRefusingPops(Navigator& navigator, std::unique_ptr<Dialog> dialog,
                         std::function<void()> closed) {
    Dialog& shown = *dialog;
    Navigator::Completion done;
    if (closed) {
        done = [closed = std::move(closed)](const QVariant&) { closed(); };
    }
    navigator.showDialog(std::move(dialog), std::move(done), false);
    return shown;
}

}  // namespace

CustomDialog& openCustomDialog(Navigator& navigator, CustomDialog::Options options,
                               std::function<void()> closed) {
    return openRefusingPops(navigator, std::make_unique<CustomDialog>(std::move(options)),
                            std::move(closed));
}

MessageDialog& openMessageDialog(Navigator& navigator, MessageDialog::Options options,
                                 std::function<void()> closed) {
    return openRefusingPops(navigator, std::make_unique<MessageDialog>(std::move(options)),
                            std::move(closed));
}

std::unique_ptr<QWidget> makeMessageDialog(const MessageDialogContent& content) {
    return std::make_unique<MessageDialog>(
        MessageDialog::Options{.title = QString::fromStdString(content.title),
                               .text = QString::fromStdString(content.message)});
}

void installMessageDialogs(Navigator& navigator) {
    navigator.setMessageDialogBuilder(makeMessageDialog);
}

}  // namespace qr
