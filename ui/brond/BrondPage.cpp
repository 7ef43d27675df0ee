#include "ui/brond/BrondPage.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/AppServices.hpp"
#include "ui/brond/Brond1Panel.hpp"
#include "ui/brond/Brond3Panel.hpp"
#include "ui/brond/Brond5Panel.hpp"
#include "ui/brond/BrondPageListener.hpp"
#include "ui/frame/PageFrame.hpp"
#include "ui/kit/AppLayout.hpp"
#include "ui/kit/DeviceTitle.hpp"
#include "ui/theme/Theme.hpp"

namespace qr {

std::unique_ptr<QWidget> makeBrondPage(Scheduler& scheduler) {
    return BrondPage::makeFramed(scheduler);
}

std::unique_ptr<PageFrame> BrondPage::makeFramed(Scheduler& scheduler) {
    auto frame = std::make_unique<PageFrame>();
    frame->setBody(new BrondPage(scheduler));
    return frame;
}

BrondPage* BrondPage::in(QWidget& framedPage) {
    return PageFrame::bodyOf<BrondPage>(framedPage);
}

BrondPage::PanelKind BrondPage::panelKindFor(const Device* device) {
    return device == nullptr ? PanelKind::none : device->family().brondPanel;
}

BrondPage::BrondPage(Scheduler& scheduler, QWidget* parent)
    : PageState(parent),
      scheduler_(scheduler),
      title_(currentDeviceTitle(appServices().notifiers())),
      brond5LedColour_(theme::color(theme::brond5LedInitial)) {
    auto listener = std::make_unique<BrondPageListener>(*this);
    listener_ = listener.get();
    setListener(std::move(listener));
    setAttribute(Qt::WA_TranslucentBackground);
}

BrondPage::~BrondPage() = default;

void BrondPage::setTitle(QString title) {
    title_ = std::move(title);
    requestRebuild();
}

void BrondPage::setBrond3Status(std::shared_ptr<const UiStatusV2RXMessage> status) {
    brond3Status_ = std::move(status);
    requestRebuild();
}

void BrondPage::setBrond5Status(std::shared_ptr<const Brond5StatusRXMessage> status,
                                QColor ledColour) {
    brond5Status_ = std::move(status);
    brond5LedColour_ = ledColour;
    requestRebuild();
}

PageFrame* BrondPage::frame() const {
    return qobject_cast<PageFrame*>(parentWidget());
}

Brond1Panel* BrondPage::brond1Panel() const {
    return qobject_cast<Brond1Panel*>(panel_.data());
}

Brond3Panel* BrondPage::brond3Panel() const {
    return qobject_cast<Brond3Panel*>(panel_.data());
}

Brond5Panel* BrondPage::brond5Panel() const {
    return qobject_cast<Brond5Panel*>(panel_.data());
}

void BrondPage::start() {
    listen(AppLayout::instance().changes(), [this] { placePanel(); });
}

void BrondPage::build() {
    if (PageFrame* pageFrame = frame()) {
        PageBarValues values = pageBar::brondPage();
        values.title = title_;
        pageFrame->setValues(std::move(values));
    }
    const DevicePtr& device = appServices().agent().device();
    const PanelKind kind = panelKindFor(device.get());
    if (kind != kind_ || (kind != PanelKind::none && panel_ == nullptr)) {
        // The panel of the same kind is kept, with what it holds between
        // touches (a held key's timer, the wheel's last value).
        delete panel_.data();
        kind_ = kind;
        switch (kind) {
            case PanelKind::brond1:
                panel_ = new Brond1Panel(scheduler_, this);
                break;
            case PanelKind::brond3:
                panel_ = new Brond3Panel(scheduler_, this);
                break;
            case PanelKind::brond5:
                panel_ = new Brond5Panel(scheduler_, this);
                break;
            case PanelKind::none:
                break;
        }
        if (panel_ != nullptr) {
            placePanel();
            panel_->show();
        }
    }
    if (Brond1Panel* brond1 = brond1Panel()) {
        brond1->setDevice(device);
        brond1->refresh();
    } else if (Brond3Panel* brond3 = brond3Panel()) {
        brond3->setStatus(brond3Status_);
    } else if (Brond5Panel* brond5 = brond5Panel()) {
        brond5->setStatus(brond5LedColour_, brond5Status_);
    }
}

void BrondPage::resizeEvent(QResizeEvent*) {
    placePanel();
}

void BrondPage::placePanel() {
    if (panel_ == nullptr) {
        return;
    }
    const double tallest = AppLayout::instance().pick(
        {.landscapeVertical = verticalBoxHeight, .landscapeHorizontal = horizontalBoxHeight});
    const int room = std::max(0, height() - spaceBelow);
    const int boxHeight = std::min(room, static_cast<int>(std::lround(tallest)));
    const int boxWidth = std::max(0, width() - spaceLeft - spaceRight);
    panel_->setGeometry(spaceLeft, (room - boxHeight) / 2, boxWidth, boxHeight);
}

}  // namespace qr
