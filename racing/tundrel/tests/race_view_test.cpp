// race_view_test.cpp -- what the car race page shows in every frame: the
// road reaching the page's bottom row and no rival or board left out through
// the recorded race of the storage card's wagon, and the frame rate and
// [DEMO] labels on every frame of an exercise, clear of the HUD line and
// EXIT; every car drawn in that race leaning as its steering says.
#include "racing/tundrel/tests/race_fixture.h"

#include "racing/framework/testing/race_frames.h"

#include <os/wstring.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace tundrel {
namespace {

using namespace race_test;

// The race of the program's walk, set up as the program sets it up, and the
// key events of tests/two_laps.script.
bool prepareRecorded(RaceFixture& race, std::vector<racing_test::KeyEvent>& events)
{
    events = racing_test::scriptFileEvents(os::testing::source_root() + "/racing/tundrel/tests/two_laps.script");
    os_srand(kProgramSeed);
    return !events.empty() && prepareCardRace(race);
}

// Every frame of the race ridden by tests/two_laps.script, drawn as the
// program draws it: from the camera's first frame over the road on, the
// page's bottom row is never mostly background (the road ends short of it
// when the road behind the car stops before the camera).
TEST(CarRaceView, TheRoadReachesTheBottomRowInEveryFrame)
{
    RaceFixture race(false);
    std::vector<racing_test::KeyEvent> events;
    ASSERT_TRUE(prepareRecorded(race, events));
    racing_test::expectTheRoadToTheBottom(racing_test::rideCheckingTheRoad(race, events));
}

// Every frame of that race: no rival and no board that the page hid, on the
// road it draws or on the 30 segments behind that, would change a pixel if
// it were drawn (a board filling half the page beside the camera).
TEST(CarRaceView, NoRivalOrBoardLeftOutOfAFrame)
{
    RaceFixture race(false);
    std::vector<racing_test::KeyEvent> events;
    ASSERT_TRUE(prepareRecorded(race, events));
    racing_test::expectNothingLeftOut(racing_test::rideDrawingWhatWasLeftOut(race, events, 30));
}

// Every frame of that race: every car drawn on the ground stands as its lean
// gives, out of the turn by steering x speed / 300 (within 0.15, 0.12 the
// other way) from the ground's normal, rivals behind the race's window too.
// Also said: in how many frames other cars and boards cover more than a
// quarter of the player's car.
TEST(CarRaceView, EveryDrawnCarLeansAsItsSteeringSays)
{
    RaceFixture race(false);
    std::vector<racing_test::KeyEvent> events;
    ASSERT_TRUE(prepareRecorded(race, events));
    auto leanOf = [](const racing::Racer& car) {
        return -std::clamp(car.steerAngle * car.motion.speed / 300.0f, -0.15f, 0.12f);
    };
    auto anyPose = [](const racing::Racer&, float) { return true; };
    const racing_test::DrawnPoses seen = racing_test::rideCheckingDrawnPoses(race, events, leanOf, anyPose, 4.0f);
    racing_test::expectEveryDrawnRacerPosed(seen);
    std::printf("Car: the player's car more than a quarter covered in %d of %d frames, at most %d in a row\n",
                seen.covered, seen.frames, seen.longestCovered);
}

// Every frame of ten seconds of an exercise with the frame rate shown, from
// the first measuring window on: the frame rate and [DEMO] on the page, the
// figure the last window measured, nothing of them on EXIT or the HUD line.
TEST(CarRaceView, TheLabelsOnEveryFrameOfAnExercise)
{
    RaceFixture race(true);
    ASSERT_TRUE(race.prepare(1));
    racing_test::expectTheLabelsOnEveryFrame(racing_test::rideWatchingTheLabels(race, 10000));
}

} // namespace
} // namespace tundrel
