// host_fixture.h -- every test of the host starts as a process does
//
// The back end and the device screen are the process's, each made at its
// first use, and these tests drive and look at both (the headless clock and
// boxes, the script OS_SCRIPT names, the screen OS_SCREEN sizes, often in a
// death test that makes them anew in its child). Before each test of this
// program neither is made yet, whatever a test before this one made.
#pragma once

#include "os/testing/host.h"

#include <gtest/gtest.h>

namespace host_test {

class FreshHost : public ::testing::EmptyTestEventListener
{
    void OnTestStart(const ::testing::TestInfo&) override
    {
        os::host::forget_backend();
        os::host::forget_screen();
    }
};

inline const bool kFreshHostBeforeEachTest =
    (::testing::UnitTest::GetInstance()->listeners().Append(new FreshHost), true);

} // namespace host_test
