/*
 * Tests SwipeRow, a row whose content slides left to reveal one action: plain taps, the open
 * threshold, tapping the open action or the content, vertical drags handed to the list beneath,
 * the open state kept per row key across rebuilds, and an action that rebuilds the row. The
 * fixture puts a 400 x 80 row in a list widget that has its own vertical GestureRecogniser, which
 * logs its drags. Pointer steps go through test::Pointer, and each release finishes animations so
 * the row has settled. Results are read from callback counters, the row's state, the shared
 * SwipeRowStates and pixels of grabs.
 */
#include <gtest/gtest.h>

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "support/ManualScheduler.hpp"
#include "ui/PointerSteps.hpp"
#include "ui/kit/GestureRecogniser.hpp"
#include "ui/kit/SwipeRow.hpp"
#include "ui/support/UiTest.hpp"
#include "ui/theme/Fonts.hpp"
#include "ui/theme/Icons.hpp"
#include "ui/theme/Theme.hpp"

namespace qr {
namespace {

// Content fill; a sampled pixel equal to it means the content covers that spot and the action is
// hidden.
constexpr QRgb contentColour = 0xFF4D3E55;

std::unique_ptr<QWidget> filledContent() {
    auto content = std::make_unique<QWidget>();
    // Filling with the palette's Window colour makes the content a solid block that grabs can
    // compare exactly.
    content->setAutoFillBackground(true);
    QPalette palette = content->palette();
    palette.setColor(QPalette::Window, QColor::fromRgba(contentColour));
    content->setPalette(palette);
    return content;
}

SwipeRow::ActionLook deleteLook() {
    // The delete action's look: its background colour, icon glyph and label, with their fonts.
    SwipeRow::ActionLook look;
    look.colour = QColor::fromRgba(theme::deleteAction);
    look.glyph = theme::iconText(theme::Icon::delete_);
    look.glyphFont = theme::iconFont(24);
    look.label = QStringLiteral("Delete");
    look.labelFont = theme::appFont(14, 500);
    return look;
}

// A 400 x 80 row (its action 100 wide, open from 50 revealed) at (50, 50) in
// a list that scrolls by vertical drags.
class SwipeRowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The list fills the 600 x 300 window, so its coordinates match the window's.
        window.resize(600, 300);
        list = new QWidget(&window);
        list->setGeometry(window.rect());
        // The list takes vertical drags only; it logs the start's y and the end's y offset so a
        // test can compare the whole sequence as text.
        listDrags = new GestureRecogniser(*list, {.drag = DragKind::vertical}, scheduler);
        listDrags->onDragStart = [this](const DragEvent& drag) {
            listLog.push_back("start " + std::to_string(static_cast<int>(drag.start.y())));
        };
        listDrags->onDragEnd = [this](const DragEvent& drag) {
            listLog.push_back("end " + std::to_string(static_cast<int>(drag.offset.y())));
        };
        build();
        test::showAndWait(window);
    }

    void build(const QString& key = QStringLiteral("10.0.0.7")) {
        // Deleting first means a rebuild never leaves two rows; on the first call row is null and
        // the delete does nothing.
        delete row;
        row = new SwipeRow(
            filledContent(), deleteLook(), [this] { ++actions; }, states, key, list);
        row->setOnTap([this] { ++rowTaps; });
        row->setGeometry(50, 50, 400, 80);
        row->show();
        test::settle();
    }

    void press(QPoint at) { test::Pointer(*row).press(at); }
    void move(QPoint to) { test::Pointer(*row).move(to); }
    void release(QPoint at) {
        test::Pointer(*row).release(at);
        // Finishing animations lets the row snap fully open or closed before anything is checked.
        test::finishAnimations(window);
    }

    // Drags the content by `by` px horizontally after the drag is recognised
    // (the first move goes 20 px, past the slop, and is where it starts).
    void swipe(int fromX, int by) {
        // For swipe(300, -100): press at 300, move to 280 where the drag starts, then to 180 and
        // release, a drag of 100 px left after recognition.
        const int direction = by < 0 ? -1 : 1;
        press({fromX, 40});
        move({fromX + 20 * direction, 40});
        move({fromX + 20 * direction + by, 40});
        release({fromX + 20 * direction + by, 40});
    }

    // Grabs the row (each grab to its own file) and reads one pixel.
    QColor pixel(QPoint at) {
        // The test's name and a running count make each grab's file name unique.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const QString name =
            QStringLiteral("swipe-row-%1-%2").arg(QLatin1String(info->name())).arg(++grabs);
        return test::pixelAt(test::grabToFile(*row, name), at);
    }

    test::ManualScheduler scheduler;
    QWidget window;
    QWidget* list = nullptr;
    GestureRecogniser* listDrags = nullptr;
    SwipeRow* row = nullptr;
    // Open states by row key, outliving any one row.
    SwipeRowStates states;
    std::vector<std::string> listLog;
    int actions = 0;
    int rowTaps = 0;
    int grabs = 0;
};

// Where the action's colour shows when open: its middle, above glyph and label.
constexpr QPoint actionSample{350, 6};
// x 100 is left of the action's 100 px at the row's right end (x 300 to 400), so it stays on the
// content.
constexpr QPoint contentSample{100, 40};

TEST_F(SwipeRowTest, PlainClicksAreRowTapsAndNeverRunTheAction) {
    // With the row closed, both the content and the spot where the action would show count as row
    // taps.
    test::tap(*row, {200, 40});
    test::tap(*row, {350, 40});
    EXPECT_EQ(rowTaps, 2);
    EXPECT_EQ(actions, 0);
    EXPECT_FALSE(row->isOpen());
}

TEST_F(SwipeRowTest, ActionIsHiddenUntilSwipedOpen) {
    // Closed, the action's spot shows the content colour.
    EXPECT_EQ(pixel(actionSample).rgba(), contentColour);
    swipe(300, -100);
    ASSERT_TRUE(row->isOpen());
    EXPECT_EQ(pixel(actionSample).rgba(), theme::deleteAction);
    EXPECT_EQ(pixel(contentSample).rgba(), contentColour);
    EXPECT_EQ(actions, 0);
    EXPECT_EQ(rowTaps, 0);
}

// The row settles open when 50 px or more is revealed: closed, 49 left stays shut and 50 opens;
// open from 100, 50 right leaves 50 and stays open, 51 right leaves 49 and closes.
TEST_F(SwipeRowTest, ReleaseSettlesOpenFromHalfTheActionWidth) {
    struct Case {
        const char* name;
        bool startOpen;
        int by;  // horizontal drag after recognition
        bool open;
    };
    const std::vector<Case> cases = {
        {"closed, 49 left: closed", false, -49, false},
        {"closed, 50 left: open", false, -50, true},
        {"closed, 150 left: open (stops at the action width)", false, -150, true},
        {"closed, 80 right: closed", false, 80, false},
        {"open, 51 right: closed", true, 51, false},
        {"open, 50 right: open", true, 50, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The state is set before the build so the new row starts open or closed as the case
        // needs.
        states.setOpen(QStringLiteral("10.0.0.7"), c.startOpen);
        build();
        ASSERT_EQ(row->isOpen(), c.startOpen);
        // Left swipes start at 300 and right ones at 100, so every drag stays on the row: -150
        // from 300 ends at 130, 80 from 100 ends at 200.
        swipe(c.by < 0 ? 300 : 100, c.by);
        EXPECT_EQ(row->isOpen(), c.open);
        // Revealed settles at 0 or the full 100, never at a partial width.
        EXPECT_EQ(row->revealed(), c.open ? 100 : 0);
        EXPECT_EQ(states.isOpen(QStringLiteral("10.0.0.7")), c.open);
        EXPECT_EQ(rowTaps, 0);
        EXPECT_EQ(actions, 0);
    }
}

TEST_F(SwipeRowTest, TapOnTheOpenActionRunsItOnceAndCloses) {
    swipe(300, -100);
    ASSERT_TRUE(row->isOpen());
    // x 350 is the middle of the revealed action.
    test::tap(*row, {350, 40});
    test::finishAnimations(window);
    EXPECT_EQ(actions, 1);
    EXPECT_EQ(rowTaps, 0);
    EXPECT_FALSE(row->isOpen());
    EXPECT_FALSE(states.isOpen(QStringLiteral("10.0.0.7")));
    // Once closed, the content covers the action's spot again.
    EXPECT_EQ(pixel(actionSample).rgba(), contentColour);

    // Closed again, the same spot is the row's.
    test::tap(*row, {350, 40});
    EXPECT_EQ(actions, 1);
    EXPECT_EQ(rowTaps, 1);
}

TEST_F(SwipeRowTest, TapOnTheContentOfAnOpenRowOnlyClosesIt) {
    swipe(300, -100);
    // Tapping the content of an open row closes it without counting a row tap.
    test::tap(*row, {100, 40});
    test::finishAnimations(window);
    EXPECT_FALSE(row->isOpen());
    EXPECT_EQ(rowTaps, 0);
    EXPECT_EQ(actions, 0);
}

TEST_F(SwipeRowTest, VerticalDragGoesToTheScrollingListAndLeavesTheRowAlone) {
    press({200, 20});
    // 25 px down from the press is a vertical drag, so the list takes it; the later 3 px sideways
    // does not hand it back to the row.
    move({200, 45});
    move({203, 70});
    release({203, 70});
    // In the list: the row's (200, 45) is (250, 95), the drag ended 25 further.
    EXPECT_EQ(listLog, (std::vector<std::string>{"start 95", "end 25"}));
    EXPECT_EQ(row->revealed(), 0);
    EXPECT_EQ(rowTaps, 0);
}

TEST_F(SwipeRowTest, OpenStateComesBackWithTheRowKeyAfterARebuild) {
    swipe(300, -100);
    // Same key: the rebuilt row opens at once, fully revealed, with no swipe.
    build();
    EXPECT_TRUE(row->isOpen());
    EXPECT_EQ(row->revealed(), 100);
    EXPECT_EQ(pixel(actionSample).rgba(), theme::deleteAction);

    // A key with no stored state starts closed.
    build(QStringLiteral("10.0.0.8"));
    EXPECT_FALSE(row->isOpen());
    EXPECT_EQ(pixel(actionSample).rgba(), contentColour);
}

TEST_F(SwipeRowTest, ActionMayRebuildTheListThatHoldsTheRow) {
    delete row;
    row = new SwipeRow(
        filledContent(), deleteLook(),
        [this] {
            ++actions;
            // The action calls build, which deletes the very row whose action is running and makes
            // a new one; the tap must come through that once.
            build();
        },
        states, QStringLiteral("10.0.0.7"), list);
    row->setGeometry(50, 50, 400, 80);
    row->show();
    test::settle();
    swipe(300, -100);
    test::tap(*row, {350, 40});
    EXPECT_EQ(actions, 1);
    // The rebuilt row, with the same key, reports closed.
    EXPECT_FALSE(row->isOpen());
}

}  // namespace
}  // namespace qr
