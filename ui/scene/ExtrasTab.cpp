#include "ui/scene/ExtrasTab.hpp"

#include <algorithm>
#include <memory>

#include "core/AppServices.hpp"
#include "ui/kit/AppLayout.hpp"
#include "ui/scene/ExtrasTabListener.hpp"
#include "ui/scene/SceneTabLayout.hpp"
#include "ui/scene/VerticalSlider.hpp"
#include "ui/theme/Theme.hpp"

namespace qr {

namespace {

VerticalSlider::Options extrasSlider(QString label, int maxValue, int index, bool twoLines) {
    return sceneTabLayout::sliderOptions(std::move(label), VerticalSliderType::fractional, maxValue,
                                         theme::sliderTrack, twoLines, index);
}

}  // namespace

ExtrasTab::ExtrasTab(ZoneScene scene, std::vector<ExtraColourName> extraColourNames, bool hideSpeed,
                     QWidget* parent)
    : PageState(parent),
      scene_(std::move(scene)),
      names_(std::move(extraColourNames)),
      row_(new QWidget(this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    row_->setAttribute(Qt::WA_TranslucentBackground);
    auto listener = std::make_unique<ExtrasTabListener>(*this, names_.size());
    ExtrasTabListener& follow = *listener;
    setListener(std::move(listener));

    int x = 0;
    int height = static_cast<int>(sceneTabLayout::sliderHeight);
    if (!hideSpeed) {
        speed_ = new VerticalSlider(extrasSlider(QStringLiteral("Speed"), range(), 0, true), row_);
        speed_->onDragStart = [&follow](int) { follow.followSpeed = false; };
        speed_->onChanged = [&follow](double value, int) { follow.sendSpeed(value); };
        speed_->onDragEnd = [&follow](int) { follow.followSpeed = true; };
        x += speed_->width();
        height = speed_->height();
    }
    const std::size_t shown = std::min(names_.size(), mostExtraColourSliders);
    for (std::size_t i = 0; i < shown; ++i) {
        const int index = static_cast<int>(i);
        auto* slider = new VerticalSlider(
            extrasSlider(QString::fromStdString(names_[i].text()), 100, index, false), row_);
        const auto setFollow = [&follow](int at, bool on) {
            if (at >= 0 && static_cast<std::size_t>(at) < follow.followExtraColours.size()) {
                follow.followExtraColours[static_cast<std::size_t>(at)] = on;
            }
        };
        slider->onDragStart = [setFollow](int at) { setFollow(at, false); };
        slider->onChanged = [&follow](double value, int at) { follow.sendExtraColour(value, at); };
        slider->onDragEnd = [setFollow](int at) { setFollow(at, true); };
        slider->move(x, 0);
        x += slider->width();
        height = slider->height();
        extraColours_.push_back(slider);
    }
    row_->resize(x, height);
}

ExtrasTab::~ExtrasTab() = default;

ExtrasTabListener& ExtrasTab::tabListener() const {
    return *static_cast<ExtrasTabListener*>(listener());
}

int ExtrasTab::range() {
    return appServices().notifiers().extraColourRangeOrDefault();
}

VerticalSlider* ExtrasTab::extraColourSlider(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= extraColours_.size()) {
        return nullptr;
    }
    return extraColours_[static_cast<std::size_t>(index)];
}

void ExtrasTab::setExtraColourSlider(int index, double position) {
    if (VerticalSlider* slider = extraColourSlider(index)) {
        slider->setValue(position);
    }
}

void ExtrasTab::loadSceneValues() {
    const std::optional<SceneRuntimeState>& state = scene().state;
    if (!state) {
        return;
    }
    if (state->speed && speed_ != nullptr) {
        speed_->setValue(static_cast<double>(*state->speed) / range());
    }
    // By the record's own index, not its place in the list.
    for (const ExtraColourValue& extra : state->extraColours) {
        if (extra.value) {
            setExtraColourSlider(extra.index, *extra.value / 100.0);
        }
    }
}

void ExtrasTab::start() {
    listen(AppLayout::instance().changes(), [this] { placeRow(); });
    afterFirstFrame([this] { loadSceneValues(); });
}

void ExtrasTab::resizeEvent(QResizeEvent* event) {
    PageState::resizeEvent(event);
    placeRow();
}

void ExtrasTab::placeRow() {
    sceneTabLayout::placeRow(*this, *row_);
}

}  // namespace qr
