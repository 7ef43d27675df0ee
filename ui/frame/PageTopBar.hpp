#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "core/AppStateNotifiers.hpp"
#include "ui/kit/PageState.hpp"

namespace qr {

class GlyphButton;
class IconButton;

// What a page gives its top bar (through its frame) at every build.
struct PageBarValues {
    // Not shown in the landscape bar; the frame always passes it empty.
    QString title{};
    bool showUsers = false;
    // Users of the connected remote device; none shows "-".
    std::optional<UsersCount> users{};
    bool showSettings = false;
    // The back arrow; with it neither refresh nor settings shows.
    bool showBack = false;
    bool showRefresh = false;
    // Run by the refresh icon while `refreshEnabled`.
    std::function<void()> onRefresh{};
    // Run by the back arrow instead of closing the page; the frame never
    // passes one.
    std::function<void()> onBack{};
    bool refreshEnabled = true;
};

// The values each page passes, in one place.
namespace pageBar {

PageBarValues connectPage(bool refreshEnabled, std::function<void()> onRefresh);
PageBarValues homePage(bool remoteDevice, std::optional<UsersCount> users);
PageBarValues zoneScenesPage(bool remoteDevice, std::optional<UsersCount> users);
PageBarValues brondPage();
PageBarValues scenePanel(bool remoteDevice, std::optional<UsersCount> users);
PageBarValues settingsPage();

}  // namespace pageBar

// The bar along the top of every page: the back arrow at the start, then the
// title; at the end the users count, the refresh icon and the settings icon.
// Only its items take the pointer: between them, presses reach the page
// below. It has no fields of its own; the values come from its page.
class PageTopBar : public PageState {
    Q_OBJECT

public:
    static constexpr int barHeight = 60;
    static constexpr int endPadding = 20;
    static constexpr int itemGap = 16;
    static constexpr int backGlyphPixels = 24;
    static constexpr int titlePixels = 22;
    static constexpr int usersGlyphPixels = 24;
    static constexpr int usersTextPixels = 16;
    static constexpr qreal refreshIconSide = 34;
    static constexpr qreal settingsIconSide = 22;
    static constexpr const char* refreshImage = ":/assets/images/ic_refresh.png";
    static constexpr const char* settingsImage = ":/assets/images/ic_settings.png";

    // Makes the page that the settings icon opens; without one it opens an
    // empty page with a back arrow.
    using PageFactory = std::function<std::unique_ptr<QWidget>()>;
    static void setSettingsPageFactory(PageFactory factory);

    explicit PageTopBar(QWidget* parent = nullptr);
    ~PageTopBar() override;

    // Shown from the next frame on.
    void setValues(PageBarValues values);
    const PageBarValues& values() const { return values_; }

    // The items, for the page's tests; each is hidden when not shown.
    GlyphButton& backButton() const { return *back_; }
    IconButton& refreshButton() const { return *refresh_; }
    IconButton& settingsButton() const { return *settings_; }
    QWidget& usersBadge() const;
    // "Users: 3", "Users: -".
    QString usersText() const;
    QString shownTitle() const;

    QSize sizeHint() const override;

protected:
    void build() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class UsersBadge;
    class TitleText;

    void goBack();
    void refresh();
    void openSettings();
    void placeItems();

    PageBarValues values_;
    GlyphButton* back_;
    TitleText* title_;
    UsersBadge* users_;
    IconButton* refresh_;
    IconButton* settings_;
};

}  // namespace qr
