// script_test.cpp -- the headless input script: parsing and playback
#include "os/host/headless.h"
#include "os/host/headless/script.h"
#include "os/host/host.h"
#include "os/host/png.h"
#include "os/host/tests/host_fixture.h"
#include "os/testing/program_run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

using namespace os::host;
using script::Op;

namespace {

// Parses text and expects success. A refusal fails the current test with the parser's message and
// returns the vector as parse left it, which is empty, since a refused parse leaves its output
// alone.
std::vector<script::Command> parse_ok(const std::string& text)
{
    std::vector<script::Command> commands;
    std::string error;
    EXPECT_TRUE(script::parse(text, commands, error)) << "expected \"" << text << "\" to parse, got: " << error;
    return commands;
}

const char* type_name(EventType type)
{
    // The array is indexed by the integer value of the event type, so these twelve names must
    // follow EventType's order, and type must be one of them.
    static const char* names[] = {"None",  "PenDown", "PenMove",  "PenUp",      "KeyDown",  "KeyUp",
                                  "Char",  "Close",   "Activate", "Deactivate", "Minimize", "Restore"};
    return names[int(type)];
}

// Every event the back end delivers until Close, as "time type x,y key ch".
std::vector<std::string> play_to_close()
{
    // Collects events until a Close, until wait_event gives nothing, or until 1000 events, so a
    // script that never closes cannot keep the loop going forever. Each entry reads like "0
    // PenDown 10,20 0 0": the time, the type, x,y, the key code and the character code.
    std::vector<std::string> seen;
    Event event;
    while (seen.size() < 1000 && backend().wait_event(event, INFINITE))
    {
        seen.push_back(std::to_string(event.time) + " " + type_name(event.type) + " " + std::to_string(event.x) + "," +
                       std::to_string(event.y) + " " + std::to_string(event.key) + " " + std::to_string(event.ch));
        if (event.type == EventType::Close)
        {
            break;
        }
    }
    return seen;
}

} // namespace

// Keywords ignore case, numbers may be hex, blanks and tabs separate fields, a # starts a comment,
// and a trailing carriage return is ignored. Fields that a command does not take stay 0, and a
// drag without its time gets kDragMs. Every case is a one-line script, so line is 1.
TEST(ScriptParse, PointerCommands)
{
    struct
    {
        const char* line;
        Op op;
        int x1, y1, x2, y2;
        uint32_t ms;
    } cases[] = {
        {"tap 10 20", Op::Tap, 10, 20, 0, 0, 0},
        {"down 0 319", Op::Down, 0, 319, 0, 0, 0},
        {"move -5 7", Op::Move, -5, 7, 0, 0, 0},
        {"up 239 0", Op::Up, 239, 0, 0, 0, 0},
        {"drag 1 2 3 4", Op::Drag, 1, 2, 3, 4, script::kDragMs},
        {"drag 1 2 3 4 1000", Op::Drag, 1, 2, 3, 4, 1000},
        {"  TAP\t0x10 0x20   # comment", Op::Tap, 16, 32, 0, 0, 0},
        {"tap 10 20\r", Op::Tap, 10, 20, 0, 0, 0},
    };
    for (auto& c : cases)
    {
        auto commands = parse_ok(c.line);
        ASSERT_EQ(1u, commands.size()) << c.line;
        auto& got = commands[0];
        EXPECT_EQ(c.op, got.op) << c.line;
        EXPECT_EQ(c.x1, got.x1) << c.line;
        EXPECT_EQ(c.y1, got.y1) << c.line;
        EXPECT_EQ(c.x2, got.x2) << c.line;
        EXPECT_EQ(c.y2, got.y2) << c.line;
        EXPECT_EQ(c.ms, got.ms) << c.line;
        EXPECT_EQ(1, got.line);
    }
}

// Named keys, single letters and digits map to their key codes, and a lower-case letter maps to
// the upper-case code ('z' gives 0x5A). Names ignore case ('return', 'pagedown'). A number in
// decimal or hex is taken as it is, within 1 to 255.
TEST(ScriptParse, KeyNamesAndNumbers)
{
    struct
    {
        const char* word;
        UINT vk;
    } cases[] = {
        {"LEFT", 0x25}, {"RIGHT", 0x27}, {"UP", 0x26},    {"DOWN", 0x28},   {"RETURN", 0x0D}, {"ESCAPE", 0x1B},
        {"BACK", 0x08}, {"SPACE", 0x20}, {"TAB", 0x09},   {"APP1", 0xC1},   {"APP2", 0xC2},   {"APP3", 0xC3},
        {"APP4", 0xC4}, {"A", 0x41},     {"z", 0x5A},     {"0", 0x30},      {"9", 0x39},      {"return", 0x0D},
        {"13", 13},     {"0xC1", 0xC1},  {"255", 255},    {"0x0d", 0x0D},   {"PRIOR", 0x21},  {"pagedown", 0x22},
        {"HOME", 0x24}, {"END", 0x23},   {"DELETE", 0x2E},
    };
    for (auto& c : cases)
    {
        UINT vk = 0;
        EXPECT_TRUE(script::parse_key(c.word, vk)) << c.word;
        EXPECT_EQ(c.vk, vk) << "key " << c.word;
        // The same word must give the same code in key, keydown and keyup.
        auto commands = parse_ok(std::string("key ") + c.word + "\nkeydown " + c.word + "\nkeyup " + c.word);
        ASSERT_EQ(3u, commands.size());
        EXPECT_EQ(Op::Key, commands[0].op);
        EXPECT_EQ(Op::KeyDown, commands[1].op);
        EXPECT_EQ(Op::KeyUp, commands[2].op);
        for (auto& command : commands)
        {
            EXPECT_EQ(c.vk, command.vk) << "key " << c.word;
        }
    }
    // Refused: an empty word, names not in the table, 256, zero written in hex, a negative, two
    // letters, and hex with no digits.
    for (const char* bad : {"", "F13", "256", "0x0", "-1", "AB", "0x", "APP5"})
    {
        UINT vk = 0;
        EXPECT_FALSE(script::parse_key(bad, vk)) << "expected '" << bad << "' to be refused";
    }
}

TEST(ScriptParse, AnswersTextShotsAndWaits)
{
    // Fourteen lines give twelve commands, because the comment and the blank line make no command.
    // The text lines cover escaped quotes and newline, a # inside quotes that is not a comment,
    // multi-byte UTF-8, and an empty string.
    auto commands = parse_ok("# a comment\n\nanswer YES\nanswer no\nanswer 2\nanswer CANCEL\n"
                             "text \"Hi \\\"you\\\" #1\\n\"\ntext \"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\"\n"
                             "text \"\"\nwait 250\nshot first\nshot\nshot a-b_c.png\nclose\n");
    ASSERT_EQ(12u, commands.size());
    // answer takes YES as 6, NO in any case as 7, CANCEL as 2, and a number as it is.
    int answers[] = {6, 7, 2, 2};
    for (int i = 0; i < 4; i++)
    {
        EXPECT_EQ(Op::Answer, commands[size_t(i)].op);
        EXPECT_EQ(answers[i], commands[size_t(i)].answer) << "answer line " << commands[size_t(i)].line;
    }
    EXPECT_EQ(3, commands[0].line) << "lines count comments and blank lines";
    EXPECT_EQ(u"Hi \"you\" #1\n", commands[4].text);
    // The last character needs two UTF-16 code units.
    EXPECT_EQ(u"\u00e9\u20ac\U0001F600", commands[5].text) << "UTF-8 becomes UTF-16, with a surrogate pair";
    EXPECT_EQ(u"", commands[6].text);
    EXPECT_EQ(Op::Wait, commands[7].op);
    EXPECT_EQ(250u, commands[7].ms);
    EXPECT_EQ("first", commands[8].name);
    // A shot with no name keeps an empty name here; its file name is chosen at playback.
    EXPECT_EQ("", commands[9].name);
    EXPECT_EQ("a-b_c.png", commands[10].name);
    EXPECT_EQ(Op::Close, commands[11].op);
}

// The path is the first field and is quoted when it holds a blank. The time limit is optional,
// defaults to kWaitFileMs, and may be 0.
TEST(ScriptParse, WaitFileTakesAPathAndATimeLimit)
{
    struct
    {
        const char* line;
        const char* path;
        uint32_t ms;
    } cases[] = {
        {"waitfile /tmp/out/b-03-together.png", "/tmp/out/b-03-together.png", script::kWaitFileMs},
        {"WAITFILE ready 500  # a comment", "ready", 500},
        {"waitfile \"a folder/\xc3\xa9.png\" 0", "a folder/\xc3\xa9.png", 0},
    };
    for (auto& c : cases)
    {
        auto commands = parse_ok(c.line);
        ASSERT_EQ(1u, commands.size()) << c.line;
        EXPECT_EQ(Op::WaitFile, commands[0].op) << c.line;
        EXPECT_EQ(c.path, commands[0].name) << c.line;
        EXPECT_EQ(c.ms, commands[0].ms) << c.line;
    }
}

// A script carries the frame length it was timed with: one length for the
// whole run, wherever its line stands (a recorded script puts it at the top;
// a walk may take a recorded race in its middle), repeated lines alike.
TEST(ScriptParse, AFrameLineGivesTheRunsFrameLength)
{
    // frame_length gives -1 when no frame line appears. Otherwise it gives the one length, whether
    // the line comes first, follows a comment, stands in the middle, or appears twice with the
    // same value.
    struct
    {
        const char* text;
        int64_t frame_ms; // -1: none
    } cases[] = {
        {"wait 10\nkey A\n", -1},
        {"frame 0\nwait 10\n", 0},
        {"# recorded with 30 ms frames\nFRAME 30 # a comment\nkey A\n", 30},
        {"tap 1 1\nwait 500\nframe 47\nkey UP\nframe 47\n", 47},
        {"frame 1000", 1000},
    };
    for (auto& c : cases)
    {
        auto commands = parse_ok(c.text);
        EXPECT_EQ(c.frame_ms, script::frame_length(commands)) << c.text;
    }
    // The line takes no time: what follows it is due as if it were not there.
    auto with = script::schedule(parse_ok("wait 100\nframe 30\nkey A\n"), 0, 0, true);
    auto without = script::schedule(parse_ok("wait 100\nkey A\n"), 0, 0, true);
    ASSERT_EQ(without.size(), with.size());
    for (size_t i = 0; i < with.size(); i++)
    {
        EXPECT_EQ(without[i].due, with[i].due) << i;
        EXPECT_EQ(without[i].event.type, with[i].event.type) << i;
    }
}

TEST(ScriptParse, AByteOrderMarkIsSkipped)
{
    auto commands = parse_ok("\xEF\xBB\xBFtap 1 2\nkey A\n");
    ASSERT_EQ(2u, commands.size());
    EXPECT_EQ(Op::Tap, commands[0].op);
    EXPECT_EQ(1, commands[0].line);
    std::vector<script::Command> refused;
    std::string error;
    EXPECT_FALSE(script::parse("tap 1 2\n\xEF\xBB\xBFkey A\n", refused, error)) << "only at the very start";
}

// Each error starts with the number of the bad line, blank lines counted. It is compared only as a
// prefix, so the parser may add more text after it. The cases also pin the limits: a coordinate of
// 40000 is refused, waitfile takes at most 3600000 ms, frame takes 0 to 1000, and a second frame
// line with a different value names both lines.
TEST(ScriptParse, MalformedLinesAreRefusedWithTheirLineNumber)
{
    struct
    {
        const char* text;
        const char* error;
    } cases[] = {
        {"jump 1 2", "line 1: unknown command 'jump'"},
        {"tap 1", "line 1: expected X Y"},
        {"tap 1 2 3", "line 1: expected X Y"},
        {"tap one 2", "line 1: 'one' is not a number"},
        {"tap 40000 2", "line 1: '40000' is not a number"},
        {"tap 1.5 2", "line 1: '1.5' is not a number"},
        {"\n\nkey F13", "line 3: 'F13' is not a key"},
        {"key", "line 1: expected a key"},
        {"wait", "line 1: expected wait MS"},
        {"wait -1", "line 1: '-1' is not a number"},
        {"wait 10\nwait 99999999999999999999", "line 2: '99999999999999999999' is not a number"},
        {"drag 1 2 3", "line 1: expected drag X1 Y1 X2 Y2 [MS]"},
        {"text hello", "line 1: expected text \"STRING\""},
        {"text \"open", "line 1: text has no closing quote"},
        {"text \"a\" \"b\"", "line 1: only one quoted text per line"},
        {"text \"bad \\q\"", "line 1: unknown escape in text"},
        {"text \"\xff\"", "line 1: text is not valid UTF-8"},
        {"text \"\xc3\"", "line 1: text is not valid UTF-8"},
        {"text \"\xed\xa0\x80\"", "line 1: text is not valid UTF-8"},
        {"tap 1 \"2\"", "line 1: '\"' is not a number"},
        {"\"x\"", "line 1: unknown command '\"...\"'"},
        {"shot ../evil", "line 1: '../evil' is not a file name"},
        {"shot a b", "line 1: expected shot [NAME]"},
        {"answer MAYBE", "line 1: 'MAYBE' is not a message box answer"},
        {"answer 0", "line 1: '0' is not a message box answer"},
        {"close now", "line 1: expected close with nothing after it"},
        {"waitfile", "line 1: expected waitfile PATH [MS]"},
        {"waitfile a 10 20", "line 1: expected waitfile PATH [MS]"},
        {"waitfile a soon", "line 1: 'soon' is not a number"},
        {"waitfile a -1", "line 1: '-1' is not a number"},
        {"waitfile a 3600001", "line 1: '3600001' is not a number"},
        {"waitfile \"\"", "line 1: waitfile needs a file name"},
        {"frame", "line 1: expected frame MS"},
        {"frame 20 30", "line 1: expected frame MS"},
        {"frame fast", "line 1: 'fast' is not a number from 0 to 1000"},
        {"frame 1001", "line 1: '1001' is not a number from 0 to 1000"},
        {"frame -1", "line 1: '-1' is not a number"},
        {"frame 30\nwait 10\nframe 31", "line 3: frame 31 after frame 30 on line 1: a script has one frame length"},
        {"tap 1 2\ntap 3 4\nkey LEFT\nbogus", "line 4: unknown command 'bogus'"},
    };
    for (auto& c : cases)
    {
        std::vector<script::Command> commands;
        // The output starts with one entry, so the test can see that a refused parse neither
        // clears it nor appends to it.
        commands.resize(1);
        std::string error;
        EXPECT_FALSE(script::parse(c.text, commands, error)) << "expected \"" << c.text << "\" to be refused";
        EXPECT_EQ(0u, error.find(c.error)) << "expected an error starting \"" << c.error << "\", got \"" << error << "\"";
        EXPECT_EQ(1u, commands.size()) << "a refused script leaves the output alone";
    }
}

TEST(ScriptPlayback, DeliversEventsAtTheirVirtualTimes)
{
    // Tracing the times: a tap gives PenDown at 0 and PenUp 50 later, and the next command starts
    // after it. wait 100 puts the key at 150, and its KeyUp comes 50 later at 200. Both characters
    // of the text come at once at 200, with codes 104 and 105. The 60 ms drag moves in three 20 ms
    // steps, to a third, two thirds and the end of the line, then lifts at 260 with no further
    // delay. keydown and keyup take no time themselves, so only wait 5 separates them.
    ASSERT_TRUE(headless::run_script_text("tap 10 20\nwait 100\nkey APP1\ntext \"hi\"\n"
                                          "drag 0 0 30 60 60\nkeydown LEFT\nwait 5\nkeyup LEFT\nclose\n"));
    std::vector<std::string> expected = {
        "0 PenDown 10,20 0 0",   "50 PenUp 10,20 0 0",    "150 KeyDown 0,0 193 0", "200 KeyUp 0,0 193 0",
        "200 Char 0,0 0 104",    "200 Char 0,0 0 105",    "200 PenDown 0,0 0 0",   "220 PenMove 10,20 0 0",
        "240 PenMove 20,40 0 0", "260 PenMove 30,60 0 0", "260 PenUp 30,60 0 0",   "260 KeyDown 0,0 37 0",
        "265 KeyUp 0,0 37 0",    "265 Close 0,0 0 0",
    };
    EXPECT_EQ(expected, play_to_close());
}

TEST(ScriptPlayback, EndsWithCloseAfterAShortPause)
{
    // Without a close command, Close follows the last command after kEndPauseMs. Waiting for it
    // with no time limit moves the virtual clock to exactly that time.
    ASSERT_TRUE(headless::run_script_text("wait 1000\n"));
    Event event;
    ASSERT_TRUE(backend().wait_event(event, INFINITE));
    EXPECT_EQ(EventType::Close, event.type);
    EXPECT_EQ(1000u + script::kEndPauseMs, backend().now_ms());
}

TEST(ScriptPlayback, ProgramSleepsDoNotLoseEvents)
{
    ASSERT_TRUE(headless::run_script_text("tap 1 1\nwait 10\ntap 2 2\n"));
    // The queued events still come out one by one, in script order and with their scheduled times.
    // Close comes 100 ms after the last PenUp, at 210.
    backend().sleep_ms(5000); // the program is busy; everything falls due
    std::vector<std::string> expected = {"0 PenDown 1,1 0 0", "50 PenUp 1,1 0 0", "60 PenDown 2,2 0 0",
                                         "110 PenUp 2,2 0 0", "210 Close 0,0 0 0"};
    EXPECT_EQ(expected, play_to_close()) << "late events keep their order and times";
}

TEST(ScriptPlayback, RefusedScriptDeliversNothing)
{
    // The second line fails to parse, so nothing from the first line is queued either.
    EXPECT_FALSE(headless::run_script_text("tap 1 1\ntap x\n"));
    Event event;
    // With nothing to deliver, wait_event gives false and the virtual clock moves by the whole
    // 10000 ms.
    EXPECT_FALSE(backend().wait_event(event, 10000));
    EXPECT_EQ(10000u, backend().now_ms());
}

TEST(ScriptPlayback, ScriptFileFromTheEnvironment)
{
    // The back end reads OS_SCRIPT when it starts: run it in a child process.
    os::testing::ScratchFolder scratch("host");
    const std::string& folder = scratch.path;
    // The first script breaks on its third line; the second is the same script without that line.
    std::ofstream(folder + "/input.txt") << "wait 20\nkey 65\nbad line\n";
    std::ofstream(folder + "/good.txt") << "wait 20\nkey 65\n";
    // A refused script is reported with its file name and line and delivers no event. A missing
    // file is reported as unreadable and delivers no event either.
    EXPECT_EXIT(
        {
            setenv("OS_SCRIPT", (folder + "/input.txt").c_str(), 1);
            Event event;
            bool got = backend().wait_event(event, 1000);
            exit(got ? 1 : 0);
        },
        testing::ExitedWithCode(0), "input.txt: line 3: unknown command 'bad'");
    // The key comes after wait 20, so its time is 20.
    EXPECT_EXIT(
        {
            setenv("OS_SCRIPT", (folder + "/good.txt").c_str(), 1);
            Event event;
            bool got = backend().wait_event(event, 1000);
            exit(got && event.type == EventType::KeyDown && event.key == 65 && event.time == 20 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
            setenv("OS_SCRIPT", (folder + "/missing.txt").c_str(), 1);
            Event event;
            exit(backend().wait_event(event, 1000) ? 1 : 0);
        },
        testing::ExitedWithCode(0), "missing.txt: cannot read the input script");
}

// The output folder is made by the first screenshot (a run that takes none
// leaves none behind).
TEST(ScriptPlayback, ShotsAreWrittenIntoTheOutputFolder)
{
    os::testing::ScratchFolder scratch("host");
    // A nested path that does not exist yet: the first shot must make every folder along it.
    const std::string folder = scratch.path + "/made/by the first";
    setenv("OS_OUT", folder.c_str(), 1);
    Screen& shown = screen();
    uint16_t red = 0xF800;
    // Pixel 0,0 is made red, so each file can be shown to hold the screen as it was at its shot.
    memcpy(shown.pixels, &red, 2);
    ASSERT_TRUE(headless::run_script_text("shot start\nwait 10\nshot\nshot later.png\n"));
    EXPECT_FALSE(std::filesystem::exists(folder)) << "made before a screenshot needed it";
    auto events = play_to_close();
    // Shots are not events, so the only event is the Close.
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(3, headless::shots_taken());
    // A named shot gets .png added unless the name already has it; an unnamed one gets a number,
    // here shot-001.png.
    for (const char* name : {"start.png", "shot-001.png", "later.png"})
    {
        Picture picture;
        ASSERT_TRUE(read_png(folder + "/" + name, picture)) << "expected " << name << " to be written";
        EXPECT_EQ(shown.width, picture.width);
        EXPECT_EQ(shown.height, picture.height);
        EXPECT_EQ(0xFF0000u, picture.at(0, 0)) << name;
        EXPECT_EQ(0u, picture.at(1, 0)) << name;
    }
}

TEST(ScriptPlayback, ChildEnvironmentHandsTheScriptOver)
{
    // Six commands, counted from 0: tap, shot, key, wait, tap, shot.
    ASSERT_TRUE(headless::run_script_text("tap 1 1\nshot one\nkey APP1\nwait 100\ntap 5 5\nshot two\n"));
    os::testing::ScratchFolder scratch("host");
    const std::string& folder = scratch.path;
    setenv("OS_OUT", folder.c_str(), 1);
    Event event;
    // The three events are the tap's PenDown and PenUp and the key's KeyDown; the shot between
    // them is taken along the way.
    for (int i = 0; i < 3; i++)
    {
        ASSERT_TRUE(backend().wait_event(event, INFINITE));
    }
    EXPECT_EQ(EventType::KeyDown, event.type) << "the third event is the key press";
    auto vars = child_environment();
    // OS_SCRIPT_POS is the position of the first command not yet played, here the wait at 3.
    // OS_SHOT_COUNT is the number of shots already taken. A child started now resumes where this
    // process stopped.
    std::vector<std::pair<std::string, std::string>> expected = {{"OS_SCRIPT_POS", "3"}, {"OS_SHOT_COUNT", "1"}};
    EXPECT_EQ(expected, vars) << "the child goes on after the key press; one shot was taken";
    // Ten seconds pass every remaining due time, yet after child_environment this process plays no
    // more of the script and writes no later shot.
    backend().sleep_ms(10000);
    EXPECT_FALSE(backend().poll_event(event)) << "after the hand-over this process delivers no script events";
    EXPECT_FALSE(std::filesystem::exists(folder + "/two.png"));
    // Test input still arrives.
    headless::key(0x41);
    ASSERT_TRUE(backend().poll_event(event));
    EXPECT_EQ(0x41u, event.key);
}

TEST(ScriptPlayback, ChildResumesAtTheGivenPosition)
{
    os::testing::ScratchFolder scratch("host");
    const std::string& folder = scratch.path;
    std::ofstream(folder + "/input.txt") << "tap 1 1\nkey APP1\nwait 100\ntap 5 5\n";
    // Position 2 skips the tap and the key and starts at wait 100, so the first event is the
    // second tap's PenDown, at time 100 with x 5.
    EXPECT_EXIT(
        {
            setenv("OS_SCRIPT", (folder + "/input.txt").c_str(), 1);
            setenv("OS_SCRIPT_POS", "2", 1);
            Event event;
            bool got = backend().wait_event(event, INFINITE);
            exit(got && event.type == EventType::PenDown && event.x == 5 && event.time == 100 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    // A position past the end plays nothing except the closing Close.
    EXPECT_EXIT(
        {
            setenv("OS_SCRIPT", (folder + "/input.txt").c_str(), 1);
            setenv("OS_SCRIPT_POS", "99", 1);
            Event event;
            bool got = backend().wait_event(event, INFINITE);
            exit(got && event.type == EventType::Close ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(ScriptPlayback, ScriptInputWaitsUntilTheProgramCanTakeIt)
{
    ASSERT_TRUE(headless::run_script_text("tap 1 1\nshot held\nwait 10\nkey A\n"));
    os::testing::ScratchFolder scratch("host");
    const std::string& folder = scratch.path;
    setenv("OS_OUT", folder.c_str(), 1);
    Event event;
    // Going by this test's own messages, the first flag of the program state says whether the
    // program is idle, and the second says whether its window exists. Scripted input waits until
    // both are true.
    backend().set_program_state({true, false});
    EXPECT_FALSE(backend().poll_event(event)) << "no window yet: the tap waits";
    // Passing time does not release the tap while the window is missing.
    backend().sleep_ms(1000);
    EXPECT_FALSE(backend().poll_event(event)) << "still no window";
    backend().set_program_state({true, true});
    ASSERT_TRUE(backend().poll_event(event));
    EXPECT_EQ(EventType::PenDown, event.type) << "the window exists: the tap comes";
    ASSERT_TRUE(backend().poll_event(event));
    EXPECT_EQ(EventType::PenUp, event.type);
    // Once the program is busy again after the tap, the shot and the key both wait.
    backend().set_program_state({false, true});
    EXPECT_FALSE(backend().poll_event(event)) << "busy: nothing more";
    EXPECT_FALSE(std::filesystem::exists(folder + "/held.png")) << "a shot waits until the program is idle";
    backend().set_program_state({true, true});
    ASSERT_TRUE(backend().poll_event(event));
    EXPECT_EQ(EventType::KeyDown, event.type);
    // The shot stood before the key in the script, so it was written by the time the KeyDown came
    // out.
    EXPECT_TRUE(std::filesystem::exists(folder + "/held.png"));
    headless::key(0x42);
    // Even with both flags false, a key from headless::key is delivered at once.
    backend().set_program_state({false, false});
    ASSERT_TRUE(backend().poll_event(event)) << "input that is not scripted is never held";
}

// A waitfile holds what follows it until its file exists: the program's
// timed waits end without script input, its clock keeps to real time instead
// of spinning, an endless wait is not closed by the idle grace, and the
// commands after it keep their waits from its end.
TEST(ScriptPlayback, WaitFileHoldsTheScriptUntilTheFileExists)
{
    os::testing::ScratchFolder scratch("host");
    const std::string ready = scratch.path + "/ready.png";
    // With a 10 ms idle grace, a program idling in its own waits would soon be sent a Close. The
    // endless waitfile must keep that from happening, as the later check that the second tap
    // arrives instead of a Close shows.
    headless::set_idle_grace(10);
    // This waitfile has no time limit, so only the file's arrival lets the second tap through.
    ASSERT_TRUE(headless::run_script_text("tap 1 1\nwaitfile " + ready + "\nwait 10\ntap 2 2\n"));
    Event event;
    ASSERT_TRUE(backend().wait_event(event, INFINITE));
    EXPECT_EQ(EventType::PenDown, event.type);
    ASSERT_TRUE(backend().wait_event(event, INFINITE));
    EXPECT_EQ(EventType::PenUp, event.type);
    auto since = std::chrono::steady_clock::now();
    // While the script is held, timed waits end with nothing, as a program's frame timer would see
    // them.
    for (int i = 0; i < 3; i++)
    {
        EXPECT_FALSE(backend().wait_event(event, 30)) << "no file: the tap after it is held";
    }
    for (int i = 0; i < 30; i++)
    {
        EXPECT_FALSE(backend().poll_event(event));
        backend().sleep_ms(10); // a program idling in a loop
    }
    auto real = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since);
    // The bound is the tap's PenUp at 50, plus the real time spent, plus kWaitFileLeadMs.
    EXPECT_LE(backend().now_ms(), 50 + uint64_t(real.count()) + script::kWaitFileLeadMs)
        << "while it holds, the clock does not run ahead of real time";
    // A wake made before the wait still counts: the endless wait that follows returns false
    // instead of blocking.
    backend().wake();
    EXPECT_FALSE(backend().wait_event(event, INFINITE)) << "a wake still ends the wait";

    uint64_t before = 0;
    // The file appears from another thread after 100 ms of real time, while this thread blocks in
    // the endless wait; before is the virtual time just before the file appears.
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        before = backend().now_ms();
        std::ofstream(ready) << "done";
    });
    ASSERT_TRUE(backend().wait_event(event, INFINITE));
    writer.join();
    EXPECT_EQ(EventType::PenDown, event.type) << "the file came, not a Close for an idle program";
    EXPECT_EQ(2, event.x);
    // The wait 10 after the waitfile counts from the end of the hold, so the second tap comes no
    // earlier than before + 10.
    EXPECT_GE(uint64_t(event.time), before + 10) << "its wait counts from the hold's end";
    ASSERT_TRUE(backend().wait_event(event, INFINITE));
    EXPECT_EQ(EventType::PenUp, event.type);
    // After the last tap, the end of the script brings a Close.
    ASSERT_TRUE(backend().wait_event(event, INFINITE));
    EXPECT_EQ(EventType::Close, event.type);
}

// A file already there lets the script on at once, its times untouched; a
// file that never comes holds as long as the line says, then the script goes
// on and says so.
TEST(ScriptPlayback, WaitFileGoesOnWhenItsTimeRunsOut)
{
    os::testing::ScratchFolder scratch("host");
    const std::string there = scratch.path + "/there";
    std::ofstream(there) << "x";
    const struct
    {
        std::string path;
        const char* ms;
        std::string said; // on stderr; empty: nothing
    } cases[] = {
        {there, "", ""},
        {scratch.path + "/never", "0", "waitfile " + scratch.path + "/never: no such file after 0 ms"},
        {scratch.path + "/never", "150", "waitfile " + scratch.path + "/never: no such file after 150 ms"},
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE(c.path + " " + c.ms);
        // set_time puts the clock back to 1000 for each case, so when the waitfile does not hold,
        // the key is due at 1000 + 5 + 10 = 1015.
        headless::set_time(1000);
        // An empty ms leaves the line without a time limit; in that case the file already exists,
        // so the script passes at once.
        ASSERT_TRUE(headless::run_script_text("wait 5\nwaitfile " + c.path + " " + c.ms + "\nwait 10\nkey A\n"));
        // stderr is captured for the wait alone, so the message printed by a waitfile that runs
        // out can be checked.
        testing::internal::CaptureStderr();
        Event event;
        bool got = backend().wait_event(event, INFINITE);
        std::string said = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(got);
        EXPECT_EQ(EventType::KeyDown, event.type);
        if (!c.said.empty())
        {
            EXPECT_NE(said.find("script line 2: " + c.said + "; the script goes on"), std::string::npos)
                << said;
            EXPECT_GE(event.time, 1015u);
        }
        else
        {
            EXPECT_EQ("", said);
            EXPECT_EQ(1015u, event.time) << "no hold, no shift";
        }
    }
}

TEST(ScriptPlayback, ARefusedScriptEndsTheRunBeforeTheProgramStarts)
{
    os::testing::ScratchFolder scratch("host");
    const std::string& folder = scratch.path;
    // A script that fails to parse stops begin_program with status 2. The message gives the file
    // name and line first, then a note that the program is not started.
    struct
    {
        const char* text;
        const char* message;
    } cases[] = {
        {"wait 10\ntpa 1 2\n", "bad.txt: line 2: unknown command 'tpa'"},
        {"key ENTRE\n", "bad.txt: line 1: 'ENTRE' is not a key"},
    };
    for (auto& c : cases)
    {
        std::ofstream(folder + "/bad.txt") << c.text;
        EXPECT_EXIT(
            {
                setenv("OS_SCRIPT", (folder + "/bad.txt").c_str(), 1);
                begin_program();
                exit(0);
            },
            testing::ExitedWithCode(2), std::string(c.message) + ".*the program is not started");
    }
    // A missing script file gives the same status, with the cannot-read message.
    EXPECT_EXIT(
        {
            setenv("OS_SCRIPT", (folder + "/none.txt").c_str(), 1);
            begin_program();
            exit(0);
        },
        testing::ExitedWithCode(2), "none.txt: cannot read the input script");
    // A folder opens as a stream that reads nothing: it is no empty script.
    std::filesystem::create_directories(folder + "/scripts");
    // The folder is named as a folder in the message, not run as a script with no commands.
    EXPECT_EXIT(
        {
            setenv("OS_SCRIPT", (folder + "/scripts").c_str(), 1);
            begin_program();
            exit(0);
        },
        testing::ExitedWithCode(2), "scripts: a folder, not an input script.*the program is not started");
}

// A program run takes its frame length from the script's frame line, over
// OS_FRAME_MS; without one, from OS_FRAME_MS (default 20).
TEST(ScriptPlayback, TheScriptsFrameLengthWinsOverTheEnvironment)
{
    os::testing::ScratchFolder scratch("host");
    const std::string& folder = scratch.path;
    // three_frames is how far the clock moves over three rounds, which is three frame lengths.
    // frame 40 gives 120 over OS_FRAME_MS 5, frame 0 gives 0 over 50, and frame 7 on the last line
    // still gives 21. OS_FRAME_MS 5 alone gives 15, and with neither, the default 20 gives 60.
    struct
    {
        const char* script;
        const char* frame_ms; // OS_FRAME_MS, or null for none
        uint64_t three_frames;
    } cases[] = {
        {"frame 40\nwait 5000\n", "5", 120},   {"frame 0\nwait 5000\n", "50", 0},
        {"wait 5000\nframe 7\n", nullptr, 21}, {"wait 5000\n", "5", 15},
        {"wait 5000\n", nullptr, 60},
    };
    for (auto& c : cases)
    {
        std::ofstream(folder + "/input.txt") << c.script;
        EXPECT_EXIT(
            {
                setenv("OS_SCRIPT", (folder + "/input.txt").c_str(), 1);
                if (c.frame_ms)
                    setenv("OS_FRAME_MS", c.frame_ms, 1);
                else
                    unsetenv("OS_FRAME_MS");
                begin_program();
                Event event;
                backend().poll_event(event);
                uint64_t start = backend().now_ms();
                for (int frame = 0; frame < 3; frame++)
                {
                    // Each round is one present followed by one poll, as a program's frame loop
                    // would run.
                    backend().present(nullptr);
                    backend().poll_event(event);
                }
                uint64_t took = backend().now_ms() - start;
                fprintf(stderr, "three frames took %llu ms\n", (unsigned long long)took);
                exit(took == c.three_frames ? 0 : 1);
            },
            testing::ExitedWithCode(0), "three frames took")
            << c.script << " with OS_FRAME_MS=" << (c.frame_ms ? c.frame_ms : "(unset)");
    }
}

TEST(ScriptPlayback, AHeadlessRunWithoutAScriptEndsByItself)
{
    // With no script and OS_RUN_LIMIT_MS at 1000, the back end sends Close when the virtual clock
    // reaches 1000. The program then ignores it and sleeps 100 ms at a time, 10000 ms in all. The
    // back end must end the process itself, with status 0 and a message giving its 2000 ms limit,
    // because reaching exit(1) fails the test.
    EXPECT_EXIT(
        {
            unsetenv("OS_SCRIPT");
            setenv("OS_RUN_LIMIT_MS", "1000", 1);
            begin_program();
            Event event;
            bool closed = backend().wait_event(event, INFINITE) && event.type == EventType::Close;
            if (!closed || backend().now_ms() != 1000)
            {
                exit(1);
            }
            for (int i = 0; i < 100; i++)
            {
                backend().sleep_ms(100); // a program that ignores the Close
            }
            exit(1);
        },
        testing::ExitedWithCode(0), "closed after 1000 ms of virtual time.*did not close within 2000 ms");
}

// A shot that could not be written and one the run never reached both fail
// the end; the run record tells the two apart.
TEST(ScriptPlayback, AShotNotWrittenFailsTheEnd)
{
    os::testing::ScratchFolder scratch("host");
    const std::string& folder = scratch.path;
    setenv("OS_OUT", folder.c_str(), 1);
    // The first shot's file cannot be written; the record is made by whoever reads it.
    std::filesystem::create_directory(folder + "/first.png.partial");
    std::ofstream(folder + "/record");
    setenv("OS_RUN_RECORD", (folder + "/record").c_str(), 1);
    // Play stops at the KeyDown. At that point the first shot has failed to write, the second is
    // written, and the last, which comes after wait 100, is never reached.
    ASSERT_TRUE(headless::run_script_text("shot first\nshot second\nwait 10\nkey A\nwait 100\nshot last\n"));
    Event event;
    ASSERT_TRUE(backend().wait_event(event, INFINITE));
    EXPECT_EQ(EventType::KeyDown, event.type);
    // missed_shots lists failures in script order, each with its full path and whether it was
    // unwritten or unreached.
    std::vector<MissedShot> missed = backend().missed_shots();
    ASSERT_EQ(2u, missed.size()) << "the second was taken";
    EXPECT_EQ(folder + "/first.png", missed[0].path);
    EXPECT_TRUE(missed[0].unwritten);
    EXPECT_EQ(folder + "/last.png", missed[1].path);
    EXPECT_FALSE(missed[1].unwritten) << "never reached";
    // end_program turns a success status into 3 when shots were missed and leaves a failure status
    // as it is.
    EXPECT_EQ(3, end_program(0)) << "a program ending now ends with a failure";
    EXPECT_EQ(5, end_program(5)) << "its own failure status is kept";
    // Each end_program call appends one tab-separated line per missed shot: shot, this process's
    // id, unwritten or unreached, then the path. The two calls leave the pair of lines twice.
    std::string pid = std::to_string(getpid());
    std::ifstream in(folder + "/record");
    std::string record((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string once = "shot\t" + pid + "\tunwritten\t" + folder + "/first.png\n" + "shot\t" + pid + "\tunreached\t" +
                       folder + "/last.png\n";
    EXPECT_EQ(once + once, record);
    // Unset so that no later test in this process appends to this record.
    unsetenv("OS_RUN_RECORD");
}

TEST(ScriptPlayback, NoScriptNoChildVariables)
{
    // No script was started in this process's fresh back end, so there is nothing to hand over.
    EXPECT_TRUE(child_environment().empty());
}
