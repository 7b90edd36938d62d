/*
 * Checks WindowPlacement's geometry helpers against tables of areas and sizes, then drives a real
 * frameless QWindow through maximise, minimise, restore, place and holdAtLeast. Restored grows the
 * earlier size to the least size, bounds it to the available area and centres it. SizeToRestore
 * decides which size a later restore goes back to, and Least bounds a size to an area. The window
 * cases rely on one placement instance recording the 600 x 600 size the window had before its
 * first maximise, so maximise has to come before restore on that same instance.
 */
#include "window_placement.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include "qt_printers.h"

namespace {

// One Restored case: the available area, the window's size before, the least size the console
// needs, and the geometry expected back.
struct restored_case_t {
    const char* name;
    QRect available;
    QSize before;
    QSize least;
    QRect restored;
};

TEST(WindowPlacementTest, RestoredIsTheSizeBeforeGrownToTheLeastWithinTheAreaAndCentred) {
    const QSize expert(1024, 700);
    // Worked numbers: in the first case 600 x 600 grows to 1024 x 700 in a 1280 x 800 area,
    // centred at (1280-1024)/2 = 128 and (800-700)/2 = 50. With the panel, y = 30 + (770-700)/2 =
    // 65. On the second screen, x = 1280 + (1024-600)/2 = 1492 and y = (768-600)/2 = 84. With the
    // odd margin, 1025-1024 = 1 halves to 0.
    const std::vector<restored_case_t> cases = {
        {"the simple console's size grows to the expert console's",
         {0, 0, 1280, 800},
         {600, 600},
         expert,
         {128, 50, 1024, 700}},
        {"a larger size stays", {0, 0, 1280, 800}, {1200, 760}, expert, {40, 20, 1200, 760}},
        {"a screen smaller than the least size is filled",
         {0, 0, 800, 600},
         {600, 600},
         expert,
         {0, 0, 800, 600}},
        {"one side smaller", {0, 0, 1280, 600}, {600, 600}, expert, {128, 0, 1024, 600}},
        {"a size larger than the area is bound to it",
         {0, 0, 1024, 768},
         {1600, 1200},
         {600, 400},
         {0, 0, 1024, 768}},
        {"the area's place counts (a panel above it)",
         {0, 30, 1280, 770},
         {600, 600},
         expert,
         {128, 65, 1024, 700}},
        {"on a second screen", {1280, 0, 1024, 768}, {600, 600}, {600, 400}, {1492, 84, 600, 600}},
        {"an odd margin rounds towards the area's start",
         {0, 0, 1025, 701},
         {600, 600},
         expert,
         {0, 0, 1024, 700}},
    };
    for (const restored_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WindowPlacement::Restored(c.available, c.before, c.least), c.restored);
    }
}

// The recorded size is the one kept from before a maximise and may be empty; the current size is
// the window's size now; restore is the size expected back.
struct size_to_restore_case_t {
    const char* name;
    QSize recorded;
    QSize current;
    QSize restore;
};

TEST(WindowPlacementTest, AWindowThatFillsTheAreaKeepsTheSizeRecordedBefore) {
    const QRect available(0, 30, 1280, 770);
    // The recorded size wins only when the current size reaches the area in both width and height,
    // and larger counts as reaching it. Reaching the area in one direction keeps the current size.
    // With nothing recorded and the area filled, the answer is an empty QSize, so the least size
    // decides on restore.
    const std::vector<size_to_restore_case_t> cases = {
        {"a window smaller than the area is restored to its size", {600, 600}, {1024, 700}, {1024, 700}},
        {"nothing recorded yet", QSize(), {600, 600}, {600, 600}},
        {"brought back from a minimise filling the area, unmaximised", {1024, 700}, {1280, 770}, {1024, 700}},
        {"larger than the area", {1024, 700}, {1400, 900}, {1024, 700}},
        {"as wide as the area only", {600, 600}, {1280, 600}, {1280, 600}},
        {"as high as the area only", {600, 600}, {900, 770}, {900, 770}},
        {"filling it with nothing recorded: the least size will do", QSize(), {1280, 770}, QSize()},
    };
    for (const size_to_restore_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WindowPlacement::SizeToRestore(c.recorded, c.current, available), c.restore);
    }
}

// The offscreen platform has no window manager: the placement alone moves the window, frameless as the
// console's, shown at 600 x 600.
class WindowPlacementOnAWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        window.setFlags(Qt::Window | Qt::FramelessWindowHint);
        window.resize(600, 600);
        window.show();
        // Waits for exposure so the window has a real screen and geometry before the area is read.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The expectations are computed from the offscreen screen's area rather than from fixed
        // numbers.
        available = window.screen()->availableGeometry();
    }

    QWindow window;
    QRect available;
};

TEST_F(WindowPlacementOnAWindowTest, MaximiseFillsTheAvailableAreaAndRestoreGoesBackToTheLeastSize) {
    WindowPlacement placement;
    // Records 600 x 600 as the size to restore, then sets the geometry to the area and adds the
    // maximised state.
    placement.maximise(&window);
    EXPECT_EQ(window.geometry(), available);
    EXPECT_TRUE(window.windowStates() & Qt::WindowMaximized);

    // The least size of 500 x 400 is already exceeded by the recorded 600 x 600, so the window
    // returns to 600 x 600, bounded to the area and centred; the size is also checked on its own
    // so a centring error and a size error fail separately.
    placement.restore(&window, 500, 400);
    EXPECT_FALSE(window.windowStates() & Qt::WindowMaximized);
    EXPECT_EQ(window.geometry(), WindowPlacement::Restored(available, {600, 600}, {500, 400}));
    EXPECT_EQ(window.size(), QSize(600, 600).boundedTo(available.size()));
}

// Minimised, the window keeps its maximised state: brought back unmaximised at the area's size all the same,
// as a window manager may do, it is restored to the size it had before the first maximise.
TEST_F(WindowPlacementOnAWindowTest, AMinimisedWindowKeepsItsMaximisedStateAndItsSizeToRestore) {
    WindowPlacement placement;
    placement.maximise(&window);
    // Minimising adds the minimised state but keeps the maximised one.
    placement.minimise(&window);
    EXPECT_EQ(window.windowStates(), Qt::WindowMinimized | Qt::WindowMaximized);

    // Imitates a window manager bringing the window back unmaximised but still at the area's full
    // size.
    window.setWindowStates(Qt::WindowNoState);
    window.setGeometry(available);
    // This maximise sees a window that fills the area, so it keeps the 600 x 600 recorded earlier
    // instead of recording the area's size.
    placement.maximise(&window);
    placement.restore(&window, 500, 400);
    EXPECT_EQ(window.geometry(), WindowPlacement::Restored(available, {600, 600}, {500, 400}));
}

// The login screen after a restored expert console: out of the maximised state, at its own size in the
// middle, and a window manager may shrink the expert console no further than its pages need, or the screen.
TEST_F(WindowPlacementOnAWindowTest, PlaceStandsCentredAtTheSizeAndTheLeastSizeIsBoundToTheScreen) {
    WindowPlacement placement;
    placement.maximise(&window);
    // Place leaves the maximised state and centres the window at 500 x 400.
    placement.place(&window, 500, 400);
    EXPECT_FALSE(window.windowStates() & Qt::WindowMaximized);
    EXPECT_EQ(window.geometry(), WindowPlacement::Centred(available, {500, 400}));

    // The width of 100000 is bounded to the screen's width, while the height of 300 fits and is
    // kept.
    placement.holdAtLeast(&window, 100000, 300);
    EXPECT_EQ(window.minimumSize(), QSize(available.width(), 300));
    // Least bounds each side separately: 1024 x 700 fits 1280 x 800 unchanged, but on 800 x 600
    // both sides shrink to the area.
    EXPECT_EQ(WindowPlacement::Least({0, 0, 1280, 800}, {1024, 700}), QSize(1024, 700));
    EXPECT_EQ(WindowPlacement::Least({0, 0, 800, 600}, {1024, 700}), QSize(800, 600));
}

}  // namespace
