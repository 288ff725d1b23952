// shell_fixture.h -- the demo content mounted and the program's window open, in-process
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "content/ravenor/archive_writer.h"
#include "content/ravenor/demo_content.h"
#include "os/testing/host.h"
#include "os/testing/user.h"
#include "ravenor/engine/data/data_archive.h"
#include "ravenor/engine/render/city_cells.h"
#include "ravenor/engine/render/frame_buffer.h"
#include "ravenor/game/base/shell_state.h"
#include "ravenor/game/shell/startup.h"

inline void MountDemoArchive()
{
    ravenor_content::ArchiveWriter writer;
    for (ravenor_content::DemoEntry& entry : ravenor_content::DemoArchiveEntries())
        writer.Add(entry.name, std::move(entry.data));
    DataArchive::Reset();
    std::string error;
    ASSERT_TRUE(DataArchive::Attach(std::make_unique<MemoryStream>(writer.Build()), &error)) << error;
}

// The window of class "Ravenor" with its procedure, on a 176 x 220 screen
// of the test's own, as at the program's start. When the test ends the
// window goes, with its class, its quit request, the shell's state, the
// frame buffer's (halted or not) and the city's cells that a start-up load
// made (pointing into its scenery; all the process's), so that the next test
// opens its window afresh and finds no city it did not load.
inline void OpenGameWindow()
{
    os::testing::screen_for_test(176, 220, 16);
    os::testing::at_test_end([] {
        if (IsWindow(g_shell.window))
            DestroyWindow(g_shell.window);
        UnregisterClassW(u"Ravenor", nullptr);
        os::testing::take_quit_request();
        g_shell = ShellState{};
        ResetFrameBuffer();
        g_world = World{};
    });
    ASSERT_TRUE(CreateGameWindow(nullptr, nullptr));
}

inline uint16_t ScreenPixel(int x, int y)
{
    os::host::Screen& screen = os::host::screen();
    return reinterpret_cast<const uint16_t*>(screen.pixels + y * screen.pitch)[x];
}
