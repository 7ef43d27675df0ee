#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "ui/kit/PageState.hpp"

class QVariantAnimation;

namespace qr {

// One tab: its label and its view.
struct PanelTab {
    QString label;
    QWidget* view = nullptr;
};

// The scene panel's tab buttons with the area that shows the selected tab.
// Every tab view is made once, kept alive and started at once (hidden ones
// too, so each follows its scene from the start); only the selected one is
// shown. Two arrangements: the bar above the views, which fill the rest; or
// the header and the bar in a column at the left edge over the views, which
// then take the whole area (the column stays on top, so the views' empty
// parts never take its clicks).
class PanelTabBar : public PageState {
    Q_OBJECT

public:
    static constexpr int cornerRadius = 10;
    static constexpr int dividerWidth = 2;
    static constexpr int columnTop = 116;
    // How long the selected box takes to move to a new tab.
    static constexpr int moveMillis = 300;

    struct Options {
        int width = 400;
        int height = 50;
        bool barAboveViews = true;
        // Left of the column in the second arrangement; on each side of the
        // bar in the first.
        int barInset = 0;
        std::function<void(int index)> onTabChanged{};
    };

    // Takes the views as its children.
    PanelTabBar(std::vector<PanelTab> tabs, int initialIndex, Options options,
                QWidget* parent = nullptr);
    ~PanelTabBar() override;

    // Shown above the bar in the second arrangement, as a child of the
    // bar's column while it is held; none takes it out. The owner keeps it.
    void setHeader(QWidget* header);
    void setBarAboveViews(bool above, int barInset);

    int tabCount() const { return static_cast<int>(tabs_.size()); }
    int currentIndex() const { return index_; }
    // As a tap on button `index` does.
    void select(int index);

    const std::vector<PanelTab>& tabs() const { return tabs_; }
    QWidget& buttonBar() const;
    // Button `index`, in this widget's coordinates.
    QRect buttonRect(int index) const;
    // The selected box where it stands now (it moves on a new selection).
    QRectF selectedBox() const;
    // Which sides of button `index`'s selected box have round corners: the
    // first button's left, the last button's right (both for a single tab).
    struct Corners {
        bool left = false;
        bool right = false;
    };
    Corners cornersFor(int index) const;

protected:
    void start() override;
    void build() override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void onDispose() override;

private:
    class ButtonRow;

    void placeChildren();

    std::vector<PanelTab> tabs_;
    int index_;
    Options options_;
    ButtonRow* bar_;
    QWidget* views_;
    QPointer<QWidget> header_;
    QWidget* column_;
    // The selected box's left edge as a fraction of tabs: index during a
    // move goes from the old index to the new one.
    double boxPosition_;
    QVariantAnimation* move_ = nullptr;
    bool framesMarked_ = false;
};

}  // namespace qr
