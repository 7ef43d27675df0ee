/*
 * Pushes a ScenePanel onto the navigator of the page that holds `context`, starting on the tab
 * stored in the settings when settings are available. The route turns a system back into the same
 * pop the panel's own back makes, with result true. onComplete runs the refresh only for a result
 * that is a true bool.
 */
#include "ui/scene/OpenScenePanel.hpp"

#include <QPointer>

#include <memory>
#include <optional>

#include "core/AppServices.hpp"
#include "ui/kit/Navigator.hpp"
#include "ui/scene/ScenePanel.hpp"

namespace qr {

void openScenePanel(QWidget& context, const ZoneScene& scene,
                    std::function<void(int tab)> onTabChanged, std::function<void()> onRefresh) {
    Navigator* navigator = Navigator::of(&context);
    if (navigator == nullptr) {
        // Without a navigator, nothing opens.
        return;
    }
    std::optional<int> remembered;
    if (const AppSettings* settings = appServices().settings()) {
        remembered = settings->loadPreviousTabIndex();
    }
    auto panel = std::make_unique<ScenePanel>(scene, remembered, std::move(onTabChanged));
    // The QPointer lets the back handler see whether the panel is already gone.
    QPointer<ScenePanel> shown = panel.get();
    Navigator::RouteOptions route;
    // The system back leaves the panel as its back arrow does: with true, so
    // the opener refreshes.
    route.canPop = [shown] {
        if (shown != nullptr) {
            QMetaObject::invokeMethod(
                shown.data(),
                [shown] {
                    if (Navigator* from = Navigator::of(shown.data())) {
                        from->popRoute(shown.data(), QVariant(true));
                    }
                },
                Qt::QueuedConnection);
        }
        // Returning false stops the navigator's own pop; the queued pop runs on a later turn
        // instead.
        return false;
    };
    route.onComplete = [refresh = std::move(onRefresh)](const QVariant& result) {
        if (result.typeId() == QMetaType::Bool && result.toBool() && refresh) {
            refresh();
        }
    };
    navigator->push(std::move(panel), std::move(route));
}

}  // namespace qr
