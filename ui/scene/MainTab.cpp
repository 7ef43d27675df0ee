/*
 * Builds the scene panel's main tab: a Dimmer slider and, unless hidden, a box holding Hue and Sat
 * sliders and the current-colour icon, all in one row placed by sceneTabLayout. The tab owns a
 * MainTabListener. Each slider's drag start clears that listener's follow flag, its drag end sets
 * the flag again, and each change goes to the listener to send. start re-places the row on layout
 * changes and loads the scene's values once after the first frame; the listener keeps them current
 * after that. currentColour_ is the colour the Hue and Sat sliders work on, and it tints the Sat
 * track.
 */
#include "ui/scene/MainTab.hpp"

#include <memory>

#include "core/AppServices.hpp"
#include "ui/kit/AppLayout.hpp"
#include "ui/scene/CurrentColourIcon.hpp"
#include "ui/scene/MainTabListener.hpp"
#include "ui/scene/SceneTabLayout.hpp"
#include "ui/scene/VerticalSlider.hpp"
#include "ui/theme/Theme.hpp"

namespace qr {

namespace {

using sceneTabLayout::sliderOptions;

constexpr int hueSatBoxWidth = 200;
constexpr int iconTop = 8;

}  // namespace

MainTab::MainTab(ZoneScene scene, bool hideHueAndSaturation, QWidget* parent)
    : PageState(parent),
      scene_(std::move(scene)),
      hideHueAndSaturation_(hideHueAndSaturation),
      currentColour_(theme::mainTabInitialColour),
      row_(new QWidget(this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    row_->setAttribute(Qt::WA_TranslucentBackground);
    auto listener = std::make_unique<MainTabListener>(*this);
    // The reference is taken before the move so the slider callbacks below can reach the listener
    // handed to setListener.
    MainTabListener& follow = *listener;
    setListener(std::move(listener));

    dimmer_ =
        new VerticalSlider(sliderOptions(QStringLiteral("Dimmer"), VerticalSliderType::fractional,
                                         dimmerRange(), theme::sliderTrack, true),
                           row_);
    dimmer_->onDragStart = [&follow](int) { follow.followDimmer = false; };
    dimmer_->onChanged = [&follow](double value, int) { follow.sendDimmer(value); };
    dimmer_->onDragEnd = [&follow](int) { follow.followDimmer = true; };
    // The row starts at the Dimmer's width and gains hueSatBoxWidth (200) when the colour box is
    // added.
    int rowWidth = dimmer_->width();
    if (!hideHueAndSaturation_) {
        auto* box = new QWidget(row_);
        box->setAttribute(Qt::WA_TranslucentBackground);
        // The box sits just right of the Dimmer and matches its height.
        box->setGeometry(rowWidth, 0, hueSatBoxWidth, dimmer_->height());
        hue_ = new VerticalSlider(sliderOptions(QStringLiteral("Hue"), VerticalSliderType::hue, 100,
                                                theme::sliderTrack, true),
                                  box);
        // The Sat track starts in currentColour_, which is the theme's initial colour until a
        // report or a hue arrives.
        saturation_ =
            new VerticalSlider(sliderOptions(QStringLiteral("Sat"), VerticalSliderType::saturation,
                                             100, currentColour_, true),
                               box);
        // Sat goes to the right of Hue inside the box.
        saturation_->move(hue_->width(), 0);
        icon_ = new CurrentColourIcon(box);
        // The icon is centred across the 200-wide box, iconTop (8) down from its top.
        icon_->placeBox(QPoint((hueSatBoxWidth - CurrentColourIcon::iconWidth) / 2, iconTop));
        hue_->onDragStart = [&follow](int) { follow.followHue = false; };
        // A hue change goes through setHue, because a new hue is sent as the Sat slider's colour
        // and not as a control of its own.
        hue_->onChanged = [&follow](double value, int) { follow.setHue(value); };
        hue_->onDragEnd = [&follow](int) { follow.followHue = true; };
        saturation_->onDragStart = [&follow](int) { follow.followSaturation = false; };
        saturation_->onChanged = [&follow](double value, int) { follow.sendSaturation(value); };
        saturation_->onDragEnd = [&follow](int) { follow.followSaturation = true; };
        rowWidth += hueSatBoxWidth;
    }
    row_->resize(rowWidth, dimmer_->height());
}

MainTab::~MainTab() = default;

MainTabListener& MainTab::tabListener() const {
    // The listener set in the constructor is a MainTabListener, which is what the static_cast
    // relies on.
    return *static_cast<MainTabListener*>(listener());
}

int MainTab::dimmerRange() {
    return appServices().notifiers().dimmerRangeOrDefault();
}

void MainTab::setCurrentColour(Argb colour) {
    currentColour_ = colour;
    // The Sat track is all that shows the colour, and it repaints itself: a
    // rebuild would repaint the whole tab on every move of a Hue drag.
    showCurrentColour();
}

void MainTab::setIconColour(Argb colour) {
    if (icon_ != nullptr) {
        icon_->setColour(colour);
    }
}

void MainTab::loadSceneValues() {
    const std::optional<SceneRuntimeState>& state = scene().state;
    if (!state) {
        return;
    }
    if (state->dimmer) {
        // The dimmer comes in dimmerRange() units; with a range of 255, a value of 128 gives about
        // 0.502.
        dimmer_->setValue(static_cast<double>(*state->dimmer) / dimmerRange());
    }
    if (state->colour) {
        // showColour moves the Hue slider and the icon but not Sat, so the Sat position is set
        // here.
        tabListener().showColour(*state->colour);
        if (saturation_ != nullptr) {
            saturation_->setValue(saturationSliderPosition(*state->colour));
        }
    }
}

void MainTab::start() {
    // The row is re-placed on every app layout change, as well as on every resize.
    listen(AppLayout::instance().changes(), [this] { placeRow(); });
    afterFirstFrame([this] { loadSceneValues(); });
}

void MainTab::build() {
    // Each rebuild repaints the Sat track from currentColour_.
    showCurrentColour();
}

void MainTab::showCurrentColour() {
    if (saturation_ != nullptr) {
        saturation_->setTrackColour(theme::color(currentColour_));
    }
}

void MainTab::resizeEvent(QResizeEvent* event) {
    PageState::resizeEvent(event);
    placeRow();
}

void MainTab::placeRow() {
    sceneTabLayout::placeRow(*this, *row_);
}

}  // namespace qr
