#pragma once

#include <QSize>
#include <QString>

#include "ui/frame/PageBarValues.hpp"
#include "ui/kit/PageFactory.hpp"
#include "ui/kit/PageState.hpp"

namespace qr {

class GlyphButton;
class IconButton;
class TopBarTitle;
class TopBarUsersBadge;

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
    static constexpr qreal refreshIconSide = 34;
    static constexpr qreal settingsIconSide = 22;
    static constexpr const char* refreshImage = ":/assets/images/ic_refresh.png";
    static constexpr const char* settingsImage = ":/assets/images/ic_settings.png";

    // Sets what makes the page that the settings icon opens; without it the
    // icon opens an empty page with a back arrow.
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
    void goBack();
    void refresh();
    void openSettings();
    void placeItems();

    PageBarValues values_;
    GlyphButton* back_;
    TopBarTitle* title_;
    TopBarUsersBadge* users_;
    IconButton* refresh_;
    IconButton* settings_;
};

}  // namespace qr
