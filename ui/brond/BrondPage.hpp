#pragma once

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

#include "core/DeviceStatus.hpp"
#include "device/base/Scheduler.hpp"
#include "device/model/Device.hpp"
#include "ui/brond/BrondPanelView.hpp"
#include "ui/kit/PageState.hpp"

namespace qr {

class BrondPageListener;
class Brond1Panel;
class Brond3Panel;
class Brond5Panel;
class PageFrame;

// The shell's "Brond" tab: the page in its frame, on the given clock.
std::unique_ptr<QWidget> makeBrondPage(Scheduler& scheduler = Scheduler::system());

// The page state of the Brond tab, the body of its page frame: the on-screen
// panel of the connected Brond controller, the one its family names (none
// for any other device), in a box centred on the page.
class BrondPage : public PageState {
    Q_OBJECT

public:
    using PanelKind = BrondPanel;

    // The panel's box: as tall as the layout mode gives, with room on its
    // left and right and below it.
    static constexpr double horizontalBoxHeight = 480;
    static constexpr double verticalBoxHeight = 600;
    static constexpr int spaceLeft = 72;
    static constexpr int spaceRight = 78;
    static constexpr int spaceBelow = 30;

    // The page in its frame; `scheduler` runs the panels' holds and timers
    // (tests pass a manual one).
    static std::unique_ptr<PageFrame> makeFramed(Scheduler& scheduler = Scheduler::system());
    // The page state inside a page made by makeFramed; null for any other
    // widget.
    static BrondPage* in(QWidget& framedPage);
    static PanelKind panelKindFor(const Device* device);

    explicit BrondPage(Scheduler& scheduler = Scheduler::system(), QWidget* parent = nullptr);
    ~BrondPage() override;

    BrondPageListener& listener() const { return *listener_; }

    // Fields.
    const QString& title() const { return title_; }
    const std::shared_ptr<const UiStatusV2RXMessage>& brond3Status() const { return brond3Status_; }
    const std::shared_ptr<const Brond5StatusRXMessage>& brond5Status() const {
        return brond5Status_;
    }
    QColor brond5LedColour() const { return brond5LedColour_; }

    // Setters: each stores its value and asks for a rebuild.
    void setTitle(QString title);
    void setBrond3Status(std::shared_ptr<const UiStatusV2RXMessage> status);
    void setBrond5Status(std::shared_ptr<const Brond5StatusRXMessage> status, QColor ledColour);
    void rebuild() { requestRebuild(); }

    // What is built now.
    PageFrame* frame() const;
    PanelKind panelKind() const { return kind_; }
    BrondPanelView* panel() const { return panel_; }
    Brond1Panel* brond1Panel() const;
    Brond3Panel* brond3Panel() const;
    Brond5Panel* brond5Panel() const;

protected:
    void start() override;
    void build() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placePanel();

    Scheduler& scheduler_;
    BrondPageListener* listener_;

    QString title_;
    std::shared_ptr<const UiStatusV2RXMessage> brond3Status_;
    std::shared_ptr<const Brond5StatusRXMessage> brond5Status_;
    QColor brond5LedColour_;

    PanelKind kind_ = PanelKind::none;
    QPointer<BrondPanelView> panel_;
};

}  // namespace qr
