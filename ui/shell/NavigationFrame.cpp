#include "ui/shell/NavigationFrame.hpp"

#include <QEasingCurve>
#include <QFontMetricsF>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVariantAnimation>

#include <cmath>
#include <utility>

#include "ui/controls/ElidedText.hpp"
#include "ui/controls/IconButton.hpp"
#include "ui/frame/PageFrame.hpp"
#include "ui/kit/BandedFill.hpp"
#include "ui/kit/Gestures.hpp"
#include "ui/kit/Picture.hpp"
#include "ui/theme/Fonts.hpp"
#include "ui/theme/Theme.hpp"

namespace qr {

namespace {

// The rail's metrics: icons 24 across centred on x = 36, labels from 72;
// the menu picture on the same centre line and the title where the labels
// start. The header sits level with the pages' top bars.
constexpr int iconSize = 24;
constexpr int iconLeft = 24;
constexpr int labelLeft = 72;
constexpr int labelPixels = 16;
constexpr int titlePixels = 22;
constexpr int rightPadding = 8;
constexpr int headerTop = 20;
constexpr int headerHeight = 50;
constexpr int headerRightPadding = 16;
constexpr int zonesHeadingGap = 16;
constexpr int zoneIconLeft = 20;
constexpr int zoneNameLeft = 60;
constexpr int railEntryCount = 3;

const QString homeIcon = QStringLiteral(":/assets/images/ic_home.png");
const QString remoteIcon = QStringLiteral(":/assets/images/ic_remote.png");
const QString connectIcon = QStringLiteral(":/assets/images/ic_connect.png");
const QString zoneIcon = QStringLiteral(":/assets/images/ic_zone.png");
const QString menuIcon = QStringLiteral(":/assets/images/ic_menu.png");

ElidedText* singleLine(QWidget* parent, qreal pixels, int weight) {
    auto* text = new ElidedText(parent);
    text->setFont(theme::appFont(pixels, weight));
    text->setMaxLines(1);
    text->setWordWrap(false);
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    return text;
}

IconButton* picture(QWidget* parent) {
    // Only a picture: the entry holding it takes the taps.
    auto* icon = new IconButton(QString(), QSizeF(iconSize, iconSize), parent);
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    return icon;
}

// The label's line height, for centring it.
int lineHeight(const ElidedText& text) {
    return static_cast<int>(std::ceil(QFontMetricsF(text.font()).height()));
}

}  // namespace

// --- Entries ---

const NavigationEntry::Metrics NavigationEntry::rail{56, iconLeft, labelLeft, 0};
const NavigationEntry::Metrics NavigationEntry::zone{48, zoneIconLeft, zoneNameLeft,
                                                     NavigationFrame::zoneNameWidth};

NavigationEntry::NavigationEntry(const Metrics& metrics, QWidget* parent)
    : TapControl(parent),
      metrics_(metrics),
      icon_(picture(this)),
      text_(singleLine(this, labelPixels, 400)) {}

void NavigationEntry::setEntry(const QString& imagePath, const QString& text,
                               const QColor& colour) {
    if (imagePath != imagePath_) {
        imagePath_ = imagePath;
        icon_->setImagePath(imagePath);
    }
    icon_->setVisible(!imagePath.isEmpty());
    colour_ = colour;
    icon_->setTint(colour);
    text_->setText(text);
    text_->setTextColour(colour);
}

QString NavigationEntry::text() const {
    return text_->text();
}

QRect NavigationEntry::iconRect() const {
    return QRect(metrics_.iconLeft, (height() - iconSize) / 2, iconSize, iconSize);
}

void NavigationEntry::resizeEvent(QResizeEvent*) {
    icon_->setGeometry(iconRect());
    const int line = lineHeight(*text_);
    const int textWidth = metrics_.textWidth > 0
                              ? metrics_.textWidth
                              : std::max(0, width() - metrics_.textLeft - rightPadding);
    text_->setGeometry(metrics_.textLeft, (height() - line) / 2, textWidth, line);
}

// --- Header ---

NavigationHeader::NavigationHeader(QWidget* parent)
    : TapControl(parent), title_(singleLine(this, titlePixels, 500)), menu_(readPicture(menuIcon)) {
    title_->setTextColour(theme::color(theme::textPrimary));
}

void NavigationHeader::setTitle(const QString& title) {
    if (title != title_->text()) {
        title_->setText(title);
        updateGeometry();
    }
}

QString NavigationHeader::title() const {
    return title_->text();
}

void NavigationHeader::setShownTurns(double turns) {
    shownTurns_ = turns;
    update(menuRect().adjusted(-4, -4, 4, 4));
}

QRect NavigationHeader::menuRect() const {
    const int left = iconLeft + (iconSize - NavigationFrame::menuIconWidth) / 2;
    return QRect(left, (height() - NavigationFrame::menuIconWidth) / 2,
                 NavigationFrame::menuIconWidth, NavigationFrame::menuIconWidth);
}

QSize NavigationHeader::sizeHint() const {
    const qreal titleWidth = QFontMetricsF(title_->font()).horizontalAdvance(title_->text());
    return QSize(labelLeft + static_cast<int>(std::ceil(titleWidth)) + headerRightPadding,
                 headerHeight);
}

void NavigationHeader::paintEvent(QPaintEvent*) {
    if (menu_.isNull()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box = menuRect();
    painter.translate(box.center());
    painter.rotate(shownTurns_ * 360.0);
    const qreal half = NavigationFrame::menuIconWidth / 2.0;
    painter.drawImage(QRectF(-half, -half, 2 * half, 2 * half), menu_);
}

void NavigationHeader::resizeEvent(QResizeEvent*) {
    const int line = lineHeight(*title_);
    title_->setGeometry(labelLeft, (height() - line) / 2, std::max(0, width() - labelLeft), line);
}

// --- Frame ---

NavigationFrame::NavigationFrame(QWidget* parent)
    : PageState(parent),
      menuAnimation_(new QVariantAnimation(this)),
      pageBox_(new QWidget(this)),
      rail_(new QWidget(this)),
      zonesHeading_(singleLine(rail_, titlePixels, 500)),
      zoneList_(new QScrollArea(rail_)),
      zoneListContent_(new QWidget),
      header_(new NavigationHeader(this)) {
    menuAnimation_->setDuration(menuTurnMillis);
    menuAnimation_->setEasingCurve(QEasingCurve::Linear);
    connect(menuAnimation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { header_->setShownTurns(value.toDouble()); });

    for (int position = 0; position < railEntryCount; ++position) {
        auto* entry = new NavigationEntry(NavigationEntry::rail, rail_);
        entry->setOnTap([this, position] {
            const auto select = content_.onTabSelected;
            if (select) {
                select(position, content_.deviceConnected);
            }
        });
        entries_.push_back(entry);
    }

    zonesHeading_->setText(QStringLiteral("Zones"));
    zonesHeading_->setTextColour(theme::color(theme::textPrimary));

    zoneList_->setFrameShape(QFrame::NoFrame);
    zoneList_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    zoneList_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    zoneList_->setAutoFillBackground(false);
    zoneList_->viewport()->setAutoFillBackground(false);
    zoneList_->setWidget(zoneListContent_);
    zoneListContent_->setAutoFillBackground(false);
    // Dragging the list scrolls it; the entries hand vertical drags up here.
    auto* scrolling = new GestureRecogniser(*zoneListContent_,
                                            GestureRecogniser::Options{.drag = DragKind::vertical});
    scrolling->onDragUpdate = [this](const DragEvent& drag) {
        QScrollBar* bar = zoneList_->verticalScrollBar();
        bar->setValue(bar->value() - static_cast<int>(std::lround(drag.delta.y())));
    };

    header_->setOnTap([this] { headerTapped(); });
}

NavigationFrame::~NavigationFrame() {
    dispose();
}

void NavigationFrame::setContent(Content content) {
    content_ = std::move(content);
    build();
    update();
}

double NavigationFrame::shownMenuTurns() const {
    return header_->shownTurns();
}

QString NavigationFrame::title() const {
    if (!content_.isMain) {
        return QStringLiteral("Zones");
    }
    if (content_.tabIndex >= 0 && content_.tabIndex < static_cast<int>(content_.tabs.size())) {
        return content_.tabs[static_cast<std::size_t>(content_.tabIndex)].label;
    }
    return QString();
}

int NavigationFrame::railExtent() const {
    return content_.railExtended ? railWidth : 0;
}

void NavigationFrame::build() {
    buildRail();
    buildZones();
    header_->setTitle(title());
    turnMenu();
    QWidget* page = content_.currentPage ? content_.currentPage() : nullptr;
    shownPage_ = page;
    if (page != nullptr && page->parentWidget() != pageBox_) {
        page->setParent(pageBox_);
    }
    placeChildren();
    if (page != nullptr && page->isHidden()) {
        page->show();
    }
}

void NavigationFrame::buildRail() {
    const bool connected = content_.deviceConnected;
    const auto colourFor = [this](int tab, bool needsDevice) {
        if (content_.isMain && content_.tabIndex == tab) {
            return theme::color(selectedColour);
        }
        return theme::color(!needsDevice || content_.deviceConnected ? enabledColour : mutedColour);
    };
    struct Shown {
        QString icon;
        QString label;
        QColor colour;
        bool enabled;
    };
    std::vector<Shown> shown;
    shown.push_back(
        {homeIcon, QStringLiteral("Home"), colourFor(MainNavigation::homeTab, true), connected});
    if (content_.brondTabShown) {
        shown.push_back({remoteIcon, QStringLiteral("Brond"),
                         colourFor(MainNavigation::brondTab, true), connected});
    }
    shown.push_back({connectIcon, QStringLiteral("Connect"),
                     colourFor(MainNavigation::connectTab, false), true});
    if (!content_.brondTabShown) {
        shown.push_back({QString(), QString(), QColor(), false});
    }
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        entries_[i]->setEntry(shown[i].icon, shown[i].label, shown[i].colour);
        entries_[i]->setEnabled(shown[i].enabled);
    }
}

void NavigationFrame::buildZones() {
    const std::size_t count = content_.zonePages.size();
    while (zoneEntries_.size() > count) {
        delete zoneEntries_.back();
        zoneEntries_.pop_back();
    }
    while (zoneEntries_.size() < count) {
        auto* entry = new NavigationEntry(NavigationEntry::zone, zoneListContent_);
        const int position = static_cast<int>(zoneEntries_.size());
        entry->setOnTap([this, position] {
            const auto select = content_.onZoneSelected;
            if (select) {
                select(position);
            }
        });
        entry->show();
        zoneEntries_.push_back(entry);
    }
    for (std::size_t i = 0; i < count; ++i) {
        const bool selected = !content_.isMain && content_.zonePageIndex &&
                              *content_.zonePageIndex == static_cast<int>(i);
        zoneEntries_[i]->setEntry(zoneIcon, QString::fromStdString(content_.zonePages[i].zone.name),
                                  theme::color(selected ? selectedColour : enabledColour));
    }
}

void NavigationFrame::turnMenu() {
    const QVariant end = menuAnimation_->endValue();
    const double target = end.isValid() ? end.toDouble() : 0.0;
    if (target == menuTurns_) {
        return;
    }
    menuAnimation_->stop();
    menuAnimation_->setStartValue(header_->shownTurns());
    menuAnimation_->setEndValue(menuTurns_);
    menuAnimation_->start();
}

void NavigationFrame::headerTapped() {
    const bool wasOpen = content_.railExtended;
    const auto toggle = content_.toggleRail;
    if (toggle) {
        toggle();
    }
    menuTurns_ += wasOpen ? 0.5 : -0.5;
    requestRebuild();
}

void NavigationFrame::placeChildren() {
    const int extent = railExtent();
    const int w = width();
    const int h = height();
    pageBox_->setGeometry(extent, 0, std::max(0, w - extent), h);
    if (shownPage_ != nullptr) {
        shownPage_->setGeometry(pageBox_->rect());
    }

    rail_->setVisible(content_.railExtended);
    rail_->setGeometry(0, railTop, extent, std::max(0, h - railTop));
    const int entryWidth = std::max(0, extent - railBorderWidth);
    int y = 0;
    for (auto* entry : entries_) {
        entry->setGeometry(0, y, entryWidth, NavigationEntry::rail.height);
        y += NavigationEntry::rail.height;
    }
    y += zonesHeadingGap;
    const int heading = lineHeight(*zonesHeading_);
    zonesHeading_->setGeometry(iconLeft, y, std::max(0, entryWidth - iconLeft), heading);
    y += heading + zonesHeadingGap / 2;
    zoneList_->setGeometry(0, y, entryWidth, std::max(0, rail_->height() - y));
    const int listWidth = zoneList_->viewport()->width();
    zoneListContent_->resize(listWidth,
                             static_cast<int>(zoneEntries_.size()) * NavigationEntry::zone.height);
    int row = 0;
    for (auto* entry : zoneEntries_) {
        entry->setGeometry(0, row, listWidth, NavigationEntry::zone.height);
        row += NavigationEntry::zone.height;
    }

    header_->setGeometry(0, headerTop, header_->sizeHint().width(), headerHeight);
    header_->raise();
}

void NavigationFrame::onDispose() {
    menuAnimation_->stop();
}

void NavigationFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The rail's background stays 272 wide whether the rail is open or not;
    // a closed rail leaves it under the page.
    PageFrame::paintBackground(painter, QRect(0, 0, railWidth, height()));
    if (content_.railExtended) {
        fillInBands(painter,
                    QRect(railWidth - railBorderWidth, railTop, railBorderWidth,
                          std::max(0, height() - railTop)),
                    theme::color(theme::railBorder));
    }
}

void NavigationFrame::resizeEvent(QResizeEvent*) {
    placeChildren();
}

}  // namespace qr
