// supervise_test.cpp -- real runs of a program that restarts itself through
// the engine's restart path: every instance is waited for, and the one that
// failed is named by its command line, whichever process reaped it; a run
// the user ended (Ctrl+C, a kill) is no failure
#include "scripts/launcher/supervise.h"
#include "scripts/launcher/verdict.h"
#include "os/testing/program_run.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::string demo_binary()
{
    return std::string(std::getenv("HH_BUILD_DIR") ? std::getenv("HH_BUILD_DIR") : "") +
           "/engine/platform/tests/restart/engine_restart_demo";
}

struct Scenario
{
    const char* what;
    const char* backend;   // the headless one ends a restarted instance's parent at once; a window's outlives it
    const char* arguments; // the demo's command line (restart_demo.cpp)
    const char* script;    // headless input; nullptr: none
    int status;
    // Each line said, by how it starts and ends (the process id between).
    std::vector<std::pair<std::string, std::string>> said;
    const char* report; // what the instances wrote, each as it opened its window
};

// A copy of the restart demo in the test's device tree.
class DemoProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!fs::exists(demo_binary()))
            GTEST_SKIP() << "the restart demo is not built: " << demo_binary();
        root_ = std::getenv("OS_DEVICE_ROOT");
        program_ = root_ + "/Program Files/Restart Demo/RestartDemo";
        fs::create_directories(fs::path(program_).parent_path());
        fs::copy_file(demo_binary(), program_, fs::copy_options::overwrite_existing);
        // A crash on purpose leaves no core file.
        rlimit none{0, 0};
        setrlimit(RLIMIT_CORE, &none);
    }

    std::string report()
    {
        std::ifstream in(root_ + "/report.txt");
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    std::string root_;
    std::string program_;
};

class Supervise : public DemoProgram, public ::testing::WithParamInterface<Scenario>
{};

// A case's name from what it tries.
std::string case_name(const char* what)
{
    std::string name = what;
    for (char& c : name)
        c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

TEST_P(Supervise, EveryInstanceIsWaitedForAndTheFailedOneNamed)
{
    const Scenario& s = GetParam();
    setenv("OS_BACKEND", s.backend, 1);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (s.script)
    {
        std::ofstream(root_ + "/script.txt") << s.script;
        setenv("OS_SCRIPT", (root_ + "/script.txt").c_str(), 1);
        setenv("OS_OUT", (root_ + "/shots").c_str(), 1);
    }
    launcher::Run run = launcher::supervise({program_, s.arguments});
    launcher::Verdict verdict = launcher::judge(run);
    EXPECT_EQ(verdict.status, s.status);
    ASSERT_EQ(verdict.lines.size(), s.said.size()) << ::testing::PrintToString(verdict.lines);
    for (size_t i = 0; i < s.said.size(); i++)
    {
        EXPECT_TRUE(verdict.lines[i].starts_with(s.said[i].first)) << verdict.lines[i];
        EXPECT_TRUE(verdict.lines[i].ends_with(s.said[i].second)) << verdict.lines[i];
    }
    EXPECT_EQ(report(), s.report) << "every instance had ended when the run returned";
}

const Scenario kScenarios[] = {
    {"a restarted instance crashes, orphaned",
     "headless",
     "ARG:restart:crash",
     nullptr,
     139,
     {{"RestartDemo ARG:crash (process ", ") was killed by signal 11 (SIGSEGV)"}},
     "ARG:restart:crash created\nARG:crash created\n"},
    {"a restarted instance crashes under its parent",
     "sdl",
     "ARG:restart:crash",
     nullptr,
     139,
     {{"RestartDemo ARG:crash (process ", ") was killed by signal 11 (SIGSEGV)"}},
     "ARG:restart:crash created\nARG:crash created\n"},
    {"the first instance crashes",
     "headless",
     "ARG:crash",
     nullptr,
     139,
     {{"RestartDemo ARG:crash (process ", ") was killed by signal 11 (SIGSEGV)"}},
     "ARG:crash created\n"},
    {"a shot after the restart is never taken",
     "headless",
     "ARG:restart",
     "wait 100\nshot after\n",
     3,
     {{"RestartDemo ARG:second (process ", ") ended with status 3"}},
     "ARG:restart created\nARG:second created\n"},
    {"every instance ends well",
     "headless",
     "ARG:restart",
     nullptr,
     0,
     {},
     "ARG:restart created\nARG:second created\n"},
};

INSTANTIATE_TEST_SUITE_P(Runs, Supervise, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario>& info) { return case_name(info.param.what); });

// The processes of the test's program copy still running.
std::vector<pid_t> running_copies(const std::string& program)
{
    std::vector<pid_t> found;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc"))
    {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::error_code error;
        if (fs::read_symlink(entry.path() / "exe", error) == program)
            found.push_back(pid_t(std::stoi(name)));
    }
    return found;
}

// A run the user ended: Ctrl+C from a terminal (SIGINT to the launcher's
// process group) or a kill of the launcher alone, headless or in a window's
// session. The program's copies end by the signal, the launcher waits for
// them, and the run ends with 128 + the signal, naming no instance.
struct Ending
{
    const char* what;
    const char* backend;
    int signal;
    bool to_the_group; // else to the launcher alone
    int status;
};

class EndedByTheUser : public DemoProgram, public ::testing::WithParamInterface<Ending>
{};

TEST_P(EndedByTheUser, EveryInstanceEndsAndTheRunSaysNothing)
{
    const Ending& e = GetParam();
    const std::string launcher = std::string(std::getenv("HH_BUILD_DIR")) + "/scripts/launcher/run_launcher";
    const std::string said = root_ + "/said.txt";
    setenv("OS_BACKEND", e.backend, 1);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    pid_t run = fork();
    if (run == 0)
    {
        setpgid(0, 0); // a terminal's foreground group of its own
        for (int signal : {SIGINT, SIGTERM})
            std::signal(signal, SIG_DFL);
        int fd = open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 2);
        execl(launcher.c_str(), launcher.c_str(), "--", program_.c_str(), "ARG:hold", nullptr);
        _exit(127);
    }
    ASSERT_GT(run, 0);
    for (int i = 0; i < 2000 && report().empty(); i++)
        usleep(10000);
    const bool opened = report() == "ARG:hold created\n";
    if (!opened)
        kill(-run, SIGKILL);
    else
        kill(e.to_the_group ? -run : run, e.signal);
    ASSERT_TRUE(opened) << report();
    EXPECT_EQ(os::testing::wait_program(run, 20000), e.status);
    std::ifstream in(said);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "");
    std::vector<pid_t> left = running_copies(program_);
    EXPECT_TRUE(left.empty()) << "copies left running: " << ::testing::PrintToString(left);
    for (pid_t pid : left)
        kill(pid, SIGKILL);
}

const Ending kEndings[] = {
    {"Ctrl+C, headless", "headless", SIGINT, true, 130},
    {"Ctrl+C, in a window", "sdl", SIGINT, true, 130},
    {"SIGTERM to the launcher, headless", "headless", SIGTERM, false, 143},
    {"SIGTERM to the launcher, in a window", "sdl", SIGTERM, false, 143},
    {"Ctrl+C to the launcher alone, in a window", "sdl", SIGINT, false, 130},
};

INSTANTIATE_TEST_SUITE_P(Runs, EndedByTheUser, ::testing::ValuesIn(kEndings),
                         [](const ::testing::TestParamInfo<Ending>& info) { return case_name(info.param.what); });

} // namespace
