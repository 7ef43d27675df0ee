#pragma once

#include <QWidget>

#include <functional>
#include <optional>

#include "core/AppStateNotifiers.hpp"
#include "ui/kit/PageState.hpp"
#include "ui/scenekit/LiveScene.hpp"

namespace qr {

class ElidedText;
class IconButton;
class PageFrame;
class PanelTabBar;
class ScenePanelListener;

// The page on which the user edits one scene of the connected device: its
// name, the favourite, play/pause and reset icons, and the tabs the device
// offers, every one kept alive while the panel is open. Pushed by
// openScenePanel; leaving it by its back control or the system back
// completes its route with true.
class ScenePanel : public PageState {
    Q_OBJECT

public:
    static constexpr int namePixels = 24;
    static constexpr int nameWidth = 210;
    static constexpr int nameMaxLines = 4;
    static constexpr int nameTopInsetTall = 13;
    static constexpr int headerGap = 32;
    static constexpr int iconInset = 25;
    static constexpr int tabBarWidth = 400;
    static constexpr int tabBarHeight = 50;
    static constexpr int tabBarLeftWide = 62;
    static constexpr int tabBarSideTall = 37;
    static constexpr const char* favouriteOnImage = ":/assets/images/ic_favorite_on.png";
    static constexpr const char* favouriteOffImage = ":/assets/images/ic_favorite_off.png";
    static constexpr const char* playImage = ":/assets/images/ic_play.png";
    static constexpr const char* pauseImage = ":/assets/images/ic_pause.png";
    static constexpr const char* resetImage = ":/assets/images/ic_reset.png";

    ScenePanel(ZoneScene scene, std::optional<int> initialTabIndex,
               std::function<void(int tab)> onTabChanged, QWidget* parent = nullptr);
    ~ScenePanel() override;

    // The scene as the app state holds it now. The panel shows the name it
    // was opened with, which may differ (two scenes of one number).
    const ZoneScene& scene() const { return scene_.get(); }
    ZoneScene& editScene() { return scene_.edit(); }

    // Fields, fixed when the panel is made but for the users count and the
    // selected tab.
    int selectedTabIndex() const { return selectedTabIndex_; }
    bool showPause() const { return showPause_; }
    bool isRemote() const { return isRemote_; }
    const std::optional<UsersCount>& remoteUsers() const { return remoteUsers_; }
    void setRemoteUsers(std::optional<UsersCount> users);
    // The tab bar's selection: stores it in the preferences when they are
    // loaded and tells the opener.
    void selectTab(int index);

    // What is built, for the tests.
    PageFrame& frame() const { return *frame_; }
    PanelTabBar& tabBar() const { return *tabBar_; }
    ElidedText& nameText() const { return *name_; }
    IconButton& favouriteButton() const { return *favourite_; }
    IconButton& playPauseButton() const { return *playPause_; }
    IconButton& resetButton() const { return *reset_; }
    QWidget& header() const;

protected:
    void start() override;
    void build() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class Header;

    ScenePanelListener& panelListener() const;
    bool scenePaused() const;
    void arrange();

    LiveScene scene_;
    std::function<void(int tab)> onTabChanged_;
    const bool showPause_;
    const bool isRemote_;
    std::optional<UsersCount> remoteUsers_;
    int selectedTabIndex_ = 0;
    // The header's height when the page was last arranged.
    int arrangedHeaderHeight_ = -1;
    PageFrame* frame_;
    QWidget* body_;
    Header* header_;
    ElidedText* name_;
    IconButton* favourite_;
    IconButton* playPause_;
    IconButton* reset_;
    PanelTabBar* tabBar_;
};

}  // namespace qr
