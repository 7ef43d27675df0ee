#pragma once

#include <QPointer>
#include <QRgb>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include "ui/kit/PageState.hpp"
#include "ui/shell/MainNavigation.hpp"
#include "ui/shell/NavigationEntry.hpp"
#include "ui/shell/NavigationHeader.hpp"
#include "ui/theme/Theme.hpp"

class QScrollArea;
class QVariantAnimation;

namespace qr {

class ElidedText;

// The frame around the shell's current page: the side rail with its entries
// and the zone list, the header with the turning menu picture and the title,
// and the page itself in what the rail leaves of the width. It looks the same
// in both layout modes. Rebuilt with every build of the shell, from a copy of
// the shell's fields and its four callbacks; its own state is the menu angle.
class NavigationFrame : public PageState {
    Q_OBJECT

public:
    static constexpr int railWidth = 272;
    static constexpr int railTop = 70;
    static constexpr int railBorderWidth = 2;
    static constexpr int menuIconWidth = 18;
    static constexpr int zoneNameWidth = 200;
    static constexpr int menuTurnMillis = 200;
    // Entry colours: the current entry, an enabled one, one without a device.
    static constexpr QRgb selectedColour = theme::textPrimary;
    static constexpr QRgb enabledColour = theme::textSecondary;
    static constexpr QRgb mutedColour = theme::muted;

    // What the shell hands down at each build.
    struct Content {
        std::vector<TabEntry> tabs;
        ZonePages zonePages;
        int tabIndex = 0;
        bool isMain = true;
        bool deviceConnected = false;
        bool brondTabShown = false;
        bool railExtended = true;
        std::optional<int> zonePageIndex;
        std::function<QWidget*()> currentPage;
        std::function<void(int railEntry, bool deviceConnected)> onTabSelected;
        std::function<void(int zoneEntry)> onZoneSelected;
        std::function<void()> toggleRail;
    };

    // With `railEntries` rail entries, the most the tab list offers at once.
    explicit NavigationFrame(int railEntries, QWidget* parent = nullptr);
    ~NavigationFrame() override;

    // Takes the shell's fields and builds at once.
    void setContent(Content content);
    const Content& content() const { return content_; }

    // The menu picture's angle in whole turns (+0.5 each time the header
    // closes the rail, -0.5 each time it opens it), and where its 200 ms turn
    // is now.
    double menuTurns() const { return menuTurns_; }
    double shownMenuTurns() const;
    const QVariantAnimation& menuAnimation() const { return *menuAnimation_; }

    // The title: "Zones" on a zone page, else the current tab's label.
    QString title() const;
    // R: the rail's width, 272 while open and 0 while closed.
    int railExtent() const;

    // The built views, for the tests.
    NavigationHeader& header() const { return *header_; }
    QWidget& rail() const { return *rail_; }
    QWidget& pageBox() const { return *pageBox_; }
    // The rail entries by position.
    NavigationEntry& railEntry(int position) const {
        return *entries_.at(static_cast<std::size_t>(position));
    }
    // The zone list has a row per zone, but only the rows in view are built
    // (a show may have a great many zones): the entry of a row in view.
    int zoneEntryCount() const;
    NavigationEntry& zoneEntry(int position) const {
        return *zoneEntries_.at(static_cast<std::size_t>(position - firstZoneRow_));
    }
    QScrollArea& zoneList() const { return *zoneList_; }

protected:
    void build() override;
    void onDispose() override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildRail();
    void buildZones();
    const std::vector<ZonePageEntry>& zones() const;
    // Builds the entries the zone list's view needs and gives them the rows
    // in view.
    void placeZoneRows();
    void turnMenu();
    void placeChildren();
    void headerTapped();

    Content content_;
    double menuTurns_ = 0.0;
    QVariantAnimation* menuAnimation_;

    QWidget* pageBox_;
    QWidget* rail_;
    std::vector<NavigationEntry*> entries_;
    ElidedText* zonesHeading_;
    QScrollArea* zoneList_;
    QWidget* zoneListContent_;
    // The built entries, in row order from firstZoneRow_.
    std::vector<NavigationEntry*> zoneEntries_;
    int firstZoneRow_ = 0;
    NavigationHeader* header_;
    QPointer<QWidget> shownPage_;
};

}  // namespace qr
