// os_test_main.cpp -- the entry of every test program
//
// CTest runs one case per process, but a program run whole (or shuffled, or
// repeated) runs them all in one; each case starts alike either way. Before
// each test the process has a fresh, empty device tree in a temporary folder
// of its own and the environment it started with (the headless back end and a
// window-lookup prefix of the process's own), so that tests never see each
// other's files, registry or variables, nor the windows of tests running side
// by side. What a test keeps for its own calls is dropped when it ends
// (os::testing::at_test_end). The folder is removed at exit unless
// OS_KEEP_TREE is set.
#include "os/testing/test_main.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace {

std::string g_tree;
std::vector<std::function<void()>> g_at_test_end;

void remove_tree()
{
    if (!g_tree.empty() && !getenv("OS_KEEP_TREE"))
    {
        std::error_code ec;
        std::filesystem::remove_all(g_tree, ec);
    }
}

// What a fresh device tree holds: the documents folder alone.
void lay_tree()
{
    std::error_code ec;
    std::filesystem::create_directories(g_tree + "/My Documents", ec);
}

std::map<std::string, std::string> environment()
{
    std::map<std::string, std::string> vars;
    for (char** entry = environ; entry && *entry; ++entry)
    {
        const char* equals = strchr(*entry, '=');
        if (equals)
            vars.emplace(std::string(*entry, size_t(equals - *entry)), equals + 1);
    }
    return vars;
}

class Isolation : public ::testing::EmptyTestEventListener
{
public:
    Isolation() : start_(environment()) {}

    void OnTestStart(const ::testing::TestInfo&) override
    {
        const std::map<std::string, std::string> now = environment();
        for (const auto& [name, value] : now)
        {
            if (!start_.count(name))
                unsetenv(name.c_str());
        }
        for (const auto& [name, value] : start_)
        {
            auto kept = now.find(name);
            if (kept == now.end() || kept->second != value)
                setenv(name.c_str(), value.c_str(), 1);
        }
        if (!g_tree.empty())
        {
            std::error_code ec;
            for (const auto& entry : std::filesystem::directory_iterator(g_tree, ec))
                std::filesystem::remove_all(entry.path(), ec);
            lay_tree();
        }
    }

    void OnTestEnd(const ::testing::TestInfo&) override
    {
        // Last kept, first dropped: what was kept later may use what came before.
        while (!g_at_test_end.empty())
        {
            std::function<void()> drop = std::move(g_at_test_end.back());
            g_at_test_end.pop_back();
            drop();
        }
    }

private:
    const std::map<std::string, std::string> start_;
};

} // namespace

namespace os::testing {

void at_test_end(std::function<void()> drop)
{
    g_at_test_end.push_back(std::move(drop));
}

} // namespace os::testing

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (!getenv("OS_DEVICE_ROOT"))
    {
        char pattern[] = "/tmp/hh-device-XXXXXX";
        if (char* dir = mkdtemp(pattern))
        {
            g_tree = dir;
            setenv("OS_DEVICE_ROOT", dir, 1);
            lay_tree();
            atexit(remove_tree);
        }
    }
    setenv("OS_BACKEND", "headless", 0);
    std::string instance = "hhtest-" + std::to_string(getpid());
    setenv("OS_INSTANCE", instance.c_str(), 0);
    ::testing::UnitTest::GetInstance()->listeners().Append(new Isolation);
    return RUN_ALL_TESTS();
}
