// texts_test.cpp -- the texts a caller sets in a play tree's templates (the
// multiplayer script's address and port) on every run are no change of a
// player's: the build's renewals still come in, a player's save stays with
// the texts set over it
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

bool keeps_login(const std::vector<std::string>& said)
{
    return said_with(said, {"PLAY/" + kLogin}) || said_with(said, {".old"});
}

} // namespace

TEST(SetTexts, TheBuildsRenewalsComeInAndAPlayersSaveStaysWithTheTextsSetOverIt)
{
    Trees trees;
    trees.first_build();
    trees.ship_login("1");
    trees.texts = login_texts("9100");
    EXPECT_EQ(lines(trees.renew()), lines({}));
    EXPECT_EQ(trees.held(kLogin), login_page("1", "127.0.0.1", "9100"));
    EXPECT_EQ(trees.held(kGui + "/defaults/MPGLogin.properties"), login_page("1", "10.0.0.1", "8888"));

    // Nothing new: nothing written, nothing said.
    int steps = 0;
    std::vector<std::string> said;
    EXPECT_EQ(play_tree::renew_play_tree(trees.options(&said, [&steps] { ++steps; })), play_tree::Renewed::whole);
    EXPECT_EQ(steps, 0);
    EXPECT_EQ(lines(said), lines({}));

    // The build renews the page: it comes in, with the texts set.
    trees.ship_login("2");
    said = trees.renew();
    EXPECT_EQ(trees.held(kLogin), login_page("2", "127.0.0.1", "9100"));
    EXPECT_FALSE(keeps_login(said)) << lines(said);

    // Another port: the page takes it, and is still the build's.
    trees.texts = login_texts("9200");
    said = trees.renew();
    EXPECT_EQ(trees.held(kLogin), login_page("2", "127.0.0.1", "9200"));
    EXPECT_FALSE(keeps_login(said)) << lines(said);
    trees.ship_login("3");
    trees.renew();
    EXPECT_EQ(trees.held(kLogin), login_page("3", "127.0.0.1", "9200"));

    // The game saves the player's name: the page is the player's from then
    // on, the build's next copy is named once, and the texts are set over it.
    trees.save(kLogin, login_page("3", "127.0.0.1", "9200", "ann"));
    trees.renew();
    trees.ship_login("4");
    said = trees.renew();
    EXPECT_EQ(trees.held(kLogin), login_page("3", "127.0.0.1", "9200", "ann"));
    EXPECT_TRUE(said_with(said, {"keeps PLAY/" + kLogin + " as it was saved; the build's copy is BUILD/" + kLogin}))
        << lines(said);
    trees.texts = login_texts("9300");
    said = trees.renew();
    EXPECT_EQ(trees.held(kLogin), login_page("3", "127.0.0.1", "9300", "ann"));
    EXPECT_FALSE(keeps_login(said)) << lines(said);
}

// A play tree whose pages an earlier multiplayer script set in place after
// each renewal (with its record, or laid before records were kept), then a
// rebuild: a page that only holds those texts takes the build's; one the
// player saved stays.
TEST(SetTexts, APageSetInPlaceByAnEarlierScriptIsTheBuildsUnlessThePlayerSavedIt)
{
    const struct
    {
        const char* tree;
        std::function<void(Trees&)> lay;
    } trees_of[] = {
        {"with a record", [](Trees& trees) { trees.renew(); }},
        {"without a record",
         [](Trees& trees) {
             fs::create_directories(trees.folder());
             fs::copy(trees.build(), trees.play(), fs::copy_options::recursive | fs::copy_options::copy_symlinks);
         }},
    };
    const struct
    {
        const char* player;
        std::string user;
        std::string build; // the build whose page the tree holds after the rebuild
    } players[] = {{"saved nothing", "", "2"}, {"saved a name", "ann", "1"}};
    for (const auto& tree : trees_of)
    {
        for (const auto& player : players)
        {
            SCOPED_TRACE(std::string(tree.tree) + ", the player " + player.player);
            Trees trees;
            trees.first_build();
            trees.ship_login("1");
            tree.lay(trees);
            trees.edit(kLogin, login_page("1", "127.0.0.1", "8888", player.user));
            trees.ship_login("2");
            trees.texts = login_texts("8888");
            const std::vector<std::string> said = trees.renew();
            EXPECT_EQ(trees.held(kLogin), login_page(player.build, "127.0.0.1", "8888", player.user));
            EXPECT_EQ(trees.held(kLogin + ".old"), "(none)");
            EXPECT_EQ(said_with(said, {"keeps PLAY/" + kLogin + " as it was saved"}), !player.user.empty())
                << lines(said);
        }
    }
}
