/*
 * Shows local, manually added and cloud devices in one scrolling column, or a no-network view in
 * its place. Each setter stores its value and requests a rebuild. build then updates the page bar
 * and, when there is a network, buildList reuses the widgets keyed by section, serial and address,
 * deletes the rest and refills the column. Manual devices sit in one fixed-height block whose rows
 * are made only near the view, and placeManualRows redoes them on scroll, resize or move. A tap
 * goes through beginTap, which disconnects and toggles the selection before the device is looked
 * up and handed to the agent. The listener handles refreshing, adding and deleting.
 */
#include "ui/connect/ConnectPage.hpp"

#include <QEvent>
#include <QHash>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include "core/AppServices.hpp"
#include "ui/connect/AddDeviceButton.hpp"
#include "ui/connect/CloudHeading.hpp"
#include "ui/connect/CloudSignInCard.hpp"
#include "ui/connect/ConnectPageListener.hpp"
#include "ui/connect/DeviceRow.hpp"
#include "ui/connect/ListHeading.hpp"
#include "ui/connect/NoNetworkView.hpp"
#include "ui/controls/ElidedText.hpp"
#include "ui/controls/IconButton.hpp"
#include "ui/controls/NoticeBar.hpp"
#include "ui/controls/ProgressRing.hpp"
#include "ui/dialogs/Dialogs.hpp"
#include "ui/frame/PageFrame.hpp"
#include "ui/kit/GestureRecogniser.hpp"
#include "ui/kit/Navigator.hpp"
#include "ui/kit/SwipeRow.hpp"
#include "ui/settings/CloudSignIn.hpp"
#include "ui/theme/Fonts.hpp"
#include "ui/theme/Icons.hpp"
#include "ui/theme/Theme.hpp"

namespace qr {

namespace {

constexpr int sectionHeadingPixels = 22;
constexpr int sectionHeadingWeight = 500;
constexpr int siteHeadingPixels = 16;
constexpr int siteHeadingWeight = 600;
// Above each section heading, so that a section reads as a block.
constexpr int headingTopGap = 12;
constexpr int deleteGlyphPixels = 24;
constexpr int deleteLabelPixels = 14;
// Manual rows are made this far above and below the view at least.
constexpr int manualRowsMargin = 640;

ElidedText* makeSectionHeading(const QString& text, QWidget* parent) {
    ElidedText* heading = makeListHeading(text, sectionHeadingPixels, sectionHeadingWeight,
                                          theme::textPrimary, parent);
    heading->setContentsMargins(0, headingTopGap, 0, 0);
    return heading;
}

// The delete action revealed by swiping a manual row uses the row's own corner radius, so the two
// shapes match.
SwipeRow::ActionLook deleteLook() {
    SwipeRow::ActionLook look;
    look.colour = theme::color(theme::deleteAction);
    look.foreground = theme::color(theme::white);
    look.cornerRadius = DeviceRow::cornerRadius;
    look.glyph = theme::iconText(theme::Icon::delete_);
    look.glyphFont = theme::iconFont(deleteGlyphPixels);
    look.label = QStringLiteral("Delete");
    look.labelFont = theme::appFont(deleteLabelPixels, 500);
    look.spacing = 4;
    return look;
}

// Gives the section words used in the shownItems text. The empty fallback is reached only for a
// value outside the enum.
QString sectionName(ConnectPage::Section section) {
    switch (section) {
        case ConnectPage::Section::local:
            return QStringLiteral("local");
        case ConnectPage::Section::manual:
            return QStringLiteral("manual");
        case ConnectPage::Section::cloud:
            return QStringLiteral("cloud");
    }
    return QString();
}

}  // namespace

std::unique_ptr<QWidget> makeConnectPage(Scheduler& scheduler) {
    return ConnectPage::makeFramed(scheduler);
}

// The page becomes the body of a PageFrame and the frame is returned. ConnectPage::in recovers the
// page from such a frame.
std::unique_ptr<PageFrame> ConnectPage::makeFramed(Scheduler& scheduler) {
    auto frame = std::make_unique<PageFrame>();
    frame->setBody(new ConnectPage(scheduler));
    return frame;
}

ConnectPage* ConnectPage::in(QWidget& framedPage) {
    return PageFrame::bodyOf<ConnectPage>(framedPage);
}

ConnectPage::ConnectPage(Scheduler& scheduler, QWidget* parent)
    : PageState(parent),
      scheduler_(scheduler),
      noNetwork_(new NoNetworkView(this)),
      list_(new QScrollArea(this)),
      listContent_(new QWidget),
      column_(new QVBoxLayout(listContent_)),
      localHeading_(makeSectionHeading(QStringLiteral("Local devices"), listContent_)),
      manualHeading_(makeSectionHeading(QStringLiteral("Manually added devices"), listContent_)),
      addButton_(new AddDeviceButton(listContent_)),
      cloudHeading_(new CloudHeading(listContent_)),
      cloudCard_(new CloudSignInCard(listContent_)) {
    // setListener takes ownership of the listener, and the raw pointer is kept for the tap and
    // refresh callbacks.
    auto listener = std::make_unique<ConnectPageListener>(*this);
    listener_ = listener.get();
    setListener(std::move(listener));
    setAttribute(Qt::WA_TranslucentBackground);

    auto* views = new QVBoxLayout(this);
    views->setContentsMargins(0, 0, 0, 0);
    views->addWidget(noNetwork_);
    views->addWidget(list_);
    // Only one of the two views shows at a time, and build picks which one from networkAvailable_.
    noNetwork_->hide();

    list_->setFrameShape(QFrame::NoFrame);
    // The bars are hidden, but the vertical bar's value still holds the scroll position. The drag
    // recogniser moves it, and it drives placeManualRows.
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // listContent_ follows the viewport's width, so rows span the full view.
    list_->setWidgetResizable(true);
    list_->setAutoFillBackground(false);
    list_->viewport()->setAutoFillBackground(false);
    list_->setWidget(listContent_);
    listContent_->setAutoFillBackground(false);
    column_->setContentsMargins(listPadding, 0, listPadding, listPadding);
    column_->setSpacing(rowGap);
    cloudHeading_->setContentsMargins(0, headingTopGap, 0, 0);

    // Rows follow the view: scrolling, a new size of either, or the block
    // moving in the list (the rows above it changed) change which are near.
    manualBlock_ = new QWidget(listContent_);
    manualBlock_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    manualBlock_->installEventFilter(this);
    list_->viewport()->installEventFilter(this);
    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { placeManualRows(); });

    // Dragging the list scrolls it; the rows hand vertical drags up here.
    auto* scrolling = new GestureRecogniser(
        *listContent_, GestureRecogniser::Options{.drag = DragKind::vertical}, scheduler_);
    scrolling->onDragUpdate = [this](const DragEvent& drag) {
        QScrollBar* bar = list_->verticalScrollBar();
        // Dragging down gives a positive y delta, which lowers the scroll value so the content
        // moves with the finger. The delta is rounded to whole pixels.
        bar->setValue(bar->value() - static_cast<int>(std::lround(drag.delta.y())));
    };

    addButton_->setOnTap(guarded([this] { showAddDeviceDialog(); }));
    cloudHeading_->refreshButton().setOnTap(guarded([this] { listener_->refreshCloudSites(); }));
    cloudCard_->setOnTap(guarded([] { startCloudSignIn(); }));
}

ConnectPage::~ConnectPage() {
    // The rows' bookkeeping goes before the widgets: nothing may place rows then.
    manualBlock_->removeEventFilter(this);
    list_->viewport()->removeEventFilter(this);
    disconnect(list_->verticalScrollBar(), nullptr, this, nullptr);
    dispose();
}

// --- Fields ---

void ConnectPage::setLocalDevices(SharedList<DevicePtr> devices) {
    // A null list is replaced by an empty one, so the build code can dereference each list without
    // checking. The setters below do the same.
    localDevices_ = devices ? std::move(devices) : newList<DevicePtr>();
    requestRebuild();
}

void ConnectPage::setManualDevices(SharedList<DevicePtr> devices) {
    manualDevices_ = devices ? std::move(devices) : newList<DevicePtr>();
    requestRebuild();
}

void ConnectPage::setCloudDevices(SharedList<CloudSite> sites) {
    cloudSites_ = sites ? std::move(sites) : newList<CloudSite>();
    requestRebuild();
}

void ConnectPage::setSelectedDevice(std::optional<SelectedDevice> selected) {
    selectedDevice_ = std::move(selected);
    requestRebuild();
}

void ConnectPage::setConnecting(bool connecting) {
    connecting_ = connecting;
    requestRebuild();
}

void ConnectPage::setRefreshEnabled(bool enabled) {
    refreshEnabled_ = enabled;
    requestRebuild();
}

void ConnectPage::setCloudRefreshEnabled(bool enabled) {
    cloudRefreshEnabled_ = enabled;
    requestRebuild();
}

void ConnectPage::setNetworkAvailable(bool available) {
    networkAvailable_ = available;
    requestRebuild();
}

void ConnectPage::setCloudSignedIn(bool signedIn) {
    cloudSignedIn_ = signedIn;
    requestRebuild();
}

// Returns false while nothing is selected; otherwise SelectedDevice decides whether the serial and
// address match.
bool ConnectPage::isSelected(std::int64_t serial, const QString& address) const {
    return selectedDevice_ && selectedDevice_->matches(serial, address);
}

// --- Actions ---

void ConnectPage::clearSelection() {
    setConnecting(false);
    setSelectedDevice(std::nullopt);
}

// Returns true only when the caller should start a connection. The current connection is dropped
// first. Tapping the row that is already selected instead deselects it and forgets the remembered
// device, and the caller must not connect.
bool ConnectPage::beginTap(std::int64_t serial, const QString& address) {
    AppServices& services = appServices();
    services.agent().disconnect();
    if (isSelected(serial, address)) {
        setSelectedDevice(std::nullopt);
        if (AppSettings* settings = services.settings()) {
            settings->removePreference(AppSettings::previousConnectedDeviceKey);
        }
        return false;
    }
    setConnecting(true);
    setSelectedDevice(SelectedDevice{serial, address});
    return true;
}

void ConnectPage::onLocalDeviceTap(std::int64_t serial, const QString& address) {
    if (beginTap(serial, address)) {
        connectLocalDevice(address, serial);
    }
}

void ConnectPage::connectLocalDevice(const QString& address, std::int64_t serial) {
    AppServices& services = appServices();
    // Matches serial and address together, so two devices with the same serial at different
    // addresses stay apart.
    const auto find = [&](const std::vector<DevicePtr>& devices) -> DevicePtr {
        for (const DevicePtr& device : devices) {
            if (device && device->serial() == serial &&
                SelectedDevice::addressText(*device) == address) {
                return device;
            }
        }
        return nullptr;
    };
    // A device both discovered and added by hand connects as discovered.
    DevicePtr device = find(*services.notifiers().localDevices.value());
    if (!device) {
        device = find(*manualDevices_);
    }
    AppSettings* settings = services.settings();
    if (!device || settings == nullptr) {
        // No connect goes out, so no event would ever end the connecting look.
        clearSelection();
        return;
    }
    // The remembered device is forgotten only when both its serial and its address differ from the
    // tapped one; a match on either keeps it.
    if (const auto previous = settings->loadPreviousConnectedDevice()) {
        if (previous->serial() != device->serial() &&
            SelectedDevice::addressText(*previous) != address) {
            settings->removePreference(AppSettings::previousConnectedDeviceKey);
        }
    }
    services.agent().connectLocal(*device);
}

void ConnectPage::onCloudDeviceTap(std::int64_t serial, const QString& address) {
    if (beginTap(serial, address)) {
        connectCloudDevice(serial, address);
    }
}

void ConnectPage::connectCloudDevice(std::int64_t serial, const QString& address) {
    DevicePtr device;
    // The first device with this serial in any site is taken, whatever its address, and later
    // matches are ignored.
    for (const CloudSite& site : *cloudSites_) {
        for (const DevicePtr& candidate : site.devices) {
            if (!device && candidate && candidate->serial() == serial) {
                device = candidate;
            }
        }
    }
    if (!device) {
        clearSelection();
        return;
    }
    // The callback reports whether the connect was posted; only a connect that was not posted can
    // clear the selection.
    appServices().agent().connectCloudDevice(*device, guarded([this, serial, address](bool posted) {
        // A later tap may have selected another row meanwhile; that one
        // keeps its look.
        if (!posted && isSelected(serial, address)) {
            clearSelection();
        }
    }));
}

void ConnectPage::showAddDeviceDialog() {
    Navigator* navigator = Navigator::of(this);
    // Without a navigator above the page, no dialog can be opened and the tap does nothing.
    if (navigator == nullptr) {
        return;
    }
    openCustomDialog(*navigator,
                     CustomDialog::Options{
                         .type = CustomDialogType::addDevice,
                         .onAdd = guarded([this](const Pair<QString, QString>& addressAndPort) {
                             listener_->addManualDevice(addressAndPort);
                         })});
}

void ConnectPage::showRefreshNotice() {
    // The ring is made each time the notice asks for it, using the scheduler captured by
    // reference, so the scheduler must outlive the notice.
    Notice notice{.text = QString::fromLatin1(refreshNoticeText),
                  .duration = std::chrono::milliseconds(refreshNoticeMillis),
                  .background = theme::color(refreshNoticeBackground),
                  .trailing = [&scheduler = scheduler_]() -> QWidget* {
                      auto* ring = new ProgressRing(nullptr, scheduler);
                      ring->setColour(theme::color(theme::textSecondary));
                      ring->setStrokeWidth(ProgressRing::defaultStrokeWidth);
                      ring->setDiameter(refreshNoticeRingDiameter);
                      return ring;
                  }};
    showNotice(*this, notice, scheduler_);
}

// --- Build ---

void ConnectPage::start() {
    afterFirstFrame([this] { listener_->initialSync(); });
}

PageFrame* ConnectPage::frame() const {
    // This is null unless the page is the direct child of a PageFrame, and then build leaves the
    // page bar alone.
    return qobject_cast<PageFrame*>(parentWidget());
}

void ConnectPage::build() {
    if (PageFrame* pageFrame = frame()) {
        PageBarValues values =
            pageBar::connectPage(refreshEnabled_, guarded([this] { listener_->refresh(); }));
        // The title is set after pageBar::connectPage returns, so it replaces whatever title that
        // call gave.
        values.title = QStringLiteral("Local devices");
        pageFrame->setValues(std::move(values));
    }
    noNetwork_->setVisible(!networkAvailable_);
    list_->setVisible(networkAvailable_);
    // Without a network the list is not rebuilt, so its widgets keep their last state until a
    // rebuild happens with a network.
    if (networkAvailable_) {
        buildList();
    }
}

// Takes the widget under key out of old, so the final sweep leaves it alone, or makes a new one. A
// new manual row is a DeviceRow inside a SwipeRow with a delete action, and any other row is a
// plain tappable DeviceRow. Either way the widget is recorded in built and its look is refreshed
// from the device and the selection.
ConnectPage::ShownRow ConnectPage::takeRow(std::map<QString, QPointer<QWidget>>& old,
                                           std::map<QString, QPointer<QWidget>>& built,
                                           const QString& key, Section section,
                                           const Device& device) {
    QWidget* item = nullptr;
    if (const auto found = old.find(key); found != old.end()) {
        // A QPointer reads null if its widget was deleted meanwhile, and a fresh widget is then
        // made.
        item = found->second.data();
        old.erase(found);
    }
    const std::int64_t serial = device.serial();
    const QString address = SelectedDevice::addressText(device);
    DeviceRow* row = nullptr;
    if (item == nullptr) {
        if (section == Section::manual) {
            auto content = std::make_unique<DeviceRow>(scheduler_);
            row = content.get();
            auto* swipe =
                new SwipeRow(std::move(content), deleteLook(),
                             guarded([this, serial] { listener_->deleteManualDevice(serial); }),
                             swipeStates_, key, manualBlock_);
            swipe->setOnTap(
                guarded([this, serial, address] { onLocalDeviceTap(serial, address); }));
            item = swipe;
        } else {
            row = new DeviceRow(scheduler_, listContent_);
            row->enableTaps();
            if (section == Section::local) {
                row->setOnTap(
                    guarded([this, serial, address] { onLocalDeviceTap(serial, address); }));
            } else {
                row->setOnTap(
                    guarded([this, serial, address] { onCloudDeviceTap(serial, address); }));
            }
            item = row;
        }
    } else if (section == Section::manual) {
        // A reused manual item is the SwipeRow made above. Keys never cross sections, because
        // manual keys have their own prefix and their own map.
        row = static_cast<DeviceRow*>(static_cast<SwipeRow*>(item)->content());
    } else {
        row = static_cast<DeviceRow*>(item);
    }
    built[key] = item;
    const bool selected = isSelected(serial, address);
    row->setLook(DeviceRow::Look{.name = QString::fromStdString(device.name()),
                                 .subtitle = deviceRowSubtitle(device),
                                 .selected = selected,
                                 .connecting = selected && connecting_});
    return ShownRow{section, row, item};
}

QWidget* ConnectPage::takeSiteHeading(std::map<QString, QPointer<QWidget>>& old, const QString& key,
                                      const QString& name) {
    QWidget* heading = nullptr;
    if (const auto found = old.find(key); found != old.end()) {
        heading = found->second.data();
        old.erase(found);
    }
    if (heading == nullptr) {
        heading = makeListHeading(name, siteHeadingPixels, siteHeadingWeight, theme::accent,
                                  listContent_);
    }
    // Site headings are always recorded in built_, whereas for rows the target map is passed in.
    built_[key] = heading;
    return heading;
}

void ConnectPage::buildList() {
    // The previous widgets move to old. Each one that is reused is taken out of it, and whatever
    // is left at the end is deleted.
    std::map<QString, QPointer<QWidget>> old = std::exchange(built_, {});
    shownRows_.clear();
    std::vector<QWidget*> order;
    // Rows are keyed by section, serial and address, and by how many rows
    // of the same section came before with the same two.
    std::map<QString, int> seen;
    const auto keyOf = [&seen](const QString& prefix, const Device& device) -> QString {
        const QString base = prefix + QLatin1Char('/') + QString::number(device.serial()) +
                             QLatin1Char('/') + SelectedDevice::addressText(device);
        // For example, two local devices with serial 5 at one address A get the keys local/5/A#0
        // and local/5/A#1, so duplicates keep separate widgets.
        return base + QLatin1Char('#') + QString::number(seen[base]++);
    };
    const auto addRow = [&](Section section, const QString& prefix, const Device& device) {
        const ShownRow shown = takeRow(old, built_, keyOf(prefix, device), section, device);
        shownRows_.push_back(shown);
        order.push_back(shown.item);
    };

    order.push_back(localHeading_);
    for (const DevicePtr& device : *localDevices_) {
        if (device) {
            addRow(Section::local, QStringLiteral("local"), *device);
        }
    }
    // Manual rows are placed inside manualBlock_, and only the block itself joins the column
    // order.
    buildManualRows();
    // An empty manual list drops the heading and the block, but the add button still shows.
    if (!manualDevices_->empty()) {
        order.push_back(manualHeading_);
        order.push_back(manualBlock_);
    }
    order.push_back(addButton_);
    cloudHeading_->setRefresh(cloudSignedIn_, cloudRefreshEnabled_);
    order.push_back(cloudHeading_);
    if (!cloudSignedIn_) {
        order.push_back(cloudCard_);
    } else {
        int index = 0;
        for (const CloudSite& site : *cloudSites_) {
            // The prefix carries the site's position, so the same device in two sites gets
            // distinct keys. Empty sites still advance the index, which keeps the keys of later
            // sites stable.
            const QString prefix = QStringLiteral("cloud/%1").arg(index++);
            if (site.devices.empty()) {
                continue;
            }
            const QString name = QString::fromStdString(site.name);
            // The heading key includes the site name, so a renamed site gets a new heading widget.
            QWidget* heading = takeSiteHeading(old, QStringLiteral("site/") + prefix + name, name);
            order.push_back(heading);
            for (const DevicePtr& device : site.devices) {
                if (device) {
                    addRow(Section::cloud, prefix, *device);
                }
            }
        }
    }

    for (auto& [key, widget] : old) {
        if (widget != nullptr) {
            // Later: the widget may be the one whose tap led here.
            widget->hide();
            widget->deleteLater();
        }
    }
    // Only the layout items are deleted. The widgets stay children of listContent_ and are added
    // back below in the new order.
    while (QLayoutItem* item = column_->takeAt(0)) {
        delete item;
    }
    // The fixed widgets that are left out of this build are hidden, not deleted.
    for (QWidget* persistent : std::initializer_list<QWidget*>{
             localHeading_, manualHeading_, manualBlock_, addButton_, cloudHeading_, cloudCard_}) {
        if (std::find(order.begin(), order.end(), persistent) == order.end()) {
            persistent->hide();
        }
    }
    for (QWidget* widget : order) {
        column_->addWidget(widget, 0, widget == addButton_ ? Qt::AlignHCenter : Qt::Alignment());
        widget->show();
    }
    // The trailing stretch keeps the items packed at the top when they are shorter than the view.
    column_->addStretch(1);
}

void ConnectPage::buildManualRows() {
    manualKeys_.clear();
    manualKeys_.reserve(manualDevices_->size());
    // Keyed as the other rows; only devices that are there get a row.
    QHash<QString, int> seen;
    // Null entries get no key, so each key is paired with its position in manualDevices_, and that
    // position can differ from the row's index in the block.
    for (std::size_t i = 0; i < manualDevices_->size(); ++i) {
        if (const DevicePtr& device = (*manualDevices_)[i]) {
            const QString base = QStringLiteral("manual/") + QString::number(device->serial()) +
                                 QLatin1Char('/') + SelectedDevice::addressText(*device);
            manualKeys_.emplace_back(base + QLatin1Char('#') + QString::number(seen[base]++), i);
        }
    }
    const int count = static_cast<int>(manualKeys_.size());
    // The height covers count rows with gaps only between them, so 3 rows of height h with gap g
    // give 3h + 2g.
    manualBlock_->setFixedHeight(count > 0 ? count * (DeviceRow::rowHeight + rowGap) - rowGap : 0);
    placeManualRows();
}

void ConnectPage::placeManualRows() {
    // Rows made last time move to old. Those still in range are reused, and the rest are deleted
    // below.
    std::map<QString, QPointer<QWidget>> old = std::exchange(manualBuilt_, {});
    manualShown_.clear();
    const int count = static_cast<int>(manualKeys_.size());
    if (count > 0 && networkAvailable_) {
        // The part of the block in view, and as much again above and below,
        // so that a drag or a flick finds its rows made.
        const int pitch = DeviceRow::rowHeight + rowGap;
        const int viewHeight = list_->viewport()->height();
        const int margin = std::max(viewHeight, manualRowsMargin);
        // The scroll value minus the block's y gives the top of the view in block coordinates. For
        // example, with scroll 1000, block y 400 and view height 600, the margin is 640, top is
        // -40 and bottom is 1840. With a pitch of 80, that makes rows 0 to 23.
        const int top = list_->verticalScrollBar()->value() - manualBlock_->y() - margin;
        const int bottom = top + viewHeight + 2 * margin;
        const int first = std::clamp(top / pitch, 0, count);
        const int last = std::clamp(bottom / pitch + 1, first, count);
        for (int index = first; index < last; ++index) {
            const auto& [key, position] = manualKeys_[static_cast<std::size_t>(index)];
            // The list may have lost devices in place since it was keyed; the
            // rebuild that follows such a change keys it anew.
            const DevicePtr device =
                position < manualDevices_->size() ? (*manualDevices_)[position] : nullptr;
            if (!device) {
                continue;
            }
            // Manual rows are recorded in manualBuilt_, and also in manualShown_ by index, so rows
            // and shownItems list them top to bottom.
            const ShownRow shown = takeRow(old, manualBuilt_, key, Section::manual, *device);
            shown.item->setGeometry(0, index * pitch, manualBlock_->width(), DeviceRow::rowHeight);
            shown.item->show();
            manualShown_.emplace(index, shown);
        }
    }
    for (auto& [key, widget] : old) {
        if (widget != nullptr) {
            // Later: the widget may be the one whose tap led here.
            widget->hide();
            widget->deleteLater();
        }
    }
}

bool ConnectPage::eventFilter(QObject* watched, QEvent* event) {
    // Only size and position changes trigger placement, and the base filter still sees every
    // event.
    const bool geometry = event->type() == QEvent::Resize || event->type() == QEvent::Move;
    if (geometry && (watched == manualBlock_ || watched == list_->viewport())) {
        placeManualRows();
    }
    return PageState::eventFilter(watched, event);
}

// For the manual section, this returns only the rows currently made near the view, not one row per
// manual device.
std::vector<DeviceRow*> ConnectPage::rows(Section section) const {
    std::vector<DeviceRow*> out;
    if (section == Section::manual) {
        for (const auto& [index, shown] : manualShown_) {
            out.push_back(shown.row);
        }
        return out;
    }
    for (const ShownRow& shown : shownRows_) {
        if (shown.section == section) {
            out.push_back(shown.row);
        }
    }
    return out;
}

// Describes the column from top to bottom as text, one entry per heading, button, card or row,
// with the whole manual block expanded. Without a network it gives only the no-network text.
QStringList ConnectPage::shownItems() const {
    const auto rowItem = [](const ShownRow& shown) -> QString {
        return sectionName(shown.section) + QLatin1Char(' ') + shown.row->look().name +
               QStringLiteral(" (") + shown.row->look().subtitle + QLatin1Char(')');
    };
    QStringList items;
    if (!networkAvailable_) {
        items << QStringLiteral("no network ") + noNetwork_->text();
        return items;
    }
    for (int i = 0; i < column_->count(); ++i) {
        QWidget* widget = column_->itemAt(i)->widget();
        if (widget == nullptr) {
            continue;
        }
        if (widget == localHeading_ || widget == manualHeading_) {
            items << QStringLiteral("heading ") + static_cast<ElidedText*>(widget)->text();
        } else if (widget == addButton_) {
            items << QStringLiteral("add");
        } else if (widget == cloudHeading_) {
            items << QStringLiteral("heading ") + cloudHeading_->title().text() +
                         (cloudHeading_->refreshButton().isVisibleTo(cloudHeading_)
                              ? QStringLiteral(" with refresh")
                              : QString());
        } else if (widget == cloudCard_) {
            items << QStringLiteral("card ") + cloudCard_->text();
        } else if (widget == manualBlock_) {
            for (const auto& [index, shown] : manualShown_) {
                items << rowItem(shown);
            }
        } else if (auto* heading = qobject_cast<ElidedText*>(widget)) {
            items << QStringLiteral("site ") + heading->text();
        } else {
            // Any remaining widget is a row, found in shownRows_ by its item.
            for (const ShownRow& shown : shownRows_) {
                if (shown.item == widget) {
                    items << rowItem(shown);
                }
            }
        }
    }
    return items;
}

}  // namespace qr
