// test_main.h -- what os_test_main keeps for each test
//
// Every test starts with a fresh, empty device tree and the environment the
// program started with, whether CTest runs it alone or the program runs
// them all in one process. Something a helper keeps across a test's calls
// (a scratch copy of a program, a mounted pack) is handed to at_test_end,
// which drops it when the test ends, the last handed first.
#pragma once

#include <functional>
#include <memory>

namespace os::testing {

void at_test_end(std::function<void()> drop);

// One T for the running test: the first call of a test makes it, later calls
// of the same test answer it, and it is dropped when the test ends.
template <class T>
T& kept_for_test()
{
    static std::unique_ptr<T> kept;
    if (!kept)
    {
        kept = std::make_unique<T>();
        at_test_end([] { kept.reset(); });
    }
    return *kept;
}

} // namespace os::testing
