#include "ui/shell/Startup.hpp"

#include <QTimer>

#include <utility>

#include "core/AppServices.hpp"
#include "ui/kit/AppLayout.hpp"
#include "ui/shell/MainWindow.hpp"

namespace qr {

std::unique_ptr<MainWindow> startMainWindow(AppServices& services, ShellPages pages,
                                            ShellBehaviour shell) {
    // Both exist before the first build reads them.
    AppLayout::instance();
    services.loadSettings();

    auto window = std::make_unique<MainWindow>(std::move(pages), nullptr, shell);
    MainWindow* shown = window.get();
    // The root view may build before the window shows; the options are not
    // waited for.
    QTimer::singleShot(
        0, shown, [shown] { applyWindowOptions(*shown, [shown] { showAndFocusWindow(*shown); }); });
    return window;
}

}  // namespace qr
