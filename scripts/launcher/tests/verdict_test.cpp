// verdict_test.cpp -- the run record read, and a run's processes judged
#include "scripts/launcher/verdict.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>

namespace {

using launcher::End;
using launcher::Record;
using launcher::Reaped;

TEST(RunRecord, ReadsItsLinesAndPassesOverWhatIsNotOne)
{
    // Each line after the comment in the text fails a different check in parse_record: 202's first
    // line has three fields, "stopped" is no end kind, "x" and "-5" are not all digits, the
    // eleven-digit pid is longer than nine digits, "lost" is no shot kind, 203's pid field holds a
    // NUL byte, the empty line has one field, and 204's line has no line break after it, so it is
    // dropped as cut short.
    const char text[] = "start\t200\t/t/Program Files/Game/Game\tARG:scoreboard\n"
                        "end\t200\tsignal\t11\n"
                        "start\t201\t/t/Game\t\n"
                        "end\t201\texit\t3\n"
                        "shot\t201\tunreached\t/out/last.png\n"
                        "shot\t201\tunwritten\t/out/a b.png\n"
                        // none of these is a line of the record
                        "end\t202\texit\n"
                        "end\t202\tstopped\t1\n"
                        "end\tx\texit\t1\n"
                        "end\t-5\texit\t1\n"
                        "end\t99999999999\texit\t1\n"
                        "shot\t201\tlost\t/out/c.png\n"
                        "start\t203\0\t/t/Game\tA\n"
                        "\n"
                        "start\t204\t/t/Game\tcut sh";
    // The string is built from the array's length less its closing NUL, so the NUL inside 203's
    // line stays in the text rather than ending the string there.
    const Record record = launcher::parse_record(std::string(text, sizeof text - 1));
    ASSERT_EQ(record.starts.size(), 2u);
    EXPECT_EQ(record.starts[0].pid, 200);
    EXPECT_EQ(record.starts[0].program, "/t/Program Files/Game/Game");
    EXPECT_EQ(record.starts[0].arguments, "ARG:scoreboard");
    EXPECT_EQ(record.starts[1].arguments, "");
    // Both end kinds land in the map under their pid: "signal" sets signalled, "exit" does not.
    EXPECT_EQ(record.ends, (std::map<int, End>{{200, {true, 11}}, {201, {false, 3}}}));
    ASSERT_EQ(record.shots.size(), 2u);
    // Shots keep the record's order; "unreached" gives unwritten false, and a path with a space
    // stays whole because only tabs split fields.
    EXPECT_FALSE(record.shots[0].unwritten);
    EXPECT_EQ(record.shots[0].path, "/out/last.png");
    EXPECT_TRUE(record.shots[1].unwritten);
    EXPECT_EQ(record.shots[1].path, "/out/a b.png");
}

TEST(RunRecord, ReadsTheEndsThatWaitGives)
{
    EXPECT_EQ(launcher::end_from_wait_status(0), (End{false, 0}));
    // An exit status sits in the second byte of a wait status, so 3 << 8 reads as exit 3.
    EXPECT_EQ(launcher::end_from_wait_status(3 << 8), (End{false, 3}));
    EXPECT_EQ(launcher::end_from_wait_status(SIGSEGV), (End{true, SIGSEGV}));
    // The 0x80 bit marks a core dump; WTERMSIG masks it off, so the signal still reads as SIGABRT.
    EXPECT_EQ(launcher::end_from_wait_status(SIGABRT | 0x80), (End{true, SIGABRT})) << "with a core file";
}

// A run of "Game" (process 100), which restarted itself as process 101 with
// "ARG:scoreboard"; further processes as each case needs.
launcher::Run game_run(std::vector<Reaped> reaped, std::string record)
{
    launcher::Run run;
    run.first_pid = 100;
    run.program = "/play/Program Files/Game/Game";
    run.name = "game";
    run.reaped = std::move(reaped);
    // Every record here begins with the restarted instance's start line, so process 101 is known
    // to the run and is named by its arguments; each case's own lines follow it.
    run.record = launcher::parse_record("start\t101\t/play/Program Files/Game/Game\tARG:scoreboard\n" + record);
    return run;
}

// lines is compared whole and in order with the verdict's lines.
struct Case
{
    const char* what;
    launcher::Run run;
    int status;
    std::vector<std::string> lines;
};

TEST(Verdict, EveryProcessThatFailedIsNamedAndTheFirstGivesTheStatus)
{
    const End ok{false, 0};
    const End segv{true, SIGSEGV};
    const End interrupt{true, SIGINT};
    const std::string scoreboard = "game: Game ARG:scoreboard (process 101)";
    const std::string first = "game: Game (process 100)";
    // Both processes died of SIGINT, which the launcher had, so neither is named and the status
    // falls back to 128 + 2 = 130.
    launcher::Run interrupted = game_run({{100, interrupt}, {101, interrupt}}, "");
    interrupted.ending_signals = {SIGINT};
    // Only 101 ended by SIGINT; 102 exits 1 and has no start line, so it is described by its
    // system name and gives status 1 rather than 130.
    launcher::Run interrupted_once = game_run({{100, ok}, {101, interrupt}, {102, {false, 1}, "helper"}}, "");
    interrupted_once.ending_signals = {SIGINT};
    launcher::Run terminated = game_run({{100, ok}, {101, {true, SIGTERM}}}, "");
    terminated.ending_signals = {SIGTERM};
    launcher::Run terminated_after_interrupt = terminated;
    // With SIGINT first in the list, 101's SIGTERM is still passed over, but the status comes from
    // the front of the list: 128 + 2 = 130, not 143.
    terminated_after_interrupt.ending_signals = {SIGINT, SIGTERM};
    // Every process ended well, yet the ending signal alone makes the status 130.
    launcher::Run closed_by_interrupt = game_run({{100, ok}, {101, ok}}, "");
    closed_by_interrupt.ending_signals = {SIGINT};
    // The first instance's arguments come from the run itself, not the record, and follow the
    // program's base name.
    launcher::Run with_arguments = game_run({{100, {false, 2}}}, "");
    with_arguments.arguments = "ARG:hold -x";
    // In "two failed", 101 is reaped before 100, but instances_of lists the first pid before the
    // record's starts, so 100's status 1 is the run's; the last case has no ending signals, so its
    // SIGINT counts as a kill and gives 128 + 2 = 130.
    Case cases[] = {
        {"all ended well", game_run({{100, ok}, {101, ok}}, ""), 0, {}},
        {"the restarted instance crashed, reaped here",
         game_run({{100, ok}, {101, segv}}, ""),
         139,
         {scoreboard + " was killed by signal 11 (SIGSEGV)"}},
        {"the restarted instance crashed, reaped by its parent",
         game_run({{100, ok}}, "end\t101\tsignal\t11\n"),
         139,
         {scoreboard + " was killed by signal 11 (SIGSEGV)"}},
        {"two failed: each named, the first started gives the status",
         game_run({{101, {true, SIGABRT}}, {100, {false, 1}}}, ""),
         1,
         {first + " ended with status 1", scoreboard + " was killed by signal 6 (SIGABRT)"}},
        {"a process the record does not know",
         game_run({{100, ok}, {101, ok}, {555, {false, 1}, "late"}}, ""),
         1,
         {"game: process 555 (\"late\"), which the run's programs did not start through the platform, ended with "
          "status 1"}},
        {"the first instance with arguments",
         with_arguments,
         2,
         {"game: Game ARG:hold -x (process 100) ended with status 2"}},
        {"a Ctrl+C that ended the run is not a failure", interrupted, 130, {}},
        {"a Ctrl+C beside a failure",
         interrupted_once,
         1,
         {"game: process 102 (\"helper\"), which the run's programs did not start through the platform, ended with "
          "status 1"}},
        {"a SIGTERM passed on ended the run", terminated, 143, {}},
        {"a SIGTERM passed on after a Ctrl+C", terminated_after_interrupt, 130, {}},
        {"a Ctrl+C that the program closed by still ended the run", closed_by_interrupt, 130, {}},
        {"an interrupt the launcher did not have is a kill",
         game_run({{100, ok}, {101, interrupt}}, ""),
         130,
         {scoreboard + " was killed by signal 2 (SIGINT)"}},
    };
    for (const Case& c : cases)
    {
        launcher::Verdict verdict = launcher::judge(c.run);
        EXPECT_EQ(verdict.status, c.status) << c.what;
        EXPECT_EQ(verdict.lines, c.lines) << c.what;
    }
}

// A run without input: the program runs a while and its last screen is kept;
// the shot is the run's, not the user's, so a program that ended before it
// ended by itself, but a shot that could not be written is a failure.
TEST(Verdict, TheLastScreenIsKeptMissedOrNotWritten)
{
    const End ok{false, 0};
    const End missed{false, 3};
    // Each run here asks for /out/last.png as its last screenshot; written stands for run_launcher
    // finding a regular file at that path.
    auto last_shot_run = [&](std::vector<Reaped> reaped, std::string record, bool written) {
        launcher::Run run = game_run(std::move(reaped), std::move(record));
        run.last_shot = "/out/last.png";
        run.last_shot_written = written;
        return run;
    };
    // An interrupted run whose last shot is missing says nothing of it: judge adds the "no last
    // screen" line only when no ending signal came.
    launcher::Run interrupted = last_shot_run({{100, ok}, {101, {true, SIGINT}}}, "", false);
    interrupted.ending_signals = {SIGINT};
    const std::string scoreboard = "game: Game ARG:scoreboard (process 101)";
    // In "ended before it", 101's exit 3 is passed over because its only missed shot is the last
    // one, unreached, so the status stays 0; with that shot unwritten the same exit is a failure
    // and a second line follows; with no shot in the record, exit 3 is named and "no last screen"
    // is added because the status is not 0.
    Case cases[] = {
        {"written", last_shot_run({{100, ok}, {101, ok}}, "", true), 0, {"game's last screen: /out/last.png"}},
        {"ended before it, after a restart",
         last_shot_run({{100, ok}, {101, missed}}, "shot\t101\tunreached\t/out/last.png\n", false),
         0,
         {"game ended by itself before its last screen was due; no last screen was kept"}},
        {"could not be written",
         last_shot_run({{100, ok}, {101, missed}}, "shot\t101\tunwritten\t/out/last.png\n", false),
         3,
         {scoreboard + " ended with status 3", "game's last screen could not be written to /out/last.png"}},
        {"a status 3 of its own is still a failure",
         last_shot_run({{100, missed}, {101, ok}}, "", false),
         3,
         {"game: Game (process 100) ended with status 3", "no last screen of game was kept"}},
        {"a crash before it is no end by itself",
         last_shot_run({{100, ok}, {101, {true, SIGSEGV}}}, "", false),
         139,
         {scoreboard + " was killed by signal 11 (SIGSEGV)", "no last screen of game was kept"}},
        {"written, though an instance crashed",
         last_shot_run({{100, ok}, {101, {true, SIGSEGV}}}, "", true),
         139,
         {scoreboard + " was killed by signal 11 (SIGSEGV)", "game's last screen: /out/last.png"}},
        {"interrupted", interrupted, 130, {}},
    };
    for (const Case& c : cases)
    {
        launcher::Verdict verdict = launcher::judge(c.run);
        EXPECT_EQ(verdict.status, c.status) << c.what;
        EXPECT_EQ(verdict.lines, c.lines) << c.what;
    }
}

} // namespace
