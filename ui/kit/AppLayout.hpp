#pragma once

#include <optional>

#include "core/Notifier.hpp"
#include "ui/kit/LayoutType.hpp"

namespace qr {

// The window's layout mode, which every screen reads while it lays out. Only
// the root view writes it, from the main window's height, before any page
// below it lays out; so no screen ever sees portrait.
class AppLayout {
public:
    // Sizes by mode; a caller gives at least the value of the mode in force.
    struct Choice {
        std::optional<double> portrait = std::nullopt;
        std::optional<double> landscapeVertical = std::nullopt;
        std::optional<double> landscapeHorizontal = std::nullopt;
    };

    // The program's one instance, made at first use and kept to the end.
    static AppLayout& instance();

    LayoutType layoutType() const { return layoutType_.value(); }
    // Above 750 logical pixels is landscapeVertical, 750 and less
    // landscapeHorizontal; a height that is not a number counts as tall.
    void updateFromWindowHeight(double height);
    // The value of the mode in force; 0 with an error line when the caller
    // left it out.
    double pick(const Choice& choice) const;

    // Changes of the mode, for pages that lay out again when it changes.
    Listenable& changes() { return layoutType_; }

    static LayoutType typeForHeight(double height);

private:
    AppLayout() = default;
    ValueNotifier<LayoutType> layoutType_{LayoutType::portrait};
};

}  // namespace qr
