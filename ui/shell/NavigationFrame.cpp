/*
 * A page frame with a side rail that can be opened or closed, a scrolling zone list under the
 * rail's tab entries, a header whose menu icon turns, and a box that holds the current page.
 * setContent stores a Content record and rebuilds everything. The rail entries take their picture,
 * label, colour and enabled state from the tabs. The zone list reuses a small pool of entries that
 * move over the zone rows as it scrolls. The page is moved into the page box. Taps go back out
 * through Content's callbacks, and a header tap toggles the rail and turns the icon by half a turn
 * with an animation.
 */
#include "ui/shell/NavigationFrame.hpp"

#include <QEasingCurve>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <utility>

#include "ui/controls/ElidedText.hpp"
#include "ui/frame/PageFrame.hpp"
#include "ui/kit/BandedFill.hpp"
#include "ui/kit/GestureRecogniser.hpp"
#include "ui/shell/NavigationMetrics.hpp"
#include "ui/theme/Theme.hpp"

namespace qr {

namespace {

using navigation::headerHeight;
using navigation::iconLeft;
using navigation::lineHeight;
using navigation::singleLine;
using navigation::titlePixels;

constexpr int headerTop = 20;
constexpr int zonesHeadingGap = 16;

const QString zoneIcon = QStringLiteral(":/assets/images/ic_zone.png");

}  // namespace

NavigationFrame::NavigationFrame(int railEntries, QWidget* parent)
    : PageState(parent),
      menuAnimation_(new QVariantAnimation(this)),
      pageBox_(new QWidget(this)),
      rail_(new QWidget(this)),
      zonesHeading_(singleLine(rail_, titlePixels, 500)),
      zoneList_(new QScrollArea(rail_)),
      zoneListContent_(new QWidget),
      header_(new NavigationHeader(this)) {
    menuAnimation_->setDuration(menuTurnMillis);
    menuAnimation_->setEasingCurve(QEasingCurve::Linear);
    // Each animation step hands the header its current turn, so the icon follows the animation.
    connect(menuAnimation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { header_->setShownTurns(value.toDouble()); });

    // The rail's entries are made once, and build only refills them, so their count stays fixed.
    for (int position = 0; position < railEntries; ++position) {
        auto* entry = new NavigationEntry(NavigationEntry::rail, rail_);
        entry->setOnTap([this, position] {
            // The callback is copied before it is called, so a setContent made during the call
            // cannot destroy the function that is running.
            const auto select = content_.onTabSelected;
            if (select) {
                // The tab is chosen by the rail position, and the connection state passed is the
                // one current at the tap.
                select(position, content_.deviceConnected);
            }
        });
        entries_.push_back(entry);
    }

    zonesHeading_->setText(QStringLiteral("Zones"));
    zonesHeading_->setTextColour(theme::color(theme::textPrimary));

    zoneList_->setFrameShape(QFrame::NoFrame);
    // No scroll bars are shown; the list moves only by dragging, but the bar's value still holds
    // the scroll position.
    zoneList_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    zoneList_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    zoneList_->setAutoFillBackground(false);
    zoneList_->viewport()->setAutoFillBackground(false);
    // Once set as the scroll area's widget, the content widget is owned by the scroll area.
    zoneList_->setWidget(zoneListContent_);
    zoneListContent_->setAutoFillBackground(false);
    connect(zoneList_->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { placeZoneRows(); });
    // Dragging the list scrolls it; the entries hand vertical drags up here.
    auto* scrolling = new GestureRecogniser(*zoneListContent_,
                                            GestureRecogniser::Options{.drag = DragKind::vertical});
    scrolling->onDragUpdate = [this](const DragEvent& drag) {
        QScrollBar* bar = zoneList_->verticalScrollBar();
        // A drag of 12 pixels downward takes a value of 100 to 88, so the list follows the finger;
        // the bar clamps the value to its range.
        bar->setValue(bar->value() - static_cast<int>(std::lround(drag.delta.y())));
    };

    header_->setOnTap([this] { headerTapped(); });
}

NavigationFrame::~NavigationFrame() {
    // dispose runs onDispose, which stops the animation before the header goes away.
    dispose();
}

void NavigationFrame::setContent(Content content) {
    content_ = std::move(content);
    build();
    update();
}

double NavigationFrame::shownMenuTurns() const {
    return header_->shownTurns();
}

QString NavigationFrame::title() const {
    if (!content_.isMain) {
        // On a zone page the title is "Zones"; on a main page it is the tab's label, and empty
        // when the tab index is out of range.
        return QStringLiteral("Zones");
    }
    if (content_.tabIndex >= 0 && content_.tabIndex < static_cast<int>(content_.tabs.size())) {
        return content_.tabs[static_cast<std::size_t>(content_.tabIndex)].label;
    }
    return QString();
}

int NavigationFrame::railExtent() const {
    return content_.railExtended ? railWidth : 0;
}

void NavigationFrame::build() {
    buildRail();
    buildZones();
    header_->setTitle(title());
    turnMenu();
    QWidget* page = content_.currentPage ? content_.currentPage() : nullptr;
    shownPage_ = page;
    // The page is reparented only when it is not already in the page box.
    if (page != nullptr && page->parentWidget() != pageBox_) {
        page->setParent(pageBox_);
    }
    placeChildren();
    // The page is shown only after placeChildren has sized it, so it first appears at its final
    // geometry.
    if (page != nullptr && page->isHidden()) {
        page->show();
    }
}

void NavigationFrame::buildRail() {
    const bool connected = content_.deviceConnected;
    const auto colourFor = [this](int tab, bool needsDevice) {
        // The selected tab gets the selected colour even when it needs a device that is not
        // connected.
        if (content_.isMain && content_.tabIndex == tab) {
            return theme::color(selectedColour);
        }
        return theme::color(!needsDevice || content_.deviceConnected ? enabledColour : mutedColour);
    };
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        // tabForRailEntry maps a rail slot to a tab, and whether the Brond tab is shown changes
        // that mapping.
        const std::optional<int> tab =
            tabForRailEntry(content_.tabs, static_cast<int>(i), content_.brondTabShown);
        if (!tab) {
            // Keeps the rail at its length while a tab is not offered.
            entries_[i]->setEntry(QString(), QString(), QColor());
            entries_[i]->setEnabled(false);
            continue;
        }
        const TabEntry& entry = content_.tabs[static_cast<std::size_t>(*tab)];
        const bool needsDevice = entry.role != TabEntry::Role::shownWithoutDevice;
        entries_[i]->setEntry(entry.icon, entry.label, colourFor(*tab, needsDevice));
        // An entry can be tapped with a device connected, or when its tab is shown without one.
        entries_[i]->setEnabled(connected || !needsDevice);
    }
}

const std::vector<ZonePageEntry>& NavigationFrame::zones() const {
    // When there are no zone pages, a static empty list stands in, so the callers need no null
    // check.
    static const std::vector<ZonePageEntry> none;
    return content_.zonePages ? *content_.zonePages : none;
}

int NavigationFrame::zoneEntryCount() const {
    return static_cast<int>(zones().size());
}

void NavigationFrame::buildZones() {
    placeZoneRows();
}

void NavigationFrame::placeZoneRows() {
    const int rowHeight = NavigationEntry::zone.height;
    const int count = zoneEntryCount();
    const QScrollBar* bar = zoneList_->verticalScrollBar();
    const int shown = zoneList_->viewport()->height();
    // As many entries as rows can show at once, one more for a row cut at
    // each edge: the same entries move from row to row as the list scrolls,
    // so an entry under a dragging pointer stays.
    const auto needed = static_cast<std::size_t>(std::min(count, shown / rowHeight + 2));
    while (zoneEntries_.size() > needed) {
        delete zoneEntries_.back();
        zoneEntries_.pop_back();
    }
    while (zoneEntries_.size() < needed) {
        auto* entry = new NavigationEntry(NavigationEntry::zone, zoneListContent_);
        const int slot = static_cast<int>(zoneEntries_.size());
        entry->setOnTap([this, slot] {
            const auto select = content_.onZoneSelected;
            if (select) {
                // The row is worked out at tap time from the slot and the current first row, so
                // the tap reaches whatever zone that slot now shows.
                select(firstZoneRow_ + slot);
            }
        });
        entry->show();
        zoneEntries_.push_back(entry);
    }
    // With the bar at 130, 130 / 48 gives row 2; with 20 zones and 8 entries the first row is at
    // most 12, so every row index stays below the zone count.
    firstZoneRow_ = std::clamp(bar->value() / rowHeight, 0, count - static_cast<int>(needed));
    const int width = zoneList_->viewport()->width();
    const std::vector<ZonePageEntry>& pages = zones();
    for (std::size_t i = 0; i < zoneEntries_.size(); ++i) {
        const int row = firstZoneRow_ + static_cast<int>(i);
        // Zone entries are shown as selected only while a zone page, not a main page, is
        // displayed.
        const bool selected = !content_.isMain && content_.zonePageIndex == row;
        // Entries sit at their row's real position in the content widget, so scrolling moves them
        // along with it.
        zoneEntries_[i]->setGeometry(0, row * rowHeight, width, rowHeight);
        zoneEntries_[i]->setEntry(
            zoneIcon, QString::fromStdString(pages[static_cast<std::size_t>(row)].zone.name),
            theme::color(selected ? selectedColour : enabledColour));
    }
}

void NavigationFrame::turnMenu() {
    const QVariant end = menuAnimation_->endValue();
    const double target = end.isValid() ? end.toDouble() : 0.0;
    // Nothing restarts while the animation already heads for the wanted turn; before the first run
    // the target counts as 0.
    if (target == menuTurns_) {
        return;
    }
    menuAnimation_->stop();
    // A new turn starts from the angle shown now, so reversing in the middle of a turn does not
    // jump.
    menuAnimation_->setStartValue(header_->shownTurns());
    menuAnimation_->setEndValue(menuTurns_);
    menuAnimation_->start();
}

void NavigationFrame::headerTapped() {
    const bool wasOpen = content_.railExtended;
    const auto toggle = content_.toggleRail;
    if (toggle) {
        toggle();
    }
    // Opening turns the icon by -0.5 and closing by +0.5, so a full open and close brings it back
    // to where it started.
    menuTurns_ += wasOpen ? 0.5 : -0.5;
    requestRebuild();
}

void NavigationFrame::placeChildren() {
    const int extent = railExtent();
    const int w = width();
    const int h = height();
    // With the rail open the page box starts at the rail's width; with it closed the page takes
    // the full width.
    pageBox_->setGeometry(extent, 0, std::max(0, w - extent), h);
    if (shownPage_ != nullptr) {
        shownPage_->setGeometry(pageBox_->rect());
    }

    rail_->setVisible(content_.railExtended);
    rail_->setGeometry(0, railTop, extent, std::max(0, h - railTop));
    // The entries stop short of the border strip that paintEvent draws at the rail's right edge.
    const int entryWidth = std::max(0, extent - railBorderWidth);
    int y = 0;
    for (auto* entry : entries_) {
        entry->setGeometry(0, y, entryWidth, NavigationEntry::rail.height);
        y += NavigationEntry::rail.height;
    }
    y += zonesHeadingGap;
    const int heading = lineHeight(*zonesHeading_);
    zonesHeading_->setGeometry(iconLeft, y, std::max(0, entryWidth - iconLeft), heading);
    y += heading + zonesHeadingGap / 2;
    zoneList_->setGeometry(0, y, entryWidth, std::max(0, rail_->height() - y));
    // The content is one row height per zone, for example 20 zones make it 960 high, so the scroll
    // range covers every zone.
    zoneListContent_->resize(zoneList_->viewport()->width(),
                             zoneEntryCount() * NavigationEntry::zone.height);
    placeZoneRows();

    header_->setGeometry(0, headerTop, header_->sizeHint().width(), headerHeight);
    // The header is raised so it stays above the page box and the rail, which were placed earlier.
    header_->raise();
}

void NavigationFrame::onDispose() {
    // Stopping the animation keeps any further step from reaching the header after disposal.
    menuAnimation_->stop();
}

void NavigationFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The rail's background stays 272 wide whether the rail is open or not;
    // a closed rail leaves it under the page.
    PageFrame::paintBackground(painter, QRect(0, 0, railWidth, height()));
    if (content_.railExtended) {
        // The border is painted only while the rail is open, from the rail's top to the bottom of
        // the frame.
        fillInBands(painter,
                    QRect(railWidth - railBorderWidth, railTop, railBorderWidth,
                          std::max(0, height() - railTop)),
                    theme::color(theme::railBorder));
    }
}

void NavigationFrame::resizeEvent(QResizeEvent*) {
    placeChildren();
}

}  // namespace qr
