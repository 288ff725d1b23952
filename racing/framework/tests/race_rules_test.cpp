// Tests of the race rules: the visible window with its wrap, checkpoint and
// lap counting, the start grid.
#include "racing/framework/race_rules.h"

#include <gtest/gtest.h>

#include <vector>

namespace racing {
namespace {

// With 40 segments on a 300-segment track, going forward the window runs from two behind to 40
// ahead. For s=290 that is 288 to 330, which wraps to 30, so it is stored inverted with first 30
// and last 288. Going back it runs two ahead and 40 behind: s=5 gives 7 and -35, that is 265.
TEST(RaceRules, VisibleWindowWrapsAroundTheStart)
{
    struct Case
    {
        int s;
        bool back;
        int first, last;
        bool inverted;
    };
    for (Case c : {Case{290, false, 30, 288, true}, Case{100, false, 98, 140, false}, Case{5, true, 7, 265, true}})
    {
        VisibleWindow w;
        w.update(c.s, c.back, 40, 300);
        EXPECT_EQ(w.first, c.first) << c.s;
        EXPECT_EQ(w.last, c.last) << c.s;
        EXPECT_EQ(w.inverted, c.inverted) << c.s;
    }
    VisibleWindow w;
    w.update(290, false, 40, 300);
    // An inverted window holds the segments past last or before first, while 30 and 288 themselves
    // are out.
    for (int s : {289, 299, 0, 29})
        EXPECT_TRUE(w.contains(s)) << s;
    for (int s : {30, 150, 288})
        EXPECT_FALSE(w.contains(s)) << s;
}

// The window drawn keeps its end segments where it wraps round the start
// line, as where it does not, and leaves out no single segment.
TEST(RaceRules, TheDrawnWindowKeepsItsEndsWhereItWraps)
{
    struct Case
    {
        int s;
        bool back;
        int behind;
        std::vector<int> in, out;
    };
    // From 100 with 40 ahead and 257 behind, the window runs from 143 round to 140, leaving 141
    // and 142 out. With 258 behind it starts at 142, and the single segment 141 left over is taken
    // in too.
    for (const Case& c : {Case{290, false, 2, {288, 289, 299, 0, 30}, {287, 31, 150}},
                          Case{5, true, 2, {265, 299, 0, 7}, {264, 8, 150}}, Case{100, false, 2, {98, 140}, {97, 141}},
                          Case{100, false, 258, {0, 141, 299}, {}}, Case{100, false, 257, {140, 143, 299}, {141, 142}}})
    {
        SCOPED_TRACE(c.s);
        VisibleWindow drawn{.keepsEnds = true};
        drawn.update(c.s, c.back, 40, 300, c.behind);
        for (int s : c.in)
            EXPECT_TRUE(drawn.contains(s)) << s;
        for (int s : c.out)
            EXPECT_FALSE(drawn.contains(s)) << s;
    }
}

TEST(RaceRules, LapsCountAtTheLastCheckpointOnly)
{
    // Checkpoints are taken in list order from index 0, with two laps to run, and passing one out
    // of turn or twice gives None.
    LapCounter laps{{55, 115, 175, 235, 295, 1}, 0, 2};
    EXPECT_EQ(laps.pass(1, false), LapEvent::None); // the start banner
    EXPECT_EQ(laps.pass(55, false), LapEvent::Checkpoint);
    EXPECT_EQ(laps.pass(55, false), LapEvent::None);
    EXPECT_EQ(laps.pass(115, false), LapEvent::Checkpoint);
    EXPECT_EQ(laps.pass(175, false), LapEvent::Checkpoint);
    EXPECT_FLOAT_EQ(laps.lapFigure(), 1.5f);
    EXPECT_EQ(laps.pass(235, false), LapEvent::Checkpoint);
    // Passing 295 ends the lap and sets nextCheckpoint back to 0, so the entry 1 after it is never
    // waited for.
    EXPECT_EQ(laps.pass(295, false), LapEvent::Lap);
    EXPECT_EQ(laps.lapsLeft, 1);
    EXPECT_EQ(laps.nextCheckpoint, 0);
    for (int s : {55, 115, 175, 235})
        laps.pass(s, false);
    EXPECT_EQ(laps.pass(295, false), LapEvent::Finished);
}

TEST(RaceRules, WrongWayStepsBackNeverBelowZero)
{
    LapCounter laps{{55, 115, 175, 235, 295, 1}, 0, 2};
    // A wrong-way pass still reports Checkpoint, but nextCheckpoint stays at 0. From 2, a
    // wrong-way pass at 175 steps it back to 1.
    EXPECT_EQ(laps.pass(55, true), LapEvent::Checkpoint);
    EXPECT_EQ(laps.nextCheckpoint, 0);
    laps.pass(55, false);
    laps.pass(115, false);
    EXPECT_EQ(laps.nextCheckpoint, 2);
    laps.pass(175, true);
    EXPECT_EQ(laps.nextCheckpoint, 1);
}

TEST(RaceRules, GridPutsThePlayerInTheMiddle)
{
    // Slot 0 stands at 1 either way, while the other slots go to 285 and 293 forward but to 295
    // and 298 reversed.
    EXPECT_EQ(gridSegment(0, 2, 300, false), 1);
    EXPECT_EQ(gridSegment(2, 2, 300, false), 293);
    EXPECT_EQ(gridSegment(1, 2, 300, false), 285);
    EXPECT_EQ(gridSegment(0, 2, 300, true), 1);
    EXPECT_EQ(gridSegment(2, 2, 300, true), 298);
    EXPECT_EQ(gridSegment(1, 2, 300, true), 295);
}

} // namespace
} // namespace racing
