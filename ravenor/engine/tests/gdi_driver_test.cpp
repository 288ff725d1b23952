// gdi_driver_test.cpp -- the GDI way to the screen, checked on the headless screen
#include <gtest/gtest.h>

#include "ravenor/engine/display/display.h"
#include "ravenor/engine/display/gdi_driver.h"
#include "ravenor/engine/display/video_detect.h"
#include "os/testing/host.h"
#include "window_fixture.h"

namespace {

// Reads one 16-bit pixel of the host screen. The pitch counts bytes, so the row offset is added to
// the byte pointer before the cast. On the 176-wide screen the pitch is 352 (176 × 2), so pixel
// (3, 2) is at byte 2 × 352 + 3 × 2 = 710.
uint16_t ScreenPixel(int x, int y)
{
    os::host::Screen& screen = os::host::screen();
    return reinterpret_cast<const uint16_t*>(screen.pixels + y * screen.pitch)[x];
}

// Writes every pixel through Row(y), so any padding past the width in each row is left alone.
void FillBuffer(Surface& surface, uint16_t colour)
{
    for (int32_t y = 0; y < surface.height; ++y)
        for (int32_t x = 0; x < surface.width; ++x)
            surface.Row(y)[x] = colour;
}

// Each test gets a new window and a host with only GDI. Detection is reset before Create so that
// no state from an earlier test is used. params starts at zero size with kSwapDiscard, and Create
// writes back the size and swap effect it chose.
struct GdiDisplayTest : ::testing::Test
{
    HWND window = nullptr;
    std::unique_ptr<Display> display;
    DisplayParams params{0, 0, 0, kSwapDiscard};

    void SetUp() override
    {
        window = MakeGameWindow();
        OnlyTheHostsDisplay();
        VideoDetect::Reset();
        display = Display::Create(window, params);
        ASSERT_NE(nullptr, display);
    }

    // The dirty rectangle is set before BeginScene, and nullptr means the whole frame. The whole
    // buffer is filled, so only the rectangle decides which pixels reach the screen.
    void Present(uint16_t colour, const RECT* rect)
    {
        display->SetDirtyRect(rect);
        ASSERT_TRUE(display->BeginScene());
        FillBuffer(*display->GetBuffer(), colour);
        ASSERT_TRUE(display->Swap(0));
    }
};

} // namespace

// Detection on this host finds the 176 x 220 x 16 screen and only GDI.
TEST(GdiDetection, OnlyTheGdiCandidate)
{
    MakeGameWindow();
    OnlyTheHostsDisplay();
    VideoDetect::Reset();
    const VideoDetect& detect = VideoDetect::Instance();
    ASSERT_EQ(1, detect.driverCount);
    EXPECT_EQ(kDriverGdi, detect.drivers[0]);
    EXPECT_EQ(176, detect.info.width);
    EXPECT_EQ(220, detect.info.height);
    EXPECT_EQ(16, detect.info.bpp);
    EXPECT_EQ(0, detect.info.orientation);
    EXPECT_EQ(1, detect.ModeCount());
}

TEST_F(GdiDisplayTest, KeepsItsPictureSoNoBackBuffer)
{
    EXPECT_EQ(176, params.width);
    EXPECT_EQ(220, params.height);
    EXPECT_EQ(0, params.orientation);
    EXPECT_EQ(kSwapCopy, params.swapEffect);
    EXPECT_EQ(nullptr, display->Impl().backBuffer);
}

TEST_F(GdiDisplayTest, PresentsTheFrameIntoTheWindow)
{
    Present(0x07E0, nullptr);
    // The four corners and the centre cover both ends of every row and column.
    for (auto [x, y] : {std::pair{0, 0}, {175, 0}, {0, 219}, {175, 219}, {88, 110}})
        EXPECT_EQ(0x07E0, ScreenPixel(x, y)) << x << "," << y;
}

TEST_F(GdiDisplayTest, PresentsOnlyTheDirtyRectangle)
{
    Present(0x001F, nullptr);
    // The right and bottom edges are exclusive: the check below expects columns 10..29 and rows
    // 20..39 to change.
    const RECT rect{10, 20, 30, 40};
    Present(0xF800, &rect);
    for (int y = 0; y < 220; ++y)
    {
        for (int x = 0; x < 176; ++x)
        {
            const bool inside = x >= 10 && x < 30 && y >= 20 && y < 40;
            ASSERT_EQ(inside ? 0xF800 : 0x001F, ScreenPixel(x, y)) << x << "," << y;
        }
    }
}

TEST_F(GdiDisplayTest, NothingReachesTheScreenAfterTheWindowIsGone)
{
    Present(0x001F, nullptr);
    ASSERT_TRUE(display->BeginScene());
    FillBuffer(*display->GetBuffer(), 0xFFFF);
    // The window is destroyed between filling the buffer and Swap. Swap's result is not checked,
    // only that the white frame never reaches the screen.
    DestroyWindow(window);
    display->Swap(0);
    EXPECT_NE(0xFFFF, ScreenPixel(50, 50));
}

TEST(GdiDriver, InitialisesOnceAndOnlyForAWindow)
{
    HWND window = MakeGameWindow();
    DisplayInfo info;
    ASSERT_TRUE(GDIDriver::Probe(info));
    DisplayParams params;
    GDIDriver noWindow;
    // A driver given a null window must refuse. A second Initialize on a driver that already
    // succeeded also fails.
    EXPECT_FALSE(noWindow.Initialize(nullptr, params, info));
    GDIDriver driver;
    ASSERT_TRUE(driver.Initialize(window, params, info));
    EXPECT_FALSE(driver.Initialize(window, params, info));
    Surface* surface = driver.Lock();
    ASSERT_NE(nullptr, surface);
    // The pitch is 352 bytes, which is 176 pixels of 2 bytes each.
    EXPECT_EQ(352, surface->pitch);
    EXPECT_EQ(kSwapCopy, driver.Info().swapEffect);
}
