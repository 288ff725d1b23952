// host.h -- the host's test seams: the headless back end driven by tests
// (input, clock, message box answers, what the program asked of the host),
// the device screen and screenshots read back as pictures
#pragma once

#include "os/host/headless.h"
#include "os/host/host.h"
#include "os/host/png.h"
#include "os/testing/test_main.h"

namespace os::host {

// As at a program's start: no device screen yet, and the defaults (240 x 320
// x 16, scale 2) again. The next screen() makes it from set_default_screen
// and OS_SCREEN.
void forget_screen();

// As at a program's start: no back end made yet (and none a test installed).
// The next backend() makes it from OS_BACKEND, and a headless one starts
// with its clock at 0, no box, answer or input, and the script OS_SCRIPT
// names then.
void forget_backend();

} // namespace os::host

namespace os::testing {

// A device screen of the test's own, of this size (as a program that sets
// its default before the screen's first use), whatever a test before made;
// forgotten when the test ends, so the tests after it get the default one.
inline void screen_for_test(int width, int height, int bpp)
{
    os::host::forget_screen();
    os::host::set_default_screen(width, height, bpp);
    at_test_end([] { os::host::forget_screen(); });
}

} // namespace os::testing
