#pragma once

#include <QWidget>

#include <functional>

#include "ui/shell/ShellBehaviour.hpp"
#include "ui/shell/ShellPages.hpp"

namespace qr {

class RemoteApp;

// The main window: the root view, titled "Quillon Remote". Closing it ends
// the program, also while another window (a sign-in) is open.
class MainWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr int startWidth = 1024;
    static constexpr int startHeight = 600;

    explicit MainWindow(ShellPages pages, QWidget* parent = nullptr,
                        ShellBehaviour shell = ShellBehaviour::followsAppState);

    RemoteApp& remoteApp() const { return *app_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    RemoteApp* app_;
};

// Brings the window out of full screen, maximized or minimized, sizes it to
// 1024 x 600 (also its minimum), centres it on the screen that holds the
// pointer (the primary one when none does), then calls `ready`.
void applyWindowOptions(QWidget& window, const std::function<void()>& ready);
// Shows the window as the active one, restored, with the focus.
void showAndFocusWindow(QWidget& window);

}  // namespace qr
