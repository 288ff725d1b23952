// renewal_bench.cpp -- the play-tree step on a tree of the build's size
//
// The build's device tree (build/device, three folders above this program,
// or HH_DEVICE_ROOT) is copied once into a scratch folder, which stands for
// the build's tree so that a case can renew one of its files. Cases: a warm
// run (nothing changed), a run after one content file was renewed, a new
// play tree laid; the reference is the bare scan of both trees that every
// run starts with.
#include "scripts/play_tree/renewal.h"
#include "scripts/play_tree/tree.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct Setup
{
    std::string folder;
    std::string build;
    std::string play;
    std::string content; // a file of the build's that a case renews

    Setup()
    {
        const char* named = std::getenv("HH_DEVICE_ROOT");
        const fs::path device = named ? fs::path(named)
                                      : fs::canonical("/proc/self/exe").parent_path() / "../../../device";
        char pattern[] = "/tmp/hh-play-tree-bench-XXXXXX";
        folder = mkdtemp(pattern);
        build = folder + "/build/device";
        play = folder + "/build/play/device";
        fs::create_directories(folder + "/build");
        fs::copy(device, build, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        for (const auto& [path, found] : play_tree::scan_tree(build))
            if (found.kind == play_tree::Kind::file && (found.mode & 0111) == 0 &&
                path.find("defaults") == std::string::npos)
                content = path;
    }
    ~Setup()
    {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    play_tree::Options options() const
    {
        play_tree::Options o;
        o.build = build;
        o.play = play;
        o.buildName = build;
        o.playName = play;
        o.recordName = play_tree::record_path(play);
        return o;
    }
    void lay_afresh() const
    {
        std::error_code ignored;
        fs::remove_all(play, ignored);
        fs::remove(play_tree::record_path(play), ignored);
    }
};

const Setup& setup()
{
    static const Setup trees;
    return trees;
}

size_t files(const play_tree::Listing& listing)
{
    return listing.size();
}

void scanBothTrees(benchmark::State& state)
{
    const Setup& s = setup();
    play_tree::renew_play_tree(s.options());
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(files(play_tree::scan_tree(s.build)));
        benchmark::DoNotOptimize(files(play_tree::scan_tree(s.play)));
    }
    state.counters["entries"] = double(files(play_tree::scan_tree(s.build)));
}

void renewWarm(benchmark::State& state)
{
    const Setup& s = setup();
    play_tree::renew_play_tree(s.options());
    for (auto _ : state)
        benchmark::DoNotOptimize(play_tree::renew_play_tree(s.options()));
}

void renewOneFile(benchmark::State& state)
{
    const Setup& s = setup();
    play_tree::renew_play_tree(s.options());
    int round = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        std::ofstream(s.build + "/" + s.content, std::ios::app) << "# renewed " << ++round << "\n";
        state.ResumeTiming();
        benchmark::DoNotOptimize(play_tree::renew_play_tree(s.options()));
    }
}

void layAfresh(benchmark::State& state)
{
    const Setup& s = setup();
    for (auto _ : state)
    {
        state.PauseTiming();
        s.lay_afresh();
        state.ResumeTiming();
        benchmark::DoNotOptimize(play_tree::renew_play_tree(s.options()));
    }
}

} // namespace

BENCHMARK(scanBothTrees)->Unit(benchmark::kMillisecond);
BENCHMARK(renewWarm)->Unit(benchmark::kMillisecond);
BENCHMARK(renewOneFile)->Unit(benchmark::kMillisecond);
BENCHMARK(layAfresh)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
