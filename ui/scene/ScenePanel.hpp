#pragma once

#include <functional>
#include <optional>

#include "ui/kit/PageState.hpp"
#include "ui/scenekit/LiveScene.hpp"

namespace qr {

// The page on which the user edits one scene of the connected device: its
// name, the favourite, play/pause and reset icons, and the tabs the device
// offers. Pushed by openScenePanel; its back control completes its route with
// true.
class ScenePanel : public PageState {
    Q_OBJECT

public:
    ScenePanel(ZoneScene scene, std::optional<int> initialTabIndex,
               std::function<void(int tab)> onTabChanged, QWidget* parent = nullptr);
    ~ScenePanel() override;

    const ZoneScene& scene() const { return scene_.get(); }

private:
    LiveScene scene_;
    std::optional<int> initialTabIndex_;
    std::function<void(int tab)> onTabChanged_;
};

}  // namespace qr
