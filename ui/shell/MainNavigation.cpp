/*
 * Builds the app shell: a NavigationFrame filling the widget, with a ReconnectSplash above it
 * while the splash flag is set. Each setter stores a field and asks for a rebuild. build packs the
 * fields and callbacks into the frame's Content, and the frame pulls currentPage, which makes a
 * page only when the page key changes. With a listener, selections go through it; a view-only
 * shell applies them itself. Restorable values register in start and unregister in onDispose. A
 * zone position outside the list shows "Connect" for one painted frame, then the main tabs.
 */
#include "ui/shell/MainNavigation.hpp"

#include <QEvent>
#include <QGuiApplication>
#include <QMetaObject>
#include <QPainter>
#include <QResizeEvent>

#include "device/base/Scheduler.hpp"
#include "ui/frame/PageFrame.hpp"
#include "ui/kit/Navigator.hpp"
#include "ui/kit/RestorationScope.hpp"
#include "ui/shell/MainNavigationListener.hpp"
#include "ui/shell/NavigationFrame.hpp"
#include "ui/shell/ReconnectSplash.hpp"
#include "ui/theme/Theme.hpp"

namespace qr {

namespace {

// What stands in for a page that is not built yet: the page background.
class PlaceholderPage : public PageState {
public:
    // The whole rect is painted here, so Qt need not clear behind the placeholder.
    PlaceholderPage() { setAttribute(Qt::WA_OpaquePaintEvent); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        PageFrame::paintBackground(painter, rect());
    }
};

std::unique_ptr<QWidget> makePlaceholder() {
    return std::make_unique<PlaceholderPage>();
}

// After this, every tab's factory can be called without first checking whether it is empty.
PageFactory orPlaceholder(PageFactory factory) {
    return factory ? std::move(factory) : PageFactory(makePlaceholder);
}

}  // namespace

namespace {

// Rail modes other than these two never put a tab on the rail.
bool offeredByRail(const TabEntry& tab, bool brondTabShown) {
    return tab.rail == TabEntry::Rail::always ||
           (tab.rail == TabEntry::Rail::withBrondPanel && brondTabShown);
}

}  // namespace

// Counts only the offered tabs, in list order. With rails [always, withBrondPanel, always] and
// brondTabShown false, entry 1 is tab 2; with it true, entry 1 is tab 1. A negative or too-large
// entry gives nullopt.
std::optional<int> tabForRailEntry(const std::vector<TabEntry>& tabs, int entry,
                                   bool brondTabShown) {
    int position = 0;
    for (std::size_t tab = 0; tab < tabs.size(); ++tab) {
        if (offeredByRail(tabs[tab], brondTabShown)) {
            if (position == entry) {
                return static_cast<int>(tab);
            }
            ++position;
        }
    }
    return std::nullopt;
}

// Counts as if the Brond panel tab were shown, so the rail's slot count stays the same whether or
// not that tab is offered.
int railEntryCount(const std::vector<TabEntry>& tabs) {
    int count = 0;
    for (const TabEntry& tab : tabs) {
        if (offeredByRail(tab, true)) {
            ++count;
        }
    }
    return count;
}

// frame_ is sized from tabs_, which is declared before it and so initialized first. A null
// scheduler falls back to Scheduler::system().
MainNavigation::MainNavigation(ShellPages pages, ShellBehaviour behaviour, QWidget* parent)
    : PageState(parent),
      zoneFactory_(std::move(pages.zone)),
      scheduler_(pages.scheduler != nullptr ? pages.scheduler : &Scheduler::system()),
      tabs_(std::move(pages.tabs)),
      frame_(new NavigationFrame(railEntryCount(tabs_), this)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    for (TabEntry& tab : tabs_) {
        tab.page = orPlaceholder(std::move(tab.page));
    }
    // The raw pointer is taken before ownership moves into setListener. For any other behaviour it
    // stays null, which puts the selection methods on their direct path.
    if (behaviour == ShellBehaviour::followsAppState) {
        auto listener = std::make_unique<MainNavigationListener>(*this);
        navigationListener_ = listener.get();
        setListener(std::move(listener));
    }
}

MainNavigation::~MainNavigation() {
    // The pages and the splash go before the fields their callbacks read.
    dispose();
    delete splash_;
    delete frame_;
}

// With no tab of that role this gives 0. For an empty tab list, tabPage then treats 0 as unknown
// and shows a placeholder.
int MainNavigation::tabWithRole(TabEntry::Role role) const {
    for (std::size_t tab = 0; tab < tabs_.size(); ++tab) {
        if (tabs_[tab].role == role) {
            return static_cast<int>(tab);
        }
    }
    return 0;
}

void MainNavigation::start() {
    // No scope above (a shell shown on its own): the values keep their
    // defaults, as when nothing was ever stored.
    if (auto* scope = RestorationScope::of(this)) {
        RestorationBucket& bucket = scope->bucket(bucketId);
        mainPageIndex_.registerIn(bucket);
        zonePageIndex_.registerIn(bucket);
        storedIsMain_.registerIn(bucket);
        zoneEditPageScene_.registerIn(bucket);
    }
    // The connection is kept so that onDispose can break it. Passing this as the context also
    // drops it when the shell is destroyed.
    if (navigationListener_ != nullptr) {
        lifecycle_ = connect(
            qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) { navigationListener_->onLifecycleChanged(state); });
    }
}

void MainNavigation::onDispose() {
    disconnect(lifecycle_);
    mainPageIndex_.unregister();
    zonePageIndex_.unregister();
    storedIsMain_.unregister();
    zoneEditPageScene_.unregister();
    // Cleared so that a later paint queues no return to the main tabs.
    fallbackPending_ = false;
    if (splash_ != nullptr) {
        PageState::disposeTree(splash_);
    }
    PageState::disposeTree(frame_);
}

void MainNavigation::setTabIndex(int index) {
    tabIndex_ = index;
    requestRebuild();
}

void MainNavigation::setIsMain(bool isMain) {
    isMain_ = isMain;
    requestRebuild();
}

void MainNavigation::setZonePageIndex(std::optional<int> index) {
    zonePageIndex_.setValue(index);
    requestRebuild();
}

// Each new list bumps the generation, which is part of a zone page's key, so even an unchanged
// position builds a fresh page from the new entry.
void MainNavigation::setZonePages(std::vector<ZonePageEntry> pages) {
    zonePages_ = std::make_shared<const std::vector<ZonePageEntry>>(std::move(pages));
    ++zonesGeneration_;
    requestRebuild();
}

void MainNavigation::setBrondTabShown(bool shown) {
    brondTabShown_ = shown;
    requestRebuild();
}

void MainNavigation::setDeviceConnected(bool connected) {
    deviceConnected_ = connected;
    requestRebuild();
}

void MainNavigation::setSplashShown(bool shown) {
    splashShown_ = shown;
    requestRebuild();
}

void MainNavigation::setMessageDialogOpen(bool open) {
    messageDialogOpen_ = open;
    requestRebuild();
}

void MainNavigation::setPasswordDialogOpen(bool open) {
    passwordDialogOpen_ = open;
    requestRebuild();
}

void MainNavigation::clearMainPageIndex() {
    mainPageIndex_.setValue(std::nullopt);
    requestRebuild();
}

void MainNavigation::clearStoredIsMain() {
    storedIsMain_.setValue(std::nullopt);
    requestRebuild();
}

void MainNavigation::clearZoneEditPageScene() {
    zoneEditPageScene_.setValue(std::nullopt);
    requestRebuild();
}

// Without a navigator above (a shell shown on its own), nothing is popped.
void MainNavigation::popToFirstRoute() {
    if (Navigator* navigator = Navigator::of(this)) {
        navigator->popUntilFirst();
    }
}

bool MainNavigation::zonePageInRange() const {
    const std::optional<int> index = zonePageIndex_.value();
    // The position must be set and lie in [0, size): with three zones, none, -1 and 3 are all out
    // of range.
    return index && *index >= 0 && *index < static_cast<int>(zonePages_->size());
}

QWidget* MainNavigation::currentPage() {
    // The main flag wins: a stored zone position is ignored while the main tabs are shown.
    if (isMain_) {
        showPage(PageKey{.zone = false, .index = tabIndex_}, tabPage(tabIndex_));
    } else if (zonePageInRange()) {
        const int index = *zonePageIndex_.value();
        const ZonePageEntry& entry = (*zonePages_)[static_cast<std::size_t>(index)];
        // The entry is captured by value, and the factory falls back to a placeholder when no zone
        // factory was given.
        showPage(PageKey{.zone = true, .index = index, .zones = zonesGeneration_},
                 [this, entry] { return zoneFactory_ ? zoneFactory_(entry) : makePlaceholder(); });
    } else {
        // No such zone page (the list is empty, or shorter than the position
        // says): "Connect" for this frame, the main tabs after it.
        const int connect = tabWithRole(TabEntry::Role::shownWithoutDevice);
        showPage(PageKey{.zone = false, .index = connect}, tabPage(connect));
        // update forces a paint; event then queues the return to the main tabs once that paint has
        // run.
        fallbackPending_ = true;
        update();
    }
    return page_;
}

PageFactory MainNavigation::tabPage(int tab) const {
    // An out-of-range tab, e.g. index 7 with five tabs, shows a placeholder rather than indexing
    // past the list.
    const bool known = tab >= 0 && tab < static_cast<int>(tabs_.size());
    return known ? tabs_[static_cast<std::size_t>(tab)].page : PageFactory(makePlaceholder);
}

void MainNavigation::showPage(const PageKey& key, const PageFactory& make) {
    // Same key and a live page: the page is kept, so rebuilds do not recreate it. page_ is a
    // QPointer, so a page deleted elsewhere reads as null and is made again.
    if (page_ != nullptr && key == pageKey_) {
        return;
    }
    dropPage();
    pageKey_ = key;
    std::unique_ptr<QWidget> page = make ? make() : makePlaceholder();
    // Released from the unique_ptr: from here the shell holds it only through page_ and deletes it
    // in dropPage.
    page_ = page.release();
}

void MainNavigation::dropPage() {
    if (page_ == nullptr) {
        return;
    }
    // Its page states end (their listeners leave) before the widgets go.
    QWidget* old = page_;
    // Cleared before disposal, so shownPage returns none while the old tree is torn down.
    page_ = nullptr;
    PageState::disposeTree(old);
    delete old;
}

void MainNavigation::onTabSelected(int railEntry, bool deviceConnected) {
    // Maps the entry with the current Brond panel flag. An entry that is no tab is ignored.
    const std::optional<int> tab = tabForRailEntry(tabs_, railEntry, brondTabShown_);
    if (!tab) {
        return;
    }
    // Without a connected device, only a tab of role shownWithoutDevice can be chosen; taps on the
    // others do nothing.
    if (deviceConnected ||
        tabs_[static_cast<std::size_t>(*tab)].role == TabEntry::Role::shownWithoutDevice) {
        selectPage(*tab);
    }
}

void MainNavigation::onZoneSelected(int zoneEntry) {
    selectZonePage(zoneEntry);
}

void MainNavigation::toggleRail() {
    railExtended_ = !railExtended_;
    requestRebuild();
}

void MainNavigation::selectPage(int tab) {
    // The listener sets the same two fields through the setters, so both paths leave the same
    // state.
    if (navigationListener_ != nullptr) {
        navigationListener_->selectPage(tab);
        return;
    }
    setIsMain(true);
    setTabIndex(tab);
}

void MainNavigation::selectZonePage(std::optional<int> index) {
    if (navigationListener_ != nullptr) {
        navigationListener_->selectZonePage(index);
        return;
    }
    setIsMain(false);
    setZonePageIndex(index);
}

void MainNavigation::skipReconnect() {
    if (navigationListener_ != nullptr) {
        navigationListener_->skipReconnect();
        return;
    }
    // The view-only Skip: "Connect" shown, zone position cleared, splash removed.
    selectPage(tabWithRole(TabEntry::Role::shownWithoutDevice));
    setZonePageIndex(std::nullopt);
    setSplashShown(false);
}

void MainNavigation::build() {
    NavigationFrame::Content content;
    content.tabs = tabs_;
    content.zonePages = zonePages_;
    content.tabIndex = tabIndex_;
    content.isMain = isMain_;
    content.deviceConnected = deviceConnected_;
    content.brondTabShown = brondTabShown_;
    content.railExtended = railExtended_;
    content.zonePageIndex = zonePageIndex_.value();
    // The frame pulls the page lazily through this callback, so a page is made only when the frame
    // asks for it.
    content.currentPage = [this] { return currentPage(); };
    content.onTabSelected = [this](int entry, bool connected) { onTabSelected(entry, connected); };
    content.onZoneSelected = [this](int entry) { onZoneSelected(entry); };
    content.toggleRail = [this] { toggleRail(); };
    // Geometry is set on every build as well as on resize, so the frame always covers the shell.
    frame_->setGeometry(rect());
    frame_->setContent(std::move(content));
    // Called after the frame gets its content, so a new splash is raised above the frame as it now
    // stands.
    updateSplash();
}

void MainNavigation::updateSplash() {
    // Only a change of the flag creates or destroys the splash, so repeated builds keep the same
    // splash.
    if (splashShown_ && splash_ == nullptr) {
        splash_ = new ReconnectSplash([this] { skipReconnect(); }, *scheduler_, this);
        splash_->setGeometry(rect());
        splash_->raise();
        splash_->show();
    } else if (!splashShown_ && splash_ != nullptr) {
        ReconnectSplash* old = splash_;
        // Cleared before disposal, as in dropPage.
        splash_ = nullptr;
        PageState::disposeTree(old);
        delete old;
    }
}

bool MainNavigation::event(QEvent* event) {
    // The base handles the paint first, so the frame showing "Connect" is drawn before the switch
    // back is posted.
    const bool handled = PageState::event(event);
    if (event->type() == QEvent::Paint && fallbackPending_) {
        // Cleared first, so a second paint before the queued call runs posts no second switch.
        fallbackPending_ = false;
        // After the frame, not inside its painting. Only while the position
        // still lies outside the list: a zone page chosen meanwhile stays.
        QMetaObject::invokeMethod(this, guarded([this] {
                                      if (!isMain_ && !zonePageInRange()) {
                                          setIsMain(true);
                                      }
                                  }),
                                  Qt::QueuedConnection);
    }
    return handled;
}

void MainNavigation::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    PageFrame::paintBackground(painter, rect());
}

void MainNavigation::resizeEvent(QResizeEvent*) {
    frame_->setGeometry(rect());
    // The splash, when present, covers the whole shell like the frame.
    if (splash_ != nullptr) {
        splash_->setGeometry(rect());
    }
}

}  // namespace qr
