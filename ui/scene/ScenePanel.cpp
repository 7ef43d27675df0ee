#include "ui/scene/ScenePanel.hpp"

namespace qr {

ScenePanel::ScenePanel(ZoneScene scene, std::optional<int> initialTabIndex,
                       std::function<void(int tab)> onTabChanged, QWidget* parent)
    : PageState(parent),
      scene_(std::move(scene)),
      initialTabIndex_(initialTabIndex),
      onTabChanged_(std::move(onTabChanged)) {}

ScenePanel::~ScenePanel() = default;

}  // namespace qr
