// window_fixture.h -- a plain top-level window on the 176 x 220 headless screen
#pragma once

#include <os/windows.h>

#include "ravenor/engine/display/system_bindings.h"
#include "os/testing/host.h"
#include "os/testing/kernel.h"

inline HWND MakeGameWindow()
{
    os::host::set_default_screen(176, 220, 16);
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"RavenorTest";
    RegisterClassW(&wc);
    return CreateWindowExW(0, u"RavenorTest", u"RavenorTest", WS_POPUP | WS_VISIBLE, 0, 0, 176, 220, nullptr,
                           nullptr, nullptr, nullptr);
}

// Only what this host has for a display (GDI): the device's display libraries
// taken away and nothing bound, whatever a test before this one installed.
inline void OnlyTheHostsDisplay()
{
    for (const char16_t* name : {u"gx.dll", u"gxdma.dll", u"CoreLinkLib.dll"})
        os::module::set_library_absent(name, true);
    ResetSystemBindings();
}
