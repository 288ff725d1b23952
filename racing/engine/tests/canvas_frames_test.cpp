// canvas_frames_test.cpp -- a racing page driven by its window timer inside
// the blocking loop: frame order, steps, priority, input before frames
#include "racing/engine/canvas.h"

#include "os/testing/host.h"
#include "os/testing/user.h"

#include <gtest/gtest.h>

#include <os/windows.h>

#include <string>
#include <vector>

namespace {

class Page : public racing::Canvas
{
public:
    Page() : Canvas(u"page") {}
    // Records the step each frame is given and the thread priority it runs at, so the tests can
    // check pacing and the raised priority frame by frame.
    void update(float step) override
    {
        log.push_back("update");
        steps.push_back(step);
        priorities.push_back(GetThreadPriority(GetCurrentThread()));
    }
    void renderScenes() override { log.push_back("render"); }
    // Destroying the frame window once framesWanted updates have run is what lets runMessageLoop
    // return in these tests; the check counts updates, not afterFrame calls.
    void afterFrame(float) override
    {
        log.push_back("after");
        if (int(steps.size()) == framesWanted)
            DestroyWindow(getParent()->getHandle());
    }
    void onPeriod(float step) override { periods.push_back(step); }
    void onKey(UINT message, int key) override
    {
        if (message == WM_KEYDOWN)
            log.push_back("key");
    }
    std::vector<std::string> log;
    std::vector<float> steps;
    std::vector<int> priorities;
    std::vector<float> periods;
    // 1 << 30 is 1073741824, so a page left at the default never closes its frame by itself.
    int framesWanted = 1 << 30;
};

// A 240 by 320 window holding one Page over its whole area; each test builds its own.
struct Frame
{
    racing::Window window{u"frame", nullptr, false};
    Page* page = new Page();
    Frame()
    {
        // Takes any quit request still pending before the window is made, so one left over cannot
        // end this test's loop.
        os::testing::take_quit_request();
        EXPECT_TRUE(window.create(0, 0, 240, 320));
        EXPECT_TRUE(window.addChild(page, 0, 0, 240, 320));
    }
};

} // namespace

TEST(RacingFrames, EachTickIsOneFrameWithAStepAndAboveNormalPriority)
{
    Frame frame;
    frame.page->framesWanted = 2100;
    UpdateWindow(frame.page->getHandle()); // the first paint before the page runs
    // The log is cleared so that only the callbacks made after start are checked.
    frame.page->log.clear();
    int presentsBefore = os::host::headless::presents();
    frame.page->start();
    EXPECT_EQ(racing::runMessageLoop(frame.window.getHandle()), 0);
    ASSERT_EQ(frame.page->steps.size(), 2100u);
    EXPECT_EQ(frame.page->log[0], "update");
    EXPECT_EQ(frame.page->log[1], "render");
    EXPECT_EQ(frame.page->log[2], "after");
    for (size_t i = 0; i < frame.page->steps.size(); ++i)
    {
        ASSERT_GT(frame.page->steps[i], 0.0f) << "frame " << i << ": the platform paces the timer";
        ASSERT_EQ(frame.page->priorities[i], THREAD_PRIORITY_ABOVE_NORMAL);
    }
    // The first 2000 ms window closes once, and onPeriod gets that frame's step.
    ASSERT_EQ(frame.page->periods.size(), 1u);
    EXPECT_FLOAT_EQ(frame.page->periods[0], 0.001f);
    EXPECT_GE(os::host::headless::presents() - presentsBefore, 2099) << "each frame is shown";
    EXPECT_FALSE(frame.page->isRunning()) << "destroying the page's window stopped it";
    // The priority raised for the frames is back to normal once the loop has returned.
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_NORMAL);
}

TEST(RacingFrames, InputPostedDuringAFrameComesBeforeTheNextFrame)
{
    Frame frame;
    frame.page->framesWanted = 3;
    frame.page->start();
    frame.page->setFocus();
    PostMessageW(frame.page->getHandle(), WM_KEYDOWN, VK_LEFT, 0);
    // A pending paint while running is a frame, and it comes after the posted key in the expected
    // log.
    InvalidateRect(frame.page->getHandle(), nullptr, FALSE);
    racing::runMessageLoop(frame.window.getHandle());
    // The key first, then the paint (a frame while running), then the ticks.
    std::vector<std::string> expected = {"key", "update", "render", "after", "update", "render", "after",
                                         "update", "render", "after"};
    EXPECT_EQ(frame.page->log, expected);
}

TEST(RacingFrames, PaintOfAStoppedPageDrawsWithoutAFrame)
{
    Frame frame;
    SendMessageW(frame.page->getHandle(), WM_PAINT, 0, 0);
    EXPECT_EQ(frame.page->log, std::vector<std::string>{"render"});
    // A stopped page that has drawn without a frame reports a step of -1.
    EXPECT_FLOAT_EQ(frame.page->getStep(), -1.0f);
    frame.window.destroy();
    // Drains what destroying the window left queued, so none of it reaches a later test's loop.
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
        ;
}

TEST(RacingFrames, TheRacingStepIsNotFlooredTheEngineStepIs)
{
    FrameTimer engine, racingTimer;
    // With flooring off, a second tick in the same millisecond gives a step of exactly 0; the
    // engine's timer gives 1e-10 instead.
    racingTimer.floorDt = false;
    engine.reset();
    racingTimer.reset();
    engine.tick();
    racingTimer.tick();
    EXPECT_FLOAT_EQ(engine.dt, 1e-10f) << "two ticks in one millisecond";
    EXPECT_EQ(racingTimer.dt, 0.0f);
    // 3 ms later both timers agree: 0.003 s.
    os::host::headless::advance(3);
    engine.tick();
    racingTimer.tick();
    EXPECT_FLOAT_EQ(engine.dt, 0.003f);
    EXPECT_FLOAT_EQ(racingTimer.dt, 0.003f);
}
