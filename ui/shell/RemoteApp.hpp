#pragma once

#include <QWidget>

#include "ui/shell/ShellBehaviour.hpp"
#include "ui/shell/ShellPages.hpp"

namespace qr {

class Navigator;
class RestorationScope;

// The root view: keeps the layout mode up to date with the window's height
// before anything below lays out, and holds the app's navigator (the shell is
// its first route, made with `pages`) and the restoration scope "root".
// Needs the services.
class RemoteApp : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* title = "Quillon Remote";

    explicit RemoteApp(ShellPages pages, QWidget* parent = nullptr,
                       ShellBehaviour shell = ShellBehaviour::followsAppState);
    // Screens first, then the cloud account forgets the navigator.
    ~RemoteApp() override;

    Navigator& navigator() const { return *navigator_; }
    RestorationScope& restorationScope() const { return *restoration_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    RestorationScope* restoration_;
    Navigator* navigator_;
};

}  // namespace qr
