#include "ui/theme/Theme.hpp"

#include <gtest/gtest.h>

#include <QRgb>

#include <cstdio>
#include <string>

namespace qr::theme {
namespace {

struct NamedColour {
    const char* name;
    QRgb actual;
    QRgb expected;
};

std::string hex(QRgb value) {
    char text[11];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

TEST(ThemeTest, SharedColoursAndTheSwatchHaveTheirValues) {
    const NamedColour colours[] = {
        {"primary", primary, 0xFF673AB7},
        {"deepPurple50", deepPurple50, 0xFFEDE7F6},
        {"deepPurple100", deepPurple100, 0xFFD1C4E9},
        {"deepPurple200", deepPurple200, 0xFFB39DDB},
        {"deepPurple300", deepPurple300, 0xFF9575CD},
        {"deepPurple400", deepPurple400, 0xFF7E57C2},
        {"deepPurple500", deepPurple500, 0xFF673AB7},
        {"deepPurple600", deepPurple600, 0xFF5E35B1},
        {"deepPurple700", deepPurple700, 0xFF512DA8},
        {"deepPurple800", deepPurple800, 0xFF4527A0},
        {"deepPurple900", deepPurple900, 0xFF311B92},
        {"noInk", noInk, 0x00000000},
        {"textPrimary", textPrimary, 0xFFFFFFFF},
        {"textSecondary", textSecondary, 0xFFBFAFC7},
        {"accent", accent, 0xFF7A6188},
        {"muted", muted, 0xFF796F86},
        {"card", card, 0xFF4D3E55},
        {"panel", panel, 0xFF312736},
        {"backgroundTop", backgroundTop, 0xFF1A161C},
        {"backgroundBottom", backgroundBottom, 0xFF3A2E3C},
        {"backgroundBase", backgroundBase, 0xFF1A161C},
        {"dialogGradientLight", dialogGradientLight, 0xFFB7A6C0},
        {"splashText", splashText, 0xFFB7A6C0},
    };
    for (const auto& colour : colours) {
        EXPECT_EQ(hex(colour.actual), hex(colour.expected)) << colour.name;
    }
}

TEST(ThemeTest, ColourKeepsTheAlpha) {
    const QColor fill = color(dialogFieldDisabledFill);
    EXPECT_EQ(fill.alpha(), 0x1F);
    EXPECT_EQ(fill.rgba(), 0x1F000000u);
    EXPECT_EQ(color(noInk).alpha(), 0);
    EXPECT_EQ(color(accent).rgba(), 0xFF7A6188u);
}

}  // namespace
}  // namespace qr::theme
