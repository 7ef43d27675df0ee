#include "ui/wheels/WheelTab.hpp"

#include <QResizeEvent>

#include <algorithm>
#include <cmath>

#include "core/AppServices.hpp"
#include "core/favourites/ColourOrder.hpp"

namespace qr {

namespace {

constexpr int wheelLargest = 400;
constexpr int paletteLargestWidth = 272;
constexpr int paletteLargestHeight = 124;

// Tall windows.
constexpr int columnTopGap = 51;
constexpr int wheelToPaletteGap = 30;

// Short windows.
constexpr double paletteColumnWidth = 475;
constexpr double paletteColumnNarrowest = 450;
constexpr int paletteColumnTop = 390;
constexpr double paletteLeftInset = 70;
constexpr double paletteRightInset = 142.5;
constexpr int wheelTop = 122;

int atLeastZero(double x) {
    return std::max(0, static_cast<int>(std::floor(x)));
}

// The scene's map of the palette (const or not, as the state).
template <typename State>
auto& mapOf(State& state, FavouritePalette palette) {
    return palette == FavouritePalette::wheel ? state.favouriteWheelColours
                                              : state.favouriteTemperatureColours;
}

}  // namespace

WheelTabGeometry wheelTabGeometry(QSize area, LayoutType mode) {
    const int w = area.width();
    const int h = area.height();
    WheelTabGeometry geometry;
    if (mode == LayoutType::landscapeHorizontal) {
        const double column =
            std::clamp(w - static_cast<double>(wheelLargest), paletteColumnNarrowest,
                       paletteColumnWidth);
        const int paletteWidth = std::min(
            paletteLargestWidth, atLeastZero(column - paletteLeftInset - paletteRightInset));
        const int paletteHeight = std::min(paletteLargestHeight, std::max(0, h - paletteColumnTop));
        geometry.palette = QRect(static_cast<int>(paletteLeftInset), paletteColumnTop,
                                 paletteWidth, paletteHeight);
        const int wheelLeft = static_cast<int>(std::lround(column));
        const int side = std::min({wheelLargest, std::max(0, w - wheelLeft), std::max(0, h - wheelTop)});
        geometry.wheel = QRect(wheelLeft, wheelTop, side, side);
        return geometry;
    }
    // The column of tall windows (also whatever comes before the first mode).
    const int paletteWidth = std::min(paletteLargestWidth, w);
    const int side =
        std::min({wheelLargest, w,
                  std::max(0, h - columnTopGap - wheelToPaletteGap - paletteLargestHeight)});
    geometry.wheel = QRect((w - side) / 2, columnTopGap, side, side);
    const int paletteTop = columnTopGap + side + wheelToPaletteGap;
    geometry.palette = QRect((w - paletteWidth) / 2, paletteTop, paletteWidth,
                             std::min(paletteLargestHeight, std::max(0, h - paletteTop)));
    return geometry;
}

void loadFavouriteColours(const ZoneScene& scene, FavouritePalette palette,
                          FavouriteColoursModel& model) {
    if (!scene.state) {
        return;
    }
    const std::optional<FavouriteColourMap>& map = mapOf(*scene.state, palette);
    if (!map) {
        return;
    }
    // By key: a slot shows what its own key holds, whatever order the map
    // was built in, so that storing under the same key replaces what shows.
    for (const ColourOrder slot : ColourOrder::values()) {
        const auto entry = map->find(slot.key());
        const std::optional<Argb> colour =
            entry != map->end() ? entry->second : std::optional<Argb>();
        model.colours[static_cast<std::size_t>(slot.ordinal())] =
            colour.value_or(theme::paletteEmptySlot);
    }
}

void storeFavouriteColour(ZoneScene& scene, FavouritePalette palette, std::optional<Argb> colour,
                          int slot) {
    AppServices& services = appServices();
    const DevicePtr& device = services.agent().device();
    if (!device || slot < 0 || static_cast<std::size_t>(slot) >= ColourOrder::count()) {
        return;
    }
    const ColourOrder order = ColourOrder::values()[static_cast<std::size_t>(slot)];
    if (scene.state) {
        if (std::optional<FavouriteColourMap>& map = mapOf(*scene.state, palette)) {
            (*map)[order.key()] = colour;
        }
    }
    FavouritesWriter& favourites = services.favourites();
    if (palette == FavouritePalette::wheel) {
        favourites.setWheelColour(order, colour, device->serial(), scene.sceneIndex,
                                  scene.zoneIndex);
    } else {
        favourites.setTemperatureColour(order, colour, device->serial(), scene.sceneIndex,
                                        scene.zoneIndex);
    }
}

bool sendSceneColour(const ZoneScene& scene, SceneControl control, Argb colour) {
    AppServices& services = appServices();
    return sendSceneControl(services.agent(), services.notifiers(), scene, control, colour) ==
           SceneSendResult::sent;
}

WheelTab::WheelTab(ZoneScene scene, Scheduler& scheduler, QWidget* parent)
    : PageState(parent),
      scene_(std::move(scene)),
      palette_(new FavouriteColoursPalette(paletteModel_, scheduler, this)) {
    listen(AppLayout::instance().changes(), [this] { relayout(); });
}

WheelTab::~WheelTab() = default;

void WheelTab::resizeEvent(QResizeEvent* event) {
    PageState::resizeEvent(event);
    relayout();
}

void WheelTab::relayout() {
    const WheelTabGeometry geometry = wheelTabGeometry(size(), AppLayout::instance().layoutType());
    palette_->setGeometry(geometry.palette);
    if (wheel_ != nullptr) {
        wheel_->setGeometry(WheelView::geometryFor(geometry.wheel));
    }
}

}  // namespace qr
