#include "ui/scene/OpenScenePanel.hpp"

#include <memory>
#include <optional>

#include "app/AppServices.hpp"
#include "ui/kit/Navigator.hpp"
#include "ui/scene/ScenePanel.hpp"

namespace qr {

void openScenePanel(QWidget& context, const ZoneScene& scene,
                    std::function<void(int tab)> onTabChanged, std::function<void()> onRefresh) {
    Navigator* navigator = Navigator::of(&context);
    if (navigator == nullptr) {
        return;
    }
    std::optional<int> remembered;
    if (const AppSettings* settings = appServices().settings()) {
        remembered = settings->loadPreviousTabIndex();
    }
    navigator->pushPage(
        std::make_unique<ScenePanel>(scene, remembered, std::move(onTabChanged)),
        [refresh = std::move(onRefresh)](const QVariant& result) {
            if (result.typeId() == QMetaType::Bool && result.toBool() && refresh) {
                refresh();
            }
        });
}

}  // namespace qr
