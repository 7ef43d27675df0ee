#pragma once

#include <QPointer>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "ui/kit/PageState.hpp"
#include "ui/kit/RestorableValue.hpp"
#include "ui/shell/ShellBehaviour.hpp"
#include "ui/shell/ShellPages.hpp"

namespace qr {

class MainNavigationListener;
class NavigationFrame;
class ReconnectSplash;
class Scheduler;

// The rail's entries as tabs: the tabs of `tabs` the rail offers now, in
// list order (the Brond panel's tab only while `brondTabShown`). None for a
// position that is no tab (an empty entry, or outside the rail).
std::optional<int> tabForRailEntry(const std::vector<TabEntry>& tabs, int entry,
                                   bool brondTabShown);
// How many entries the rail keeps: as many as it offers with every tab shown.
int railEntryCount(const std::vector<TabEntry>& tabs);

// The navigation shell: the navigator's first route, alive for the whole run.
// Its page state keeps which page is shown (one of the tab pages, or the page
// of one zone) and the flags the frame reads; the shell's listener, which
// follows the application state, writes them through the setters. It shows
// the NavigationFrame and, while the splash flag is set, the reconnect splash
// above it. Unless made view-only, it makes its listener with itself and
// starts it in its start step, and hands it the application's life cycle.
class MainNavigation : public PageState {
    Q_OBJECT

public:
    // The restoration bucket and the ids of its values.
    static constexpr const char* bucketId = "nav_bar";
    static constexpr const char* mainPageIndexId = "nav_main_page_index";
    static constexpr const char* zonePageIndexId = "nav_zone_page_index";
    static constexpr const char* isMainId = "nav_is_main";
    static constexpr const char* zoneEditPageSceneId = "nav_zone_edit_page_scene";

    // The shell of `pages`: their tabs (a tab without factory shows a
    // placeholder, a page on the page background), their zone pages and
    // their clock.
    explicit MainNavigation(ShellPages pages,
                            ShellBehaviour behaviour = ShellBehaviour::followsAppState,
                            QWidget* parent = nullptr);
    ~MainNavigation() override;

    // The position of the first tab with `role`; the first tab when none has.
    int tabWithRole(TabEntry::Role role) const;

    // Fields.
    const std::vector<TabEntry>& tabs() const { return tabs_; }
    const std::vector<ZonePageEntry>& zonePages() const { return *zonePages_; }
    int tabIndex() const { return tabIndex_; }
    bool isMain() const { return isMain_; }
    bool deviceConnected() const { return deviceConnected_; }
    bool brondTabShown() const { return brondTabShown_; }
    bool railExtended() const { return railExtended_; }
    bool messageDialogOpen() const { return messageDialogOpen_; }
    bool passwordDialogOpen() const { return passwordDialogOpen_; }
    bool splashShown() const { return splashShown_; }
    // The restorable values.
    std::optional<int> mainPageIndex() const { return mainPageIndex_.value(); }
    std::optional<int> zonePageIndex() const { return zonePageIndex_.value(); }
    std::optional<bool> storedIsMain() const { return storedIsMain_.value(); }
    std::optional<int> zoneEditPageScene() const { return zoneEditPageScene_.value(); }

    // Setters: each changes its field and asks for a rebuild, so several in
    // one callback give one build.
    void setTabIndex(int index);
    void setIsMain(bool isMain);
    void setZonePageIndex(std::optional<int> index);
    void setZonePages(std::vector<ZonePageEntry> pages);
    void setBrondTabShown(bool shown);
    void setDeviceConnected(bool connected);
    void setSplashShown(bool shown);
    void setMessageDialogOpen(bool open);
    void setPasswordDialogOpen(bool open);
    // The other three restorable values are only ever cleared.
    void clearMainPageIndex();
    void clearStoredIsMain();
    void clearZoneEditPageScene();

    // Closes every dialog and pushed page without running their buttons.
    void popToFirstRoute();

    // The page to show now, made when it became current (the frame asks for
    // it in its build). A zone page is shown only while its position lies in
    // the zone list; asked for one that does not, it shows "Connect" for one
    // frame and then the main tabs again.
    QWidget* currentPage();
    // A rail entry chosen; only "Connect" without a connected device.
    void onTabSelected(int railEntry, bool deviceConnected);
    // A zone entry chosen, by its position in the zone list.
    void onZoneSelected(int zoneEntry);
    // Closes the open rail, opens the closed one.
    void toggleRail();

    // The listener's selections: a tab page (main tabs, then the tab), a
    // zone page (zone pages, then the position), and the splash's Skip. A
    // view-only shell does only what shows: for Skip, the splash goes and
    // "Connect" is shown.
    void selectPage(int tab);
    void selectZonePage(std::optional<int> index);
    void skipReconnect();

    // None when view-only.
    MainNavigationListener* navigationListener() const { return navigationListener_; }

    // What is built now, for the tests.
    NavigationFrame& frame() const { return *frame_; }
    ReconnectSplash* splash() const { return splash_; }
    QWidget* shownPage() const { return page_; }

protected:
    void start() override;
    void build() override;
    void onDispose() override;
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Which page is shown: a tab or a zone position, with (for a zone) the
    // zone list it came from; a new one makes a new page.
    struct PageKey {
        bool zone = false;
        int index = 0;
        std::uint64_t zones = 0;
        friend bool operator==(const PageKey&, const PageKey&) = default;
    };

    bool zonePageInRange() const;
    // The factory of a tab; a placeholder's for a position outside the list.
    PageFactory tabPage(int tab) const;
    void showPage(const PageKey& key, const PageFactory& make);
    void dropPage();
    void updateSplash();

    ZonePageFactory zoneFactory_;
    Scheduler* scheduler_;
    MainNavigationListener* navigationListener_ = nullptr;
    QMetaObject::Connection lifecycle_;

    std::vector<TabEntry> tabs_;
    ZonePages zonePages_ = std::make_shared<const std::vector<ZonePageEntry>>();
    int tabIndex_ = 0;
    bool isMain_ = true;
    bool deviceConnected_ = false;
    bool brondTabShown_ = false;
    bool railExtended_ = true;
    bool messageDialogOpen_ = false;
    bool passwordDialogOpen_ = false;
    bool splashShown_ = false;
    RestorableValue<int> mainPageIndex_{mainPageIndexId};
    RestorableValue<int> zonePageIndex_{zonePageIndexId};
    RestorableValue<bool> storedIsMain_{isMainId, true};
    RestorableValue<int> zoneEditPageScene_{zoneEditPageSceneId};

    NavigationFrame* frame_;
    ReconnectSplash* splash_ = nullptr;
    QPointer<QWidget> page_;
    PageKey pageKey_;
    std::uint64_t zonesGeneration_ = 0;
    // A zone page was asked for outside the list: back to the main tabs
    // once the frame that shows "Connect" instead has been painted.
    bool fallbackPending_ = false;
};

// The shell's page state under the name the screens use for it.
using MainNavigationState = MainNavigation;

}  // namespace qr
