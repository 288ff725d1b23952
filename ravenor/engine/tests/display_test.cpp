// display_test.cpp -- the display layer over a fake driver: swap effects,
// dirty rectangles, copies, activation and selection
#include <gtest/gtest.h>

#include "ravenor/engine/display/display.h"
#include "ravenor/engine/display/display_log.h"
#include "ravenor/engine/display/full_screen_display.h"
#include "fake_video_driver.h"
#include "os/testing/shell.h"
#include "window_fixture.h"

namespace {

// Each test gets a new game window, a driver config it may edit before Create, and a log of the
// calls the fake driver receives.
struct DisplayTest : ::testing::Test
{
    FakeDriverConfig config;
    FakeDriverLog log;
    HWND window = nullptr;

    void SetUp() override
    {
        os::shell::register_library();
        ResetSystemBindings(); // bound afresh, with the shell library (a test before may have bound without it)
        window = MakeGameWindow();
        ASSERT_NE(nullptr, window);
    }

    std::unique_ptr<Display> Create(DisplayParams& params)
    {
        // The fake driver is installed with the config as it stands at each Create, so a test must
        // change config before calling Create.
        InstallFakeDriver(config, log);
        return Display::Create(window, params);
    }

    std::unique_ptr<Display> Create()
    {
        // Create writes the size, orientation and swap effect it settled on back into params,
        // which is why the tests read params afterwards.
        DisplayParams params{0, 0, 0, kSwapDiscard};
        return Create(params);
    }
};

void Fill(Surface& surface, uint16_t colour)
{
    for (int32_t y = 0; y < surface.height; ++y)
        for (int32_t x = 0; x < surface.width; ++x)
            surface.Row(y)[x] = colour;
}

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

} // namespace

// Which effect comes back, and whether the layer adds a back buffer, for each
// driver effect and requested effect.
TEST_F(DisplayTest, SwapEffectInForceAndBackBuffer)
{
    struct Case
    {
        int32_t driverEffect;
        int32_t requested;
        int32_t inForce;
        bool backBuffer;
    };
    // A screen-effect driver always yields kSwapCopy with a back buffer; a discard driver stays
    // discard unless copy is asked, which adds a back buffer; a copy driver yields copy with no
    // back buffer.
    const Case cases[] = {
        {kSwapScreen, kSwapScreen, kSwapCopy, true},  {kSwapScreen, kSwapDiscard, kSwapCopy, true},
        {kSwapDiscard, kSwapScreen, kSwapDiscard, false}, {kSwapDiscard, kSwapDiscard, kSwapDiscard, false},
        {kSwapDiscard, kSwapCopy, kSwapCopy, true},   {kSwapCopy, kSwapDiscard, kSwapCopy, false},
        {kSwapCopy, kSwapCopy, kSwapCopy, false},
    };
    for (const Case& c : cases)
    {
        config.info.swapEffect = c.driverEffect;
        DisplayParams params{0, 0, 0, c.requested};
        std::unique_ptr<Display> display = Create(params);
        ASSERT_NE(nullptr, display);
        EXPECT_EQ(c.inForce, params.swapEffect) << c.driverEffect << "/" << c.requested;
        EXPECT_EQ(c.backBuffer, display->Impl().backBuffer != nullptr) << c.driverEffect << "/" << c.requested;
        // Zero sizes in params come back as the fake screen's 176 by 220.
        EXPECT_EQ(176, params.width);
        EXPECT_EQ(220, params.height);
        EXPECT_EQ(0, params.orientation);
    }
}

TEST_F(DisplayTest, BufferOnlyBetweenBeginSceneAndSwap)
{
    std::unique_ptr<Display> display = Create();
    EXPECT_EQ(nullptr, display->GetBuffer());
    EXPECT_FALSE(display->Swap(0));
    ASSERT_TRUE(display->BeginScene());
    // The log holds a single Lock for the two BeginScene calls; the number after Present is the
    // flags value given to Swap.
    EXPECT_TRUE(display->BeginScene());   // already held: no second lock
    EXPECT_EQ(log.surface, display->GetBuffer());
    EXPECT_TRUE(display->Swap(0));
    EXPECT_EQ(nullptr, display->GetBuffer());
    const std::vector<std::string> expected = {"Initialize", "Lock", "Present 0"};
    EXPECT_EQ(expected, log.calls);
}

TEST_F(DisplayTest, FailedLockGivesNoBufferAndSwapDoesNothing)
{
    // The fake refuses to lock, so the display never holds a buffer.
    config.locks = false;
    std::unique_ptr<Display> display = Create();
    EXPECT_FALSE(display->BeginScene());
    EXPECT_EQ(nullptr, display->GetBuffer());
    EXPECT_FALSE(display->Swap(0));
}

// The rectangle the driver is given is clipped; the one copied is widened to
// even edges but never past the surface.
TEST_F(DisplayTest, DirtyRectanglesClippedAndRoundedToEven)
{
    // The odd sides 175 by 219 show the widening stopping at the surface edge.
    config.info.width = 175;
    config.info.height = 219;
    config.info.swapEffect = kSwapScreen;
    std::unique_ptr<Display> display = Create();
    ASSERT_NE(nullptr, display);
    struct Case
    {
        RECT asked;
        RECT driver;
        RECT copied;
    };
    // {3,5,9,11} becomes {2,4,10,12}: left and top round down to even and right and bottom round
    // up. In {170,215,175,219}, top goes to 214, but 175 and 219 would round to 176 and 220, past
    // the surface, so they stay. Rectangles that are off-screen or empty give all zeros.
    const Case cases[] = {
        {{3, 5, 9, 11}, {3, 5, 9, 11}, {2, 4, 10, 12}},
        {{-20, -5, 300, 400}, {0, 0, 175, 219}, {0, 0, 175, 219}},
        {{180, 0, 200, 10}, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {{10, 10, 10, 20}, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {{170, 215, 175, 219}, {170, 215, 175, 219}, {170, 214, 175, 219}},
    };
    for (const Case& c : cases)
    {
        display->SetDirtyRect(&c.asked);
        EXPECT_TRUE(SameRect(c.driver, log.dirtyRects.back())) << c.asked.left << "," << c.asked.top;
        EXPECT_TRUE(SameRect(c.copied, display->Impl().dirtyRect)) << c.asked.left << "," << c.asked.top;
    }
    // A null rectangle gives the driver the whole surface.
    display->SetDirtyRect(nullptr);
    EXPECT_TRUE(SameRect(RECT{0, 0, 175, 219}, log.dirtyRects.back()));
}

// With a back buffer, Swap copies only the dirty rectangle into the driver's
// surface (whole rows or a part of them).
TEST_F(DisplayTest, SwapCopiesTheDirtyRectangleFromTheBackBuffer)
{
    // A screen-effect driver makes the layer add a back buffer, so GetBuffer differs from the
    // driver's surface.
    config.info.swapEffect = kSwapScreen;
    std::unique_ptr<Display> display = Create();
    for (const RECT rect : {RECT{4, 6, 20, 30}, RECT{0, 100, 176, 110}})
    {
        // The driver surface is cleared each round, so only this swap's copy shows.
        Fill(*log.surface, 0x0000);
        display->SetDirtyRect(&rect);
        ASSERT_TRUE(display->BeginScene());
        Surface* buffer = display->GetBuffer();
        ASSERT_NE(log.surface, buffer);
        Fill(*buffer, 0xF81F);
        EXPECT_TRUE(display->Swap(0));
        for (int32_t y = 0; y < 220; ++y)
        {
            for (int32_t x = 0; x < 176; ++x)
            {
                const bool inside = x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
                ASSERT_EQ(inside ? 0xF81F : 0, log.surface->Row(y)[x]) << x << "," << y;
            }
        }
    }
    // This is checked after the last rectangle, which spans all 176 columns.
    EXPECT_TRUE(display->Impl().fullRows);
}

TEST_F(DisplayTest, WaitsForScanOutOnlyWhenAskedAndWithABackBuffer)
{
    config.info.swapEffect = kSwapScreen;
    std::unique_ptr<Display> display = Create();
    display->BeginScene();
    display->Swap(kSwapWaitScanOut);
    display->BeginScene();
    display->Swap(kSwapFullUpdate);
    // WaitForScanOut appears only before the swap given kSwapWaitScanOut.
    const std::vector<std::string> expected = {"Initialize", "Lock", "WaitForScanOut", "Present 1", "Lock",
                                               "Present 2"};
    EXPECT_EQ(expected, log.calls);
}

// Deactivation shows the shell again and stops presenting until the window is
// active again; the messages still reach the window's own procedure.
TEST_F(DisplayTest, ActivationSuspendsAndResumes)
{
    std::unique_ptr<Display> display = Create();
    EXPECT_TRUE(os::shell::fullscreen_state(window).taskbar_hidden);
    // Deactivation must also make BeginScene and Swap refuse until WA_ACTIVE arrives.
    SendMessageW(window, WM_ACTIVATE, WA_INACTIVE, 0);
    EXPECT_FALSE(os::shell::fullscreen_state(window).taskbar_hidden);
    EXPECT_FALSE(display->BeginScene());
    EXPECT_FALSE(display->Swap(0));
    SendMessageW(window, WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_TRUE(os::shell::fullscreen_state(window).taskbar_hidden);
    EXPECT_TRUE(display->BeginScene());
    EXPECT_TRUE(display->Swap(0));
    // Painting after reactivation reaches the driver as an Invalidate.
    SendMessageW(window, WM_PAINT, 0, 0);
    EXPECT_EQ("Invalidate", log.calls.back());
}

TEST_F(DisplayTest, SubclassLastsAsLongAsTheDisplayOrTheWindow)
{
    // The window's own procedure is kept so the test can check it is put back when the display
    // goes.
    const LONG_PTR own = GetWindowLongPtrW(window, GWL_WNDPROC);
    {
        std::unique_ptr<Display> display = Create();
        EXPECT_NE(own, GetWindowLongPtrW(window, GWL_WNDPROC));
        EXPECT_EQ(1, SubclassedWindowCount());
    }
    EXPECT_EQ(own, GetWindowLongPtrW(window, GWL_WNDPROC));
    EXPECT_EQ(0, SubclassedWindowCount());

    std::unique_ptr<Display> display = Create();
    // Destroying the window drops the subclass at once, and the later reset must not count it
    // twice.
    DestroyWindow(window);
    EXPECT_EQ(0, SubclassedWindowCount());
    display.reset();
    EXPECT_EQ(0, SubclassedWindowCount());
}

TEST_F(DisplayTest, CreateFailsAndCleansUp)
{
    DisplayParams params{0, 0, 0, kSwapDiscard};
    // A null window fails before any driver is installed.
    EXPECT_EQ(nullptr, Display::Create(nullptr, params));

    config.initializes = false;
    EXPECT_EQ(nullptr, Create(params));
    // A driver that fails to initialize must leave no subclass behind.
    EXPECT_EQ(0, SubclassedWindowCount());

    // A turned screen gets the rotation driver around its own: the game sees
    // the screen's sides swapped.
    config.initializes = true;
    config.info.orientation = 1;
    DisplayParams turned{0, 0, 0, kSwapDiscard};
    std::unique_ptr<Display> display = Create(turned);
    ASSERT_NE(nullptr, display);
    EXPECT_EQ(220, turned.width);
    EXPECT_EQ(176, turned.height);
    EXPECT_EQ(0, turned.orientation);
}

// Candidates are tried from the last found back to the first.
TEST(DriverSelection, TriesTheLastFoundFirstAndFallsBack)
{
    HWND window = MakeGameWindow();
    FakeDriverConfig config;
    FakeDriverLog log;
    std::vector<int32_t> created;
    // The factory records the ids it is asked for; only 101 initializes, so 103 and 102 fail
    // before it.
    SetDriverFactory([&](int32_t id) -> std::unique_ptr<VideoDriver> {
        created.push_back(id);
        FakeDriverConfig c = config;
        c.initializes = id == 101;
        return std::make_unique<FakeVideoDriver>(c, log);
    });
    VideoDetect detect;
    detect.info = config.info;
    detect.BuildModes();
    for (int32_t id : {101, 102, 103})
        detect.AddDriver(id);
    DisplayParams params{0, 0, 0, kSwapDiscard};
    EXPECT_NE(nullptr, SelectDriver(detect, window, params));
    EXPECT_EQ((std::vector<int32_t>{103, 102, 101}), created);

    // A 176 by 220 upright screen offers only orientation 0 (see ModeList), so kOrientationAny
    // succeeds and orientation 2 finds nothing.
    DisplayParams any{0, 0, kOrientationAny, kSwapDiscard};
    EXPECT_NE(nullptr, SelectDriver(detect, window, any));
    DisplayParams unknown{0, 0, 2, kSwapDiscard};
    EXPECT_EQ(nullptr, SelectDriver(detect, window, unknown));
    // Clearing the factory keeps later tests on normal driver creation.
    SetDriverFactory(nullptr);
}

// Modes: a screen whose sides are multiples of 16 offers four turns; one that
// is not offers its own, plus an upright one when it is turned.
TEST(DriverSelection, ModeList)
{
    struct Case
    {
        int32_t width, height, orientation;
        std::vector<std::vector<int32_t>> modes;
    };
    // 240 and 320 are multiples of 16, so four turns are offered; 220 is not, so 176 by 220 offers
    // its own mode, plus upright 0 when it is turned.
    const Case cases[] = {
        {240, 320, 0, {{240, 320, 0}, {320, 240, 1}, {240, 320, 2}, {320, 240, 3}}},
        {320, 240, 3, {{320, 240, 3}, {240, 320, 0}, {320, 240, 1}, {240, 320, 2}}},
        {176, 220, 0, {{176, 220, 0}}},
        {176, 220, 2, {{176, 220, 2}, {176, 220, 0}}},
        {220, 176, 1, {{220, 176, 1}, {176, 220, 0}}},
    };
    for (const Case& c : cases)
    {
        VideoDetect detect;
        detect.info.width = c.width;
        detect.info.height = c.height;
        detect.info.orientation = c.orientation;
        detect.BuildModes();
        ASSERT_EQ(static_cast<int32_t>(c.modes.size()), detect.ModeCount()) << c.width << "x" << c.height;
        for (int32_t i = 0; i < detect.ModeCount(); ++i)
        {
            DisplayMode mode;
            ASSERT_TRUE(detect.GetMode(i, mode));
            EXPECT_EQ(c.modes[i], (std::vector<int32_t>{mode.width, mode.height, mode.orientation}));
        }
        DisplayMode none;
        // An index equal to the count is out of range.
        EXPECT_FALSE(detect.GetMode(detect.ModeCount(), none));
    }
}

namespace {

// The sink takes a plain function, so lines collect in this global for the rest of the process.
std::vector<std::string> g_logLines;

void RecordLine(const std::string& line)
{
    g_logLines.push_back(line);
}

} // namespace

// The layer tells its log sink each step of Create.
TEST_F(DisplayTest, CreateLogsItsSteps)
{
    // One successful Create and one failing Create both log through the sink, which is cleared
    // before checking so that later tests do not write here.
    SetDisplayLogSink(RecordLine);
    DisplayParams params{0, 0, 0, kSwapScreen};
    std::unique_ptr<Display> display = Create(params);
    config.initializes = false;
    DisplayParams failing{0, 0, 0, kSwapDiscard};
    EXPECT_EQ(nullptr, Create(failing));
    SetDisplayLogSink(nullptr);

    // Lines are matched by substring, so any surrounding text on a line does not matter.
    auto has = [](const std::string& text) {
        for (const std::string& line : g_logLines)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    };
    EXPECT_TRUE(has("(Version 0.7.6)"));
    EXPECT_TRUE(has("W:0, H:0, O:0, S:0 )"));
    EXPECT_TRUE(has("Swap effect forced to SWAP_DISCARD"));
    EXPECT_TRUE(has("Initializing display..."));
    EXPECT_TRUE(has("Success, returning display params to caller (W:176, H:220, O:0, S:2)"));
    EXPECT_TRUE(has("!!! Specific driver selected..."));
    EXPECT_TRUE(has(" Failed to initialize driver"));
    EXPECT_TRUE(has("Failed, destroying internal structures"));
}
