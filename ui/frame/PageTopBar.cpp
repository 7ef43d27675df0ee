/*
 * Shows the items its values ask for and routes their taps. setValues stores the values and
 * requests a rebuild. build sets each item's visibility, text and tint, then calls placeItems.
 * placeItems lays the back arrow and title out from the start edge and the other items from the
 * end edge, then masks the bar to them. Back, refresh and settings act through the page's
 * Navigator. The settings page comes from one factory shared by every bar.
 */
#include "ui/frame/PageTopBar.hpp"

#include <QMargins>
#include <QRegion>
#include <QStyle>
#include <QVariant>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <utility>

#include "ui/controls/GlyphButton.hpp"
#include "ui/controls/IconButton.hpp"
#include "ui/frame/PageFrame.hpp"
#include "ui/frame/TopBarTitle.hpp"
#include "ui/frame/TopBarUsersBadge.hpp"
#include "ui/kit/Navigator.hpp"
#include "ui/theme/Icons.hpp"
#include "ui/theme/Theme.hpp"

namespace qr {

namespace {

// A function-local static: one factory for all bars, made on first use and replaced by
// setSettingsPageFactory.
PageFactory& settingsPageFactory() {
    static PageFactory factory;
    return factory;
}

// Until the settings page exists: a page that only goes back.
std::unique_ptr<QWidget> emptySettingsPage() {
    // The empty body with settings-page values gives a page whose only item is the back arrow.
    return std::make_unique<PageFrame>(new QWidget, pageBar::settingsPage());
}

constexpr QMargins backMargins(8, 8, 8, 8);
constexpr QMargins settingsMargins(6, 6, 6, 6);

}  // namespace

void PageTopBar::setSettingsPageFactory(PageFactory factory) {
    settingsPageFactory() = std::move(factory);
}

PageTopBar::PageTopBar(QWidget* parent)
    : PageState(parent),
      back_(new GlyphButton(theme::Icon::arrowBack, backGlyphPixels, theme::color(theme::accent),
                            this)),
      title_(new TopBarTitle(this)),
      users_(new TopBarUsersBadge(this)),
      refresh_(new IconButton(QString::fromLatin1(refreshImage),
                              QSizeF(refreshIconSide, refreshIconSide), this)),
      settings_(new IconButton(QString::fromLatin1(settingsImage),
                               QSizeF(settingsIconSide, settingsIconSide), this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    back_->setMirroredForRightToLeft(true);
    back_->setContentsMargins(backMargins);
    settings_->setContentsMargins(settingsMargins);
    back_->setOnTap([this] { goBack(); });
    refresh_->setOnTap([this] { refresh(); });
    settings_->setOnTap([this] { openSettings(); });
    // Every item starts hidden; build shows the ones the values ask for.
    for (QWidget* item :
         std::initializer_list<QWidget*>{back_, title_, users_, refresh_, settings_}) {
        item->hide();
    }
}

PageTopBar::~PageTopBar() = default;

void PageTopBar::setValues(PageBarValues values) {
    values_ = std::move(values);
    requestRebuild();
}

QWidget& PageTopBar::usersBadge() const {
    return *users_;
}

QString PageTopBar::usersText() const {
    return users_->text();
}

QString PageTopBar::shownTitle() const {
    return title_->isVisibleTo(this) ? title_->text() : QString();
}

QSize PageTopBar::sizeHint() const {
    return QSize(400, barHeight);
}

void PageTopBar::build() {
    const bool back = values_.showBack;
    back_->setVisible(back);
    title_->setText(values_.title);
    title_->setVisible(!values_.title.isEmpty());

    // A count of 3 reads "Users: 3", no count reads "Users: -"; the text is set even when the
    // badge is hidden.
    const QString count =
        values_.users ? QString::number(values_.users->count) : QStringLiteral("-");
    users_->setText(QStringLiteral("Users: ") + count);
    users_->setVisible(values_.showUsers);

    refresh_->setVisible(!back && values_.showRefresh);
    // A disabled refresh stays visible, greyed to the muted colour; refresh() also checks
    // refreshEnabled before running the callback.
    refresh_->setEnabled(values_.refreshEnabled);
    refresh_->setTint(theme::color(values_.refreshEnabled ? theme::accent : theme::muted));

    settings_->setVisible(!back && values_.showSettings);
    placeItems();
}

void PageTopBar::resizeEvent(QResizeEvent*) {
    placeItems();
}

void PageTopBar::placeItems() {
    const int h = height();
    // Centres each item vertically at its own size hint, mirrored for right-to-left layouts.
    const auto place = [this, h](QWidget* item, int x) {
        const QSize size = item->sizeHint();
        const QRect box(x, (h - size.height()) / 2, size.width(), size.height());
        item->setGeometry(QStyle::visualRect(layoutDirection(), rect(), box));
    };

    // The glyphs, not their tap boxes, line up with the end paddings.
    int start = endPadding;
    if (back_->isVisibleTo(this)) {
        // The arrow's box starts at 20 - 8 = 12, so its glyph starts at 20, and the title starts
        // at 20 + 24 + 16 = 60.
        place(back_, endPadding - backMargins.left());
        start = endPadding + backGlyphPixels + itemGap;
    }

    int end = width() - endPadding;
    if (settings_->isVisibleTo(this)) {
        // On a 400 px bar end becomes 380 + 6 = 386; a settings button 34 px wide then lands at
        // 352, its glyph ending at 380.
        end += settingsMargins.right();
    }
    // Placed from the end inwards (settings, refresh, users), each step leaving itemGap before the
    // next.
    for (QWidget* item : std::initializer_list<QWidget*>{settings_, refresh_, users_}) {
        if (!item->isVisibleTo(this)) {
            continue;
        }
        end -= item->sizeHint().width();
        place(item, end);
        end -= itemGap;
    }
    if (title_->isVisibleTo(this)) {
        // The title takes what remains between start and end, or nothing when the items meet.
        const QRect box(start, 0, std::max(0, end - start), h);
        title_->setGeometry(QStyle::visualRect(layoutDirection(), rect(), box));
    }

    // Only the items (and a shown title) take presses; elsewhere the page
    // under the bar does.
    QRegion taken;
    for (QWidget* item :
         std::initializer_list<QWidget*>{back_, title_, users_, refresh_, settings_}) {
        if (item->isVisibleTo(this)) {
            taken += item->geometry();
        }
    }
    // An empty region would mean "no mask", the whole bar.
    setMask(taken.isEmpty() ? QRegion(-1, -1, 1, 1) : taken);
}

void PageTopBar::goBack() {
    if (values_.onBack) {
        // The copy keeps the callback alive if running it replaces this bar's values.
        auto run = values_.onBack;
        run();
        return;
    }
    if (Navigator* navigator = Navigator::of(this)) {
        // Without a Navigator above the bar, the tap does nothing.
        navigator->popRoute(this, QVariant(true));
    }
}

void PageTopBar::refresh() {
    if (values_.refreshEnabled && values_.onRefresh) {
        // The callback may rebuild the page and so replace this bar's values.
        auto run = values_.onRefresh;
        run();
    }
}

// Pushes the page the shared factory makes, or the empty fallback when none is set; without a
// Navigator the tap does nothing.
void PageTopBar::openSettings() {
    Navigator* navigator = Navigator::of(this);
    if (navigator == nullptr) {
        return;
    }
    const PageFactory& factory = settingsPageFactory();
    navigator->pushPage(factory ? factory() : emptySettingsPage());
}

}  // namespace qr
