// user.h -- the window manager's test seams
#pragma once

#include <os/user.h>

#include <string>

namespace os::user {

// The text SystemParametersInfoW(SPI_GETOEMINFO) answers. The default is
// "Handheld Emulator"; tests choose another to drive model detection.
void set_oem_info(const std::u16string& text);

// As at a program's start: no top-level window has been shown yet (until one
// is, the kernel's notices wait). A test before this one in the program may
// have shown one.
void forget_shown_window();

} // namespace os::user

namespace os::testing {

// Takes a quit request waiting on this thread's queue: destroying a
// top-level window posts one, and a test before this one in the program may
// have destroyed one without running a loop. A test that runs a loop takes it
// first, as a fresh process has none.
inline void take_quit_request()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))
    {}
}

} // namespace os::testing
