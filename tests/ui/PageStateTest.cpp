#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/Notifier.hpp"
#include "ui/kit/PageState.hpp"
#include "ui/kit/RestorableValue.hpp"
#include "ui/kit/RestorationBucket.hpp"
#include "ui/kit/RestorationScope.hpp"
#include "ui/kit/ScreenListener.hpp"
#include "ui/support/UiTest.hpp"

namespace qr {
namespace {

// The state that the test's notifiers stand for.
struct TestState {
    ValueNotifier<int> level{0};
    EventNotifier<std::string> event{std::string()};
};

class CounterPage;

class CounterListener : public ScreenListener<CounterPage> {
public:
    CounterListener(CounterPage& page, TestState& state, std::vector<std::string>& log)
        : ScreenListener(page), state_(state), log_(log) {}

    void start() override {
        follow(state_.level, &CounterListener::onLevel);
        follow(state_.event, &CounterListener::onEvent);
    }

    void onLevel();
    void onEvent() { log_.push_back("event " + state_.event.value()); }

private:
    TestState& state_;
    std::vector<std::string>& log_;
};

class CounterPage : public PageState {
public:
    CounterPage(TestState& state, std::vector<std::string>& log) : log_(log) {
        setListener(std::make_unique<CounterListener>(*this, state, log));
    }

    void setA(int v) {
        a = v;
        requestRebuild();
    }
    void setB(int v) {
        b = v;
        requestRebuild();
    }
    void setC(int v) {
        c = v;
        requestRebuild();
    }

    int a = 0, b = 0, c = 0;
    int builds = 0;
    int disposals = 0;

protected:
    void build() override {
        ++builds;
        log_.push_back("build " + std::to_string(a) + std::to_string(b) + std::to_string(c));
    }
    void onDispose() override { ++disposals; }

private:
    std::vector<std::string>& log_;
};

void CounterListener::onLevel() {
    log_.push_back("level");
    CounterPage* page = state();
    if (page == nullptr) {
        return;
    }
    const int v = state_.level.value();
    page->setA(v);
    page->setB(v + 1);
    page->setC(v + 2);
}

class PageStateTest : public ::testing::Test {
protected:
    TestState state;
    std::vector<std::string> log;
};

TEST_F(PageStateTest, StartsOnceWhenShownAndSettersInOneCallbackGiveOneRebuild) {
    CounterPage page(state, log);
    page.resize(200, 100);
    EXPECT_FALSE(page.started());
    EXPECT_EQ(state.level.listenerCount(), 0u);
    test::showAndWait(page);
    page.hide();
    page.show();
    test::settle();
    EXPECT_TRUE(page.started());
    EXPECT_EQ(state.level.listenerCount(), 1u);
    EXPECT_EQ(page.builds, 1);

    state.level.setValue(4);
    EXPECT_EQ(page.builds, 1) << "the rebuild waits for the next turn";
    test::settle();
    EXPECT_EQ(page.builds, 2);
    EXPECT_EQ(log, (std::vector<std::string>{"build 000", "level", "build 456"}));
}

TEST_F(PageStateTest, NoCallbackOfADisposedPageRuns) {
    auto page = std::make_unique<CounterPage>(state, log);
    page->ensureStarted();
    bool later = false;
    auto resume = page->guarded([&] { later = true; });
    page.reset();
    log.clear();

    state.level.setValue(1);
    state.event.emit("gone");
    resume();
    test::settle();
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(later);
    EXPECT_EQ(state.level.listenerCount(), 0u);
    EXPECT_EQ(state.event.listenerCount(), 0u);
}

TEST_F(PageStateTest, APageDestroyedInsideANotificationHearsNothingMore) {
    std::unique_ptr<CounterPage> page;
    // Subscribed first, so it runs before the page's own callback.
    auto closer = state.event.addListener([&] { page.reset(); });
    page = std::make_unique<CounterPage>(state, log);
    page->ensureStarted();
    log.clear();

    state.event.emit("closing");
    EXPECT_EQ(page, nullptr);
    EXPECT_TRUE(log.empty());
}

TEST_F(PageStateTest, DisposalDetachesOnceAndCancelsTheFirstFrameCallback) {
    CounterPage page(state, log);
    int firstFrames = 0;
    page.afterFirstFrame([&] { ++firstFrames; });
    page.ensureStarted();
    page.dispose();
    page.dispose();
    EXPECT_EQ(page.disposals, 1);
    page.resize(100, 100);
    test::showAndWait(page);
    EXPECT_EQ(firstFrames, 0);
    state.level.setValue(9);
    test::settle();
    EXPECT_EQ(page.builds, 1);
}

TEST_F(PageStateTest, FirstFrameCallbackRunsOnceAfterThePageIsPainted) {
    CounterPage page(state, log);
    page.resize(100, 100);
    int firstFrames = 0;
    int buildsSeen = -1;
    page.afterFirstFrame([&] {
        ++firstFrames;
        buildsSeen = page.builds;
    });
    test::settle();
    EXPECT_EQ(firstFrames, 0);
    test::showAndWait(page);
    EXPECT_EQ(firstFrames, 1);
    EXPECT_EQ(buildsSeen, 1);
    page.update();
    page.repaint();
    test::settle();
    EXPECT_EQ(firstFrames, 1);
}

TEST(Restoration, ValuesComeBackToANewPageStateWithinTheRun) {
    QWidget root;
    auto* scope = new RestorationScope(&root);
    QWidget child(&root);
    ASSERT_EQ(RestorationScope::of(&child), scope);
    EXPECT_EQ(scope->id(), "root");

    RestorationBucket& bucket = scope->bucket("homePage");
    {
        RestorableValue<int> scene("home_page_scene_index");
        RestorableValue<bool> isMain("nav_is_main", true);
        EXPECT_EQ(scene.value(), std::nullopt);
        EXPECT_EQ(isMain.value(), true);
        scene.setValue(3);  // before registering: only the field
        EXPECT_EQ(bucket.size(), 0u);
        scene.registerIn(bucket);
        EXPECT_EQ(scene.value(), 3) << "nothing stored keeps the value";
        scene.setValue(5);
        isMain.registerIn(bucket);
        isMain.setValue(std::nullopt);
    }
    // The next page state of the screen.
    RestorableValue<int> scene("home_page_scene_index");
    RestorableValue<bool> isMain("nav_is_main", true);
    scene.registerIn(scope->bucket("homePage"));
    isMain.registerIn(scope->bucket("homePage"));
    EXPECT_EQ(scene.value(), 5);
    EXPECT_EQ(isMain.value(), true) << "cleared to none: the default again";

    // Another bucket holds other values; a value of another type is ignored.
    RestorableValue<bool> wrongType("home_page_scene_index", false);
    wrongType.registerIn(scope->bucket("homePage"));
    EXPECT_EQ(wrongType.value(), false);
    EXPECT_EQ(scope->findBucket("nav_bar"), nullptr);
}

}  // namespace
}  // namespace qr
