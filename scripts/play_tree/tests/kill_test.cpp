// kill_test.cpp -- a renewal killed (SIGKILL) after any of its lasting
// changes leaves a tree the next run repairs to what an unbroken run makes;
// one run at a time renews a tree
#include "scripts/play_tree/renewal.h"

#include "scripts/play_tree/tests/play_tree_fixture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace play_tree_testing;

namespace {

namespace fs = std::filesystem;

// Runs a renewal in a child process that kills itself at its STOP-th
// lasting change. True when it was killed there, false when it ended first.
bool renew_killed_at(const Trees& trees, int stop)
{
    const pid_t child = fork();
    if (child == 0)
    {
        int steps = 0;
        play_tree::renew_play_tree(trees.options(nullptr, [&steps, stop] {
            if (++steps == stop)
                raise(SIGKILL);
        }));
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

struct Scenario
{
    const char* name; // of the test
    const char* scenario;
    std::function<void(Trees&)> before;
};

const Scenario kScenarios[] = {
    {"NewTree", "a new play tree", [](Trees& trees) { trees.first_build(); }},
    {"RebuildWithARecord", "a rebuild with a record",
     [](Trees& trees) {
         trees.first_build();
         trees.renew();
         trees.player_saves();
         trees.renew_build();
     }},
    {"RebuildWithoutARecord", "a rebuild without a record (content kept beside, retired content)",
     [](Trees& trees) {
         trees.first_build();
         fs::create_directories(trees.folder());
         fs::copy(trees.build(), trees.play(), fs::copy_options::recursive | fs::copy_options::copy_symlinks);
         trees.player_saves();
         trees.retire_old_names();
         trees.renew_build();
     }},
    {"RebuildWithTextsSet", "a rebuild with texts set, and another port",
     [](Trees& trees) {
         trees.first_build();
         trees.ship_login("1");
         trees.texts = login_texts("9100");
         trees.renew();
         trees.player_saves();
         trees.renew_build();
         trees.ship_login("2");
         trees.texts = login_texts("9200");
     }},
    {"NewTreeWithTextsSet", "a new play tree with texts set",
     [](Trees& trees) {
         trees.first_build();
         trees.ship_login("1");
         trees.texts = login_texts("9100");
     }},
    {"RebuildAfterADamagedRecord", "a rebuild after a record was damaged",
     [](Trees& trees) {
         trees.first_build();
         trees.renew();
         trees.player_saves();
         trees.renew_build();
         std::ofstream(trees.record(), std::ios::app) << "damage";
     }},
};

} // namespace

// Each scenario is a test of its own: every step of each is a run in a
// process of its own, which the sanitizers make slow to start.
class KilledRenewalAtEachStep : public testing::TestWithParam<Scenario>
{};

TEST_P(KilledRenewalAtEachStep, TheNextRunRepairsWhateverStepItStoppedAt)
{
    // Between the killed run and the next, nothing, or a further rebuild:
    // the next run still knows each file the killed one was replacing.
    const struct
    {
        const char* between;
        std::function<void(Trees&)> apply;
    } betweens[] = {
        {"nothing", [](Trees&) {}},
        {"a further rebuild", [](Trees& trees) { trees.renew_build_again(); }},
    };
    const Scenario& c = GetParam();
    {
        for (const auto& between : betweens)
        {
            // What an unbroken run makes of the scenario.
            Trees unbroken;
            c.before(unbroken);
            unbroken.renew();
            between.apply(unbroken);
            unbroken.renew();
            const std::map<std::string, std::string> want = unbroken.play_files();

            bool ended = false;
            for (int stop = 1; !ended; ++stop)
            {
                SCOPED_TRACE(std::string(c.scenario) + ", killed at step " + std::to_string(stop) + ", then " +
                             between.between);
                ASSERT_LT(stop, 200) << "a renewal of a few files takes far fewer steps";
                Trees trees;
                c.before(trees);
                ended = !renew_killed_at(trees, stop);
                between.apply(trees);
                trees.renew();
                EXPECT_EQ(trees.play_files(), want);
                EXPECT_EQ(trees.left_beside(), std::vector<std::string>{});
                // And the tree is settled: a further run changes nothing.
                int steps = 0;
                play_tree::renew_play_tree(trees.options(nullptr, [&steps] { ++steps; }));
                EXPECT_EQ(steps, 0);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Scenarios, KilledRenewalAtEachStep, testing::ValuesIn(kScenarios),
                         [](const testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

// A run that finds the lock taken waits for it, and renews once it is free.
TEST(KilledRenewal, OneRunAtATimeRenewsATree)
{
    Trees trees;
    trees.first_build();
    fs::create_directories(trees.folder());
    const int lock = open(play_tree::lock_path(trees.play()).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(flock(lock, LOCK_EX), 0);
    const pid_t child = fork();
    if (child == 0)
        _exit(play_tree::renew_play_tree(trees.options(nullptr)) == play_tree::Renewed::whole ? 0 : 1);

    // The kernel lists a run waiting for a lock as "-> FLOCK ... PID ...".
    const auto waiting = [child] {
        std::ifstream locks("/proc/locks");
        for (std::string line; std::getline(locks, line);)
            if (line.find("->") != std::string::npos &&
                line.find(" " + std::to_string(child) + " ") != std::string::npos)
                return true;
        return false;
    };
    bool seen = false;
    int status = 0;
    for (int tries = 0; tries < 6000 && !seen; ++tries)
    {
        seen = waiting();
        if (!seen && waitpid(child, &status, WNOHANG) == child)
            break; // it did not wait
        usleep(10000);
    }
    EXPECT_TRUE(seen) << "the run did not wait for the lock";
    EXPECT_FALSE(fs::exists(trees.play())) << "renewed while another run held the lock";
    flock(lock, LOCK_UN);
    close(lock);
    if (seen)
        waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(trees.held(kGame + "/track.txt"), "track 1\n");
}
