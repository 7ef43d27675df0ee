#include "ui/dialogs/DialogPage.hpp"

#include "ui/dialogs/DialogBox.hpp"
#include "ui/kit/Navigator.hpp"

namespace qr {

DialogPage::DialogPage(QWidget* parent) : PageState(parent), box_(new DialogBox(this)) {
    setAttribute(Qt::WA_TranslucentBackground);
}

QSize DialogPage::sizeHint() const {
    return box_->sizeHint();
}

QSize DialogPage::minimumSizeHint() const {
    return box_->minimumSizeHint();
}

void DialogPage::resizeEvent(QResizeEvent*) {
    box_->setGeometry(rect());
}

void DialogPage::closeDialog() {
    if (Navigator* navigator = Navigator::of(this)) {
        navigator->popRoute(this);
    }
}

}  // namespace qr
