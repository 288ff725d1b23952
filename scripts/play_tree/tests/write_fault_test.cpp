// write_fault_test.cpp -- a renewal that cannot write (a full disk, a
// read-only folder) names what it could not renew and does not end as a
// whole one; the next run that can write completes it
#include "scripts/play_tree/renewal.h"

#include "scripts/play_tree/tests/play_tree_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace play_tree_testing;

namespace {

namespace fs = std::filesystem;

// The play tree laid, the player's saves recorded, and a rebuild that also
// ships twelve new maps and a folder of sounds.
void rebuilt(Trees& trees)
{
    trees.first_build();
    trees.ship_login("1");
    trees.texts = login_texts("8888");
    trees.renew();
    trees.player_saves();
    trees.renew();
    trees.renew_build();
    trees.ship_login("2");
    for (int n = 1; n <= 12; ++n)
        trees.ship(kGame + "/maps/map" + std::to_string(n) + ".txt", "map " + std::to_string(n) + "\n");
    trees.ship(kGame + "/sounds/engine.wav", "wav\n");
}

bool ends_with(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

} // namespace

TEST(WriteFault, WhatCouldNotBeRenewedIsNamedAndTheRunIsNotWhole)
{
    const std::string unwritten = "No space left on device";
    const struct
    {
        const char* fault;
        std::function<bool(const std::string&)> fails; // of the path written
        std::vector<std::string> named;                // lines said, each with every part of one
        std::vector<std::pair<std::string, std::string>> held;
    } cases[] = {
        {"the program cannot be copied",
         [](const std::string& path) { return ends_with(path, "/" + kGame + "/Game"); },
         {"could not renew PLAY/" + kGame + "/Game (it could not be copied from BUILD/" + kGame +
          "/Game: " + unwritten},
         {{kGame + "/Game", "#!prog build 1\n"}, {kGame + "/engine.so", "\177ELF engine 2\n"}}},
        {"a folder cannot be made",
         [](const std::string& path) { return ends_with(path, "/sounds"); },
         {"could not renew PLAY/" + kGame + "/sounds (the folder could not be made: " + unwritten},
         {{kGame + "/sounds", "(none)"}, {kGame + "/Game", "#!prog build 2\n"}}},
        {"the texts cannot be set",
         [](const std::string& path) { return ends_with(path, kLogin); },
         {"could not renew PLAY/" + kLogin},
         {{kGame + "/Game", "#!prog build 2\n"}}},
        {"the record cannot be written: nothing is copied, twelve named and a count",
         [](const std::string& path) { return ends_with(path, ".manifest-device"); },
         {"could not write RECORD (" + unwritten,
          "could not renew PLAY/" + kGame + "/Game (the record could not be written first",
          "more files of PLAY could not be renewed"},
         {{kGame + "/Game", "#!prog build 1\n"}, {kGame + "/maps/map1.txt", "(none)"}}},
    };
    // What a run that can write makes of the rebuild.
    Trees unbroken;
    rebuilt(unbroken);
    unbroken.renew();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.fault);
        Trees trees;
        rebuilt(trees);
        std::vector<std::string> said;
        play_tree::Options o = trees.options(&said);
        o.testWriteFault = c.fails;
        EXPECT_EQ(play_tree::renew_play_tree(o), play_tree::Renewed::partly) << lines(said);
        for (const std::string& line : c.named)
            EXPECT_TRUE(said_with(said, {line})) << lines(said);
        size_t renewals = 0;
        for (const std::string& line : said)
            renewals += line.find("could not renew") != std::string::npos;
        EXPECT_LE(renewals, 10u) << lines(said);
        expect_play(trees, c.held);

        trees.renew();
        EXPECT_EQ(trees.play_files(), unbroken.play_files());
        EXPECT_EQ(trees.left_beside(), std::vector<std::string>{});
    }
}

TEST(WriteFault, ANewPlayTreeThatCannotBeLaidIsNotLeftHalfMade)
{
    Trees trees;
    trees.first_build();
    std::vector<std::string> said;
    play_tree::Options o = trees.options(&said);
    o.testWriteFault = [](const std::string& path) { return ends_with(path, "/" + kGame + "/Game"); };
    EXPECT_EQ(play_tree::renew_play_tree(o), play_tree::Renewed::partly) << lines(said);
    EXPECT_TRUE(said_with(said, {"could not renew PLAY/" + kGame + "/Game (it could not be copied"})) << lines(said);
    EXPECT_EQ(trees.held(kGame + "/Game"), "(none)");

    o.testWriteFault = [](const std::string& path) { return ends_with(path, ".manifest-device"); };
    fs::remove_all(trees.play());
    fs::remove(trees.record());
    said.clear();
    EXPECT_EQ(play_tree::renew_play_tree(o), play_tree::Renewed::partly) << lines(said);
    EXPECT_TRUE(said_with(said, {"could not copy BUILD to PLAY"})) << lines(said);
    EXPECT_FALSE(fs::exists(trees.play()));
    EXPECT_EQ(trees.left_beside(), std::vector<std::string>{});

    trees.renew();
    EXPECT_EQ(trees.held(kGame + "/Game"), "#!prog build 1\n");
}

// A build file that cannot be read once the trees were scanned (a build
// renewing it beside the run) leaves the play tree's old copy: that run is
// not whole, so no old program is started, and the next run renews it.
TEST(WriteFault, ABuildFileThatCannotBeReadIsNamedAndTheRunIsNotWhole)
{
    Trees trees;
    rebuilt(trees);
    std::vector<std::string> said;
    play_tree::Options o = trees.options(&said);
    const std::string game = trees.build() + "/" + kGame + "/Game";
    const std::string aside = trees.build() + "/../Game.aside";
    o.reading = [&](const std::string& path) {
        if (path == game)
            fs::rename(game, aside);
    };
    EXPECT_EQ(play_tree::renew_play_tree(o), play_tree::Renewed::partly) << lines(said);
    EXPECT_TRUE(said_with(said, {"could not renew PLAY/" + kGame + "/Game (its copy in the build could not be read"}))
        << lines(said);
    EXPECT_EQ(trees.held(kGame + "/Game"), "#!prog build 1\n");

    fs::rename(aside, game);
    trees.renew();
    EXPECT_EQ(trees.held(kGame + "/Game"), "#!prog build 2\n");
}
