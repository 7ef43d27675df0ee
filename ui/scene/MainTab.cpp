#include "ui/scene/MainTab.hpp"

#include <QPainter>

#include <cmath>

#include "core/AppServices.hpp"
#include "core/SceneControl.hpp"
#include "ui/kit/AppLayout.hpp"
#include "ui/kit/ColourMath.hpp"
#include "ui/scene/SceneTabLayout.hpp"
#include "ui/scene/VerticalSlider.hpp"
#include "ui/theme/Theme.hpp"

namespace qr {

namespace {

using sceneTabLayout::sliderOptions;

constexpr int hueSatBoxWidth = 200;
constexpr int iconTop = 8;

// The colour the Sat slider sends: `colour` at full value, whitened as far as
// the slider's position (white at the top).
Argb saturationColour(Argb colour, double position) {
    const int whiteness = roundHalfUp(position * 100);
    HsvColour hsv = argbToHsv(colour);
    hsv.saturation = (100 - whiteness) / 100.0;
    hsv.value = 1.0;
    return hsvToArgb(hsv);
}

// Sends the whitened `colour` and shows it in the icon; false when the scene
// is locked.
bool sendSaturationColour(MainTab& tab, Argb colour, double position) {
    const Argb sent = saturationColour(colour, position);
    AppServices& services = appServices();
    if (sendSceneControl(services.agent(), services.notifiers(), tab.scene(),
                         SceneControl::saturationSlider, sent) == SceneSendResult::locked) {
        return false;
    }
    tab.setIconColour(sent);
    return true;
}

}  // namespace

CurrentColourIcon::CurrentColourIcon(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(iconWidth, iconHeight + discRoom);
}

void CurrentColourIcon::setColour(Argb colour) {
    if (colour == colour_) {
        return;
    }
    colour_ = colour;
    update();
}

void CurrentColourIcon::placeBox(QPoint topLeft) {
    move(topLeft - QPoint(0, discRoom));
}

QRect CurrentColourIcon::box() const {
    return QRect(geometry().topLeft() + QPoint(0, discRoom), QSize(iconWidth, iconHeight));
}

void CurrentColourIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.translate(0, discRoom);
    ColourIconPainter{theme::color(colour_)}.paint(painter, QSizeF(iconWidth, iconHeight));
}

double saturationSliderPosition(Argb colour) {
    const HsvColour hsv = argbToHsv(colour);
    if (hsv.value < 0.1) {
        return 0.5;
    }
    return 1.0 - hsv.saturation;
}

void MainTabListener::start() {
    follow(appServices().notifiers().scenesChanged, &MainTabListener::onScenesChanged);
}

void MainTabListener::onScenesChanged() {
    MainTab* tab = state();
    if (tab == nullptr) {
        return;
    }
    const std::optional<SceneRuntimeState>& scene = tab->scene().state;
    if (!scene) {
        return;
    }
    if (followSaturation && followHue && scene->colour) {
        const Argb colour = *scene->colour;
        if (VerticalSlider* saturation = tab->saturationSlider()) {
            saturation->setValue(saturationSliderPosition(colour));
        }
        showColour(colour);
    }
    if (followDimmer && scene->dimmer) {
        tab->dimmerSlider().setValue(static_cast<double>(*scene->dimmer) / MainTab::dimmerRange());
    }
}

void MainTabListener::sendDimmer(double position) {
    if (MainTab* tab = state()) {
        AppServices& services = appServices();
        sendSceneControl(services.agent(), services.notifiers(), tab->scene(),
                         SceneControl::dimmerSlider, position);
    }
}

void MainTabListener::setHue(double hue) {
    MainTab* tab = state();
    if (tab == nullptr) {
        return;
    }
    // A locked scene keeps the hue the sliders work on.
    const Argb full = hsvToArgb(hue, 1.0, 1.0);
    const VerticalSlider* saturation = tab->saturationSlider();
    if (sendSaturationColour(*tab, full, saturation != nullptr ? saturation->value() : 0.0)) {
        tab->setCurrentColour(full);
    }
}

void MainTabListener::sendSaturation(double position) {
    if (MainTab* tab = state()) {
        sendSaturationColour(*tab, tab->currentColour(), position);
    }
}

void MainTabListener::showColour(Argb colour) {
    MainTab* tab = state();
    if (tab == nullptr) {
        return;
    }
    const HsvColour hsv = argbToHsv(colour);
    double hue = hsv.hue;
    VerticalSlider* hueSlider = tab->hueSlider();
    if ((hue == 0 || hue == 360) && hueSlider != nullptr) {
        // Red stays at the end of the slider where it already is.
        hue = hueSlider->value() >= 180 ? 360 : 0;
    }
    if (hsv.saturation != 0) {
        if (hueSlider != nullptr) {
            hueSlider->setValue(hue);
        }
        tab->setCurrentColour(colour);
    }
    tab->setIconColour(colour);
}

MainTab::MainTab(ZoneScene scene, bool hideHueAndSaturation, QWidget* parent)
    : PageState(parent),
      scene_(std::move(scene)),
      hideHueAndSaturation_(hideHueAndSaturation),
      currentColour_(theme::mainTabInitialColour),
      row_(new QWidget(this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    row_->setAttribute(Qt::WA_TranslucentBackground);
    auto listener = std::make_unique<MainTabListener>(*this);
    MainTabListener& follow = *listener;
    setListener(std::move(listener));

    dimmer_ =
        new VerticalSlider(sliderOptions(QStringLiteral("Dimmer"), VerticalSliderType::fractional,
                                         dimmerRange(), theme::sliderTrack, true),
                           row_);
    dimmer_->onDragStart = [&follow](int) { follow.followDimmer = false; };
    dimmer_->onChanged = [&follow](double value, int) { follow.sendDimmer(value); };
    dimmer_->onDragEnd = [&follow](int) { follow.followDimmer = true; };
    int rowWidth = dimmer_->width();
    if (!hideHueAndSaturation_) {
        auto* box = new QWidget(row_);
        box->setAttribute(Qt::WA_TranslucentBackground);
        box->setGeometry(rowWidth, 0, hueSatBoxWidth, dimmer_->height());
        hue_ = new VerticalSlider(sliderOptions(QStringLiteral("Hue"), VerticalSliderType::hue, 100,
                                                theme::sliderTrack, true),
                                  box);
        saturation_ =
            new VerticalSlider(sliderOptions(QStringLiteral("Sat"), VerticalSliderType::saturation,
                                             100, currentColour_, true),
                               box);
        saturation_->move(hue_->width(), 0);
        icon_ = new CurrentColourIcon(box);
        icon_->placeBox(QPoint((hueSatBoxWidth - CurrentColourIcon::iconWidth) / 2, iconTop));
        hue_->onDragStart = [&follow](int) { follow.followHue = false; };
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
        dimmer_->setValue(static_cast<double>(*state->dimmer) / dimmerRange());
    }
    if (state->colour) {
        tabListener().showColour(*state->colour);
        if (saturation_ != nullptr) {
            saturation_->setValue(saturationSliderPosition(*state->colour));
        }
    }
}

void MainTab::start() {
    listen(AppLayout::instance().changes(), [this] { placeRow(); });
    afterFirstFrame([this] { loadSceneValues(); });
}

void MainTab::build() {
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
