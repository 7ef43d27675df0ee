#include "ui/dialogs/MessageDialog.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "ui/controls/ElidedText.hpp"
#include "ui/dialogs/DialogBox.hpp"
#include "ui/dialogs/DialogButton.hpp"
#include "ui/dialogs/DialogText.hpp"

namespace qr {

namespace {

constexpr qreal titlePixels = 22;
constexpr qreal textPixels = 14;

}  // namespace

MessageDialog::MessageDialog(Options options, QWidget* parent)
    : DialogPage(parent),
      onOk_(std::move(options.onOk)),
      title_(makeDialogText(options.title, titlePixels, nullptr)),
      text_(makeDialogText(options.text, textPixels, nullptr)),
      okButton_(new DialogButton(QStringLiteral("OK"))) {
    QVBoxLayout& column = box().column();
    column.addWidget(title_);
    column.addSpacing(DialogBox::titleGap);
    column.addWidget(text_);
    column.addSpacing(DialogBox::titleGap);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    row->addWidget(okButton_);
    row->addStretch(1);
    column.addLayout(row);
    okButton_->setOnTap([this] { ok(); });
}

MessageDialog::~MessageDialog() {
    dispose();
}

QString MessageDialog::title() const {
    return title_->text();
}

QString MessageDialog::text() const {
    return text_->text();
}

void MessageDialog::ok() {
    if (disposed()) {
        return;
    }
    if (onOk_) {
        auto run = onOk_;
        run();
    }
    closeDialog();
}

}  // namespace qr
