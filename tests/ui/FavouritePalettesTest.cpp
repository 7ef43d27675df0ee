/*
 * Tests the eight-slot favourite palettes of the colour and temperature tabs through
 * WheelTabHarness. It covers loading slots from named keys, storing the current colour into an
 * empty slot, emptying a slot by long press, and applying a filled slot. The typed suite runs the
 * shared cases once per tab. Each Kind supplies the tab type, the prefix of the write call the
 * harness records, and which favourite map of the scene state belongs to it. Writes are checked as
 * recorded call strings and in the harness's live scene state, and colours applied to the device
 * are checked through sent().
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPoint>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/favourites/ColourOrder.hpp"
#include "ui/WheelTabHarness.hpp"
#include "ui/wheels/ColourTab.hpp"
#include "ui/wheels/ColourWheel.hpp"
#include "ui/wheels/FavouriteColourSlot.hpp"
#include "ui/wheels/TemperatureTab.hpp"

namespace qr {
namespace {

using test::colourSent;
using test::expectColourNear;

// A running scene with both palettes as a fresh scene has them.
SceneRuntimeState freshScene(Argb colour) {
    // Both maps are set to emptyFavouriteColours(), so tests can dereference the optional maps and
    // fill single keys.
    SceneRuntimeState state = test::runningState(colour);
    state.favouriteWheelColours = emptyFavouriteColours();
    state.favouriteTemperatureColours = emptyFavouriteColours();
    return state;
}

// What differs between the two tabs' palettes.
struct ColourTabKind {
    using Tab = ColourTab;
    // The write prefix used both to filter recorded calls and to build expected ones.
    static constexpr const char* writer = "setWheelColour";
    static std::optional<FavouriteColourMap>& map(SceneRuntimeState& state) {
        return state.favouriteWheelColours;
    }
};
struct TemperatureTabKind {
    using Tab = TemperatureTab;
    static constexpr const char* writer = "setTemperatureColour";
    static std::optional<FavouriteColourMap>& map(SceneRuntimeState& state) {
        return state.favouriteTemperatureColours;
    }
};

template <typename Kind>
class BothPalettes : public ::testing::Test {
protected:
    using Harness = test::WheelTabHarness<typename Kind::Tab>;

    // Builds the expected recorded write: the slot key, the colour text ("none" after clearing),
    // then "4711, scene 1/4" as every write in these tests shows.
    static std::string written(const std::string& slot, const std::string& colour) {
        return std::string(Kind::writer) + "(" + slot + ", " + colour + ", 4711, scene 1/4)";
    }
    static std::vector<std::string> writes(const Harness& h) {
        return h.callsStartingWith(Kind::writer);
    }
    // Reads the colours of the eight shown slots; an empty slot reads 0x00000000.
    static std::array<Argb, 8> shown(const Harness& h) {
        std::array<Argb, 8> out{};
        for (int i = 0; i < 8; ++i) {
            out[static_cast<std::size_t>(i)] = h.tab->palette().slot(i).colour();
        }
        return out;
    }
    static void tapSlot(Harness& h, int slot) {
        FavouriteColourSlot& shownSlot = h.tab->palette().slot(slot);
        test::tap(shownSlot, shownSlot.rect().center());
    }
    // The lambda advances the harness's scheduler by 500 while the press is held, so time passes
    // for the long press without real waiting.
    static void longPressSlot(Harness& h, int slot) {
        FavouriteColourSlot& shownSlot = h.tab->palette().slot(slot);
        test::longPress(shownSlot, shownSlot.rect().center(), [&h] { h.scheduler.advance(500); });
    }
};

using Kinds = ::testing::Types<ColourTabKind, TemperatureTabKind>;
// Every TYPED_TEST below runs once with each Kind.
TYPED_TEST_SUITE(BothPalettes, Kinds);

TYPED_TEST(BothPalettes, LoadEachSlotFromItsOwnKey) {
    // Keys added out of slot order, some without colour, one missing.
    FavouriteColourMap map;
    // Slots follow the ordinal in the key, so firstColour is slot 0 and eighthColour is slot 7,
    // whatever the insertion order. A key holding nullopt and the missing sixthColour both show as
    // 0x00000000.
    map["eighthColour"] = 0xFF800000;
    map["thirdColour"] = 0xFF008000;
    map["firstColour"] = 0xFF000080;
    map["fifthColour"] = std::nullopt;
    map["secondColour"] = 0xFF808000;
    map["fourthColour"] = std::nullopt;
    map["seventhColour"] = 0xFF008080;
    SceneRuntimeState state = freshScene(0xFFFFFFFF);
    TypeParam::map(state) = map;
    typename TestFixture::Harness h(state);
    const std::array<Argb, 8> expected{0xFF000080, 0xFF808000, 0xFF008000, 0x00000000,
                                       0x00000000, 0x00000000, 0xFF008080, 0xFF800000};
    EXPECT_EQ(TestFixture::shown(h), expected);
    // The tab's palette model must hold the same eight colours as the shown slots.
    EXPECT_EQ(h.tab->paletteModel().colours, expected);
}

TYPED_TEST(BothPalettes, WithoutStoredFavouritesAllSlotsAreEmpty) {
    // runningState alone, without freshScene's maps, also shows all eight slots empty.
    typename TestFixture::Harness h(test::runningState(0xFFFFFFFF));
    EXPECT_EQ(TestFixture::shown(h), (std::array<Argb, 8>{}));
}

TYPED_TEST(BothPalettes, LongPressEmptiesAFilledSlotOnly) {
    SceneRuntimeState state = freshScene(0xFFFFFFFF);
    (*TypeParam::map(state))["thirdColour"] = 0xFF336699;
    typename TestFixture::Harness h(state);
    ASSERT_EQ(h.tab->palette().slot(2).colour(), 0xFF336699u);

    // Long-pressing the empty slot 5 writes nothing and leaves the selection at 0.
    TestFixture::longPressSlot(h, 5);
    EXPECT_TRUE(TestFixture::writes(h).empty());
    EXPECT_EQ(h.tab->paletteModel().selectedIndex, 0);

    // Long-pressing the filled slot 2 clears it on screen, writes "none", and sets the live key to
    // nullopt.
    TestFixture::longPressSlot(h, 2);
    EXPECT_EQ(h.tab->palette().slot(2).colour(), 0x00000000u);
    EXPECT_EQ(TestFixture::writes(h),
              std::vector<std::string>{TestFixture::written("thirdColour", "none")});
    EXPECT_EQ((*TypeParam::map(*h.liveScene().state))["thirdColour"], std::nullopt);
    // A long press is no tap: nothing applied, nothing selected.
    EXPECT_TRUE(h.sent().empty());
    EXPECT_EQ(h.tab->paletteModel().selectedIndex, 0);
}

TYPED_TEST(BothPalettes, WithoutADeviceOnlyThePaletteChanges) {
    // With the third harness argument false, tapping empty slot 1 fills it on screen with the
    // current white, but writes nothing and leaves the map unchanged.
    typename TestFixture::Harness h(freshScene(0xFFFFFFFF), 800, false);
    TestFixture::tapSlot(h, 1);
    EXPECT_EQ(h.tab->palette().slot(1).colour(), 0xFFFFFFFFu);
    EXPECT_TRUE(TestFixture::writes(h).empty());
    EXPECT_EQ((*TypeParam::map(*h.liveScene().state))["secondColour"], std::nullopt);
}

TYPED_TEST(BothPalettes, ALockedSceneTakesNoFavourite) {
    SceneRuntimeState state = freshScene(0xFFFFFFFF);
    // With priority 101, tapping the filled slot 0 sends nothing and raises exactly one more
    // popup.
    state.priority = 101;
    (*TypeParam::map(state))["firstColour"] = 0xFFFFEFC1;
    typename TestFixture::Harness h(state);
    const std::size_t popupsBefore = h.popups();
    TestFixture::tapSlot(h, 0);
    EXPECT_TRUE(h.sent().empty());
    EXPECT_EQ(h.popups(), popupsBefore + 1);
}

TEST(ColourPalette, EmptySlotTakesTheBrightCurrentColour) {
    // Tapping empty slot 5 stores the current colour under sixthColour in the wheel map only; the
    // temperature map keeps nullopt and nothing is sent.
    test::WheelTabHarness<ColourTab> h(freshScene(0xFF3366FF));
    FavouriteColourSlot& slot = h.tab->palette().slot(5);
    test::tap(slot, slot.rect().center());
    EXPECT_EQ(slot.colour(), 0xFF3366FFu);
    EXPECT_EQ(h.callsStartingWith("setWheelColour"),
              std::vector<std::string>{"setWheelColour(sixthColour, 0xFF3366FF, 4711, scene 1/4)"});
    EXPECT_EQ(h.liveScene().state->favouriteWheelColours->at("sixthColour"), 0xFF3366FFu);
    EXPECT_EQ(h.liveScene().state->favouriteTemperatureColours->at("sixthColour"), std::nullopt);
    EXPECT_TRUE(h.sent().empty());
    const QImage shown = test::grabToFile(h.window, QStringLiteral("colour-palette-stored"));
    // The slot's centre pixel is the stored colour exactly. A pixel one short of half the slot's
    // shorter side below the centre lies on the ring and must be within 40 of the accent.
    expectColourNear(test::pixelAt(shown, slot.mapTo(h.tab, slot.rect().center())), 0xFF3366FF, 0);
    // The ring round the slot, in the accent colour.
    const int side = std::min(slot.width(), slot.height());
    expectColourNear(test::pixelAt(shown, slot.mapTo(h.tab, slot.rect().center() +
                                                              QPoint(0, side / 2 - 1))),
                     0xFF7A6188, 40);
}

TEST(ColourPalette, DarkCurrentColourIsNeverStored) {
    // With a black current colour, tapping an empty slot leaves it empty and writes nothing.
    test::WheelTabHarness<ColourTab> h(freshScene(0xFF000000));
    FavouriteColourSlot& slot = h.tab->palette().slot(0);
    test::tap(slot, slot.rect().center());
    EXPECT_EQ(slot.colour(), 0x00000000u);
    EXPECT_TRUE(h.callsStartingWith("setWheelColour").empty());
}

TEST(ColourPalette, FilledSlotSendsItsColourFromTheWheelAndMovesIt) {
    SceneRuntimeState state = freshScene(0xFFFFFFFF);
    // In a stopped scene, tapping the filled slot 2 sends its colour as rgbWheel and moves both
    // the tab's current colour and the wheel to it.
    state.playState = SceneState::stopped;
    (*state.favouriteWheelColours)["thirdColour"] = 0xFF00FF00;
    test::WheelTabHarness<ColourTab> h(state);
    FavouriteColourSlot& filled = h.tab->palette().slot(2);
    test::tap(filled, filled.rect().center());
    EXPECT_EQ(h.sent(), std::vector<std::string>{colourSent("rgbWheel", "0xFF00FF00")});
    EXPECT_EQ(h.tab->currentColour(), 0xFF00FF00u);
    EXPECT_EQ(h.tab->wheel().colour(), 0xFF00FF00u);

    // The colour goes into the empty slot tapped last.
    FavouriteColourSlot& empty = h.tab->palette().slot(6);
    // The empty slot 6 then takes that colour as the new current colour, and the filled slot keeps
    // its own.
    test::tap(empty, empty.rect().center());
    EXPECT_EQ(h.callsStartingWith("setWheelColour"),
              std::vector<std::string>{"setWheelColour(seventhColour, 0xFF00FF00, 4711, scene 1/4)"});
    EXPECT_EQ(empty.colour(), 0xFF00FF00u);
    EXPECT_EQ(filled.colour(), 0xFF00FF00u);
}

TEST(TemperaturePalette, EmptySlotTakesTheShadeUnderTheThumbEvenWhite) {
    // Unlike the colour tab, the temperature tab stores 0xFFFFFFFF into slot 0 even though the
    // scene's current colour is black. After reportColour, slot 3 takes 0xFFFFEFC1; both writes
    // are recorded in order and nothing is sent.
    test::WheelTabHarness<TemperatureTab> h(freshScene(0xFF000000));
    FavouriteColourSlot& first = h.tab->palette().slot(0);
    test::tap(first, first.rect().center());
    EXPECT_EQ(first.colour(), 0xFFFFFFFFu);
    h.reportColour(0xFFFFEFC1);
    FavouriteColourSlot& fourth = h.tab->palette().slot(3);
    test::tap(fourth, fourth.rect().center());
    EXPECT_EQ(fourth.colour(), 0xFFFFEFC1u);
    EXPECT_EQ(h.callsStartingWith("setTemperatureColour"),
              (std::vector<std::string>{
                  "setTemperatureColour(firstColour, 0xFFFFFFFF, 4711, scene 1/4)",
                  "setTemperatureColour(fourthColour, 0xFFFFEFC1, 4711, scene 1/4)"}));
    EXPECT_EQ(h.liveScene().state->favouriteTemperatureColours->at("fourthColour"), 0xFFFFEFC1u);
    EXPECT_TRUE(h.sent().empty());
    test::grabToFile(h.window, QStringLiteral("temperature-palette-stored"));
}

TEST(TemperaturePalette, FilledSlotSendsAsFavouriteAndTurnsTheThumb) {
    SceneRuntimeState state = freshScene(0xFFFFFFFF);
    (*state.favouriteTemperatureColours)["eighthColour"] = 0xFFFFEFC1;
    // Tapping the filled slot 7 sends its colour as favouriteColour, sets the wheel angle to 0.5
    // and selects slot 7.
    test::WheelTabHarness<TemperatureTab> h(state);
    FavouriteColourSlot& filled = h.tab->palette().slot(7);
    test::tap(filled, filled.rect().center());
    EXPECT_EQ(h.sent(), std::vector<std::string>{colourSent("favouriteColour", "0xFFFFEFC1")});
    EXPECT_DOUBLE_EQ(h.tab->wheel()->angle(), 0.5);
    EXPECT_EQ(h.tab->paletteModel().selectedIndex, 7);
}

}  // namespace
}  // namespace qr
