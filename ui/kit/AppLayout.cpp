#include "ui/kit/AppLayout.hpp"

#include <cmath>

#include "device/log/Log.hpp"

namespace qr {

AppLayout& AppLayout::instance() {
    // Plain data without resources: outliving the application object is
    // harmless, and screens may read it at any time.
    static AppLayout* layout = new AppLayout();
    return *layout;
}

LayoutType AppLayout::typeForHeight(double height) {
    if (std::isnan(height) || height > 750.0) {
        return LayoutType::landscapeVertical;
    }
    return LayoutType::landscapeHorizontal;
}

void AppLayout::updateFromWindowHeight(double height) {
    layoutType_.setValue(typeForHeight(height));
}

double AppLayout::pick(const Choice& choice) const {
    const std::optional<double>* value = nullptr;
    switch (layoutType()) {
        case LayoutType::portrait:
            value = &choice.portrait;
            break;
        case LayoutType::landscapeVertical:
            value = &choice.landscapeVertical;
            break;
        case LayoutType::landscapeHorizontal:
            value = &choice.landscapeHorizontal;
            break;
    }
    if (value == nullptr || !value->has_value()) {
        logError("AppLayout", "No size given for " + layoutType().text());
        return 0.0;
    }
    return **value;
}

}  // namespace qr
