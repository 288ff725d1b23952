// race_view_test.cpp -- what the race page shows in every frame of a race:
// the road reaching the page's bottom row and no rival or board left out
// through the recorded superbike and motocross races, and the frame rate and
// [DEMO] labels on every frame of an exercise, clear of the HUD line and the
// buttons; every bike drawn in those races leaning as its steering says.
#include "racing/moravel/tests/race_fixture.h"

#include "racing/framework/testing/race_frames.h"

#include <os/wstring.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace moravel {
namespace {

using namespace race_test;
using racing_test::KeyEvent;

struct RecordedRace
{
    const char* name;
    const char* script; // below the checkout
    int mode;           // 0 superbike, 1 motocross
};

class RecordedRaces : public testing::TestWithParam<RecordedRace>
{};

// The race set up as its program sets it up, and its script's key events.
bool prepareRecorded(RaceFixture& race, const RecordedRace& c, std::vector<KeyEvent>& events)
{
    events = racing_test::scriptFileEvents(os::testing::source_root() + "/" + c.script);
    if (events.empty())
        return false;
    if (c.mode == 1)
        return race.prepareCross();
    os_srand(0); // as the program seeds it
    return race.prepare();
}

// Every frame of the race ridden by its script, drawn as the program draws
// it: from the camera's first frame over the road on, the page's bottom row
// is never mostly background (the road ends short of it when the road
// behind the player stops before the camera).
TEST_P(RecordedRaces, TheRoadReachesTheBottomRowInEveryFrame)
{
    RaceFixture race(false, GetParam().mode);
    std::vector<KeyEvent> events;
    ASSERT_TRUE(prepareRecorded(race, GetParam(), events));
    racing_test::expectTheRoadToTheBottom(racing_test::rideCheckingTheRoad(race, events));
}

// Every frame of the race ridden by its script: no rival and no board that
// the page hid, on the road it draws or on the 30 segments behind that,
// would change a pixel if it were drawn (a rival riding beside the player, a
// board beside the camera where the window wraps round the start line).
TEST_P(RecordedRaces, NoRivalOrBoardLeftOutOfAFrame)
{
    RaceFixture race(false, GetParam().mode);
    std::vector<KeyEvent> events;
    ASSERT_TRUE(prepareRecorded(race, GetParam(), events));
    racing_test::expectNothingLeftOut(racing_test::rideDrawingWhatWasLeftOut(race, events, 30));
}

// Every frame of the race ridden by its script: every bike drawn on the
// ground stands as its lean gives, (1.75 / top speed) x steering x speed
// within 0.6, from the ground's normal, and its rider sits upright or leans
// with it, rivals behind the race's window too (one three segments behind
// the player, drawn between it and the camera, kept the tilt it had when it
// left the window).
// Also said: in how many frames other bikes and boards cover more than a
// quarter of the player's bike.
TEST_P(RecordedRaces, EveryDrawnBikeLeansAsItsSteeringSays)
{
    RaceFixture race(false, GetParam().mode);
    std::vector<KeyEvent> events;
    ASSERT_TRUE(prepareRecorded(race, GetParam(), events));
    const float topSpeed = race.page->raceTrack.topSpeed;
    auto leanOf = [&](const racing::Racer& bike) {
        return std::clamp(1.75f / topSpeed * bike.steerAngle * bike.motion.speed, -0.6f, 0.6f);
    };
    auto poseFits = [](const racing::Racer& racer, float lean) {
        const int pose = static_cast<const Motorbike&>(racer).pose;
        if (racer.motion.speed <= 0.0f)
            return pose == kPoseStill;
        // Upright within 0.18, never leaning the other way past 0.2 (between
        // the two, and while a landing's pose holds, the rider keeps his).
        if (std::fabs(lean) < 0.18f)
            return pose == kPoseUpright;
        return std::fabs(lean) <= 0.2f || pose != (lean > 0.0f ? kPoseLeft : kPoseRight);
    };
    const racing_test::DrawnPoses seen = racing_test::rideCheckingDrawnPoses(race, events, leanOf, poseFits, 4.0f);
    racing_test::expectEveryDrawnRacerPosed(seen);
    std::printf("%s: the player's bike more than a quarter covered in %d of %d frames, at most %d in a row\n",
                GetParam().name, seen.covered, seen.frames, seen.longestCovered);
}

INSTANTIATE_TEST_SUITE_P(Races, RecordedRaces,
                         testing::Values(RecordedRace{"Superbike", "racing/moravel/tests/two_laps.script", 0},
                                         RecordedRace{"Motocross", "racing/moravel/tests/cross_two_laps.script", 1}),
                         [](const testing::TestParamInfo<RecordedRace>& info) { return std::string(info.param.name); });

// Every frame of ten seconds of an exercise with the frame rate shown, from
// the first measuring window on: the frame rate and [DEMO] on the page, the
// figure the last window measured, nothing of them on EXIT, the frame-rate
// button or the HUD line.
TEST(RaceLabels, OnEveryFrameOfAnExercise)
{
    RaceFixture race(true);
    ASSERT_TRUE(race.prepare());
    racing_test::expectTheLabelsOnEveryFrame(racing_test::rideWatchingTheLabels(race, 10000));
}

} // namespace
} // namespace moravel
