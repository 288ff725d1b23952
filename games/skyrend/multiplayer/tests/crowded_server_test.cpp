// crowded_server_test.cpp -- a full server whose users nearly all come from
// one address, which keeps them alive: users from other addresses still log
// on, in the places of that address's longest-idle users; players in a
// group's game are never closed for them
#include "games/skyrend/multiplayer/tests/server_fixture.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

using namespace skyrend::mp;
using namespace skyrend::mp::testing;

namespace {

std::u16string numbered(const char16_t* stem, size_t i)
{
    return u"<" + std::u16string(stem) + std::u16string(1, char16_t(u'0' + i)) + u">";
}

} // namespace

// Six places (ten connections, four kept for log-ons), all held by a crowd
// from 127.0.0.2 whose users ask for the group list, the idlest in an order
// other than that of their log-ons. Users from 127.0.0.3 log on up to half
// of the places, each closing the crowd's longest-idle user; past that half,
// and for the crowd, the answer is "no room".
TEST_F(ServerTest, ACrowdFromOneAddressCannotKeepAnotherAddressOut)
{
    const uint32_t crowdAddress = 0x7F000002, otherAddress = 0x7F000003;
    logOnLimitMs = 20000;
    messageLimitMs = 10000;
    maxWaiting = 4;
    maxConnections = 10;
    startServer();

    std::vector<std::unique_ptr<ScriptClient>> crowd;
    for (size_t i = 0; i < 6; ++i)
    {
        crowd.push_back(std::make_unique<ScriptClient>(port, 0, crowdAddress));
        ASSERT_EQ(crowd.back()->logOn(numbered(u"crowd", i)), kLogOnAccepted) << i;
    }
    for (size_t i : {3, 4, 5, 0, 1, 2})
        ASSERT_EQ(crowd[i]->groups(0).size(), 1u) << i;

    ScriptClient crowdLate(port, 0, crowdAddress);
    std::vector<std::unique_ptr<ScriptClient>> others;
    for (size_t i = 0; i < 3; ++i)
    {
        others.push_back(std::make_unique<ScriptClient>(port, 0, otherAddress));
        ASSERT_EQ(others.back()->logOn(numbered(u"other", i)), kLogOnAccepted) << i;
        EXPECT_TRUE(crowd[3 + i]->closedByServer()) << i;
        if (i == 1)
        {
            EXPECT_EQ(crowdLate.logOn(u"<crowdLate>"), kLogOnNoRoom);
        }
    }
    ScriptClient otherLate(port, 0, otherAddress);
    EXPECT_EQ(otherLate.logOn(u"<otherLate>"), kLogOnNoRoom);
    EXPECT_EQ(crowdLate.logOn(u"<crowdLate>"), kLogOnNoRoom);

    EXPECT_EQ(listener.count(u"127.0.0.2 holds more than its share"), 3);
    // The closed users go with their connections' threads, a moment later.
    auto present = [&](const std::u16string& name) { return server->viewUser(name).name == name; };
    EXPECT_TRUE(eventually([&] { return !present(u"<crowd3>") && !present(u"<crowd4>") && !present(u"<crowd5>"); }));
    EXPECT_FALSE(present(u"<crowdLate>") || present(u"<otherLate>"));
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_TRUE(present(numbered(u"crowd", i)) && present(numbered(u"other", i))) << i;
        EXPECT_EQ(crowd[i]->groups(0).size(), 1u) << i;
        EXPECT_EQ(others[i]->groups(0).size(), 1u) << i;
    }
}

namespace {

constexpr int kRefused = -1;

// A full server: two players flying in a group from one address, and a crowd
// of users in the lobby (or logged off again), each from the address given;
// then newcomers log on one after the other.
struct FullServerCase
{
    const char* name;
    int places; // connections for users (four more are kept for log-ons)
    uint32_t fliersFrom;
    std::vector<uint32_t> crowd;
    bool crowdLogsOff; // the crowd logs on, then off, and keeps its connections
    struct Newcomer
    {
        uint32_t from;
        // The crowd user closed to admit it (the crowd asked for the group
        // list in its order after logging on, so the first is the idlest),
        // or kRefused.
        int closes;
    };
    std::vector<Newcomer> newcomers;
};

class FullServer : public ServerTest, public ::testing::WithParamInterface<FullServerCase>
{};

std::u16string dotted(uint32_t address)
{
    return os::format(u"127.0.0.%u", address & 0xFF);
}

} // namespace

// A user in a group's game is never closed to let another log on, however
// its address's users are counted: only lobby users, and connections whose
// user logged off, make room, and only for a newcomer whose address holds
// fewer than its share, from an address that holds more than its own.
TEST_P(FullServer, PlayersStayWhileTheCrowdMakesRoom)
{
    const FullServerCase& c = GetParam();
    logOnLimitMs = 20000;
    messageLimitMs = 10000;
    maxWaiting = 4;
    maxConnections = c.places + maxWaiting;
    startServer();

    FlyingClient ann(port, u"<ann>", u"demo Default Group", c.fliersFrom);
    FlyingClient ben(port, u"<ben>", u"demo Default Group", c.fliersFrom);
    ASSERT_TRUE(ann.ok && ben.ok);
    ann.start();
    ben.start();
    ASSERT_TRUE(eventually([&] { return ann.states > 0 && ben.states > 0; }));

    std::vector<std::unique_ptr<ScriptClient>> crowd;
    for (size_t i = 0; i < c.crowd.size(); ++i)
    {
        crowd.push_back(std::make_unique<ScriptClient>(port, 0, c.crowd[i]));
        ASSERT_EQ(crowd.back()->logOn(numbered(u"crowd", i)), kLogOnAccepted) << i;
    }
    for (auto& user : crowd)
    {
        if (c.crowdLogsOff)
        {
            user->logOff();
        }
        else
        {
            ASSERT_EQ(user->groups(0).size(), 1u);
        }
    }

    std::map<uint32_t, int> closedFrom;
    std::vector<bool> open(crowd.size(), true);
    std::vector<std::unique_ptr<ScriptClient>> newcomers;
    for (size_t n = 0; n < c.newcomers.size(); ++n)
    {
        const FullServerCase::Newcomer& newcomer = c.newcomers[n];
        newcomers.push_back(std::make_unique<ScriptClient>(port, 0, newcomer.from));
        const bool admitted = newcomer.closes != kRefused;
        EXPECT_EQ(newcomers.back()->logOn(numbered(u"new", n)), admitted ? kLogOnAccepted : kLogOnNoRoom) << n;
        if (admitted)
        {
            open[size_t(newcomer.closes)] = false;
            closedFrom[c.crowd[size_t(newcomer.closes)]] += 1;
        }
    }

    // Both players still fly: their users are there and their states keep
    // coming.
    const int annSeen = ann.states, benSeen = ben.states;
    EXPECT_TRUE(eventually([&] { return ann.states > annSeen + 25 && ben.states > benSeen + 25; }));
    EXPECT_EQ(server->viewUser(u"<ann>").name, u"<ann>");
    EXPECT_EQ(server->viewUser(u"<ben>").name, u"<ben>");
    EXPECT_EQ(membersOf(u"demo Default Group"), (std::vector<std::u16string>{u"<ann>", u"<ben>"}));

    // The crowd lost the users named, each logged with its address, and the
    // rest are still answered.
    for (const auto& entry : closedFrom)
    {
        const std::u16string from = dotted(entry.first);
        const int closed = entry.second;
        EXPECT_EQ(listener.count(from + u" holds more than its share"), closed) << os::to_latin1(from);
        EXPECT_TRUE(eventually([&] { return listener.count(u"Client from " + from + u" Disconnected.") == closed; }))
            << os::to_latin1(from);
    }
    EXPECT_EQ(listener.count(u"holds more than its share"), int(std::count(open.begin(), open.end(), false)));
    for (size_t i = 0; i < crowd.size(); ++i)
    {
        if (open[i])
        {
            EXPECT_EQ(crowd[i]->groups(0).size(), c.crowdLogsOff ? 0u : 1u) << i;
        }
        else
        {
            EXPECT_TRUE(eventually([&] { return server->viewUser(numbered(u"crowd", i)).name.empty(); })) << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    ServerTest, FullServer,
    ::testing::Values(
        // The players share their address with a crowd of lobby users.
        // Another address gets its share (half the places), each time in the
        // place of the crowd's idlest lobby user; past it, and for the
        // crowd's address, there is no room.
        FullServerCase{
            "CrowdFromTheirAddress",
            6,
            0x7F000002,
            {0x7F000002, 0x7F000002, 0x7F000002, 0x7F000002},
            false,
            {{0x7F000003, 0}, {0x7F000003, 1}, {0x7F000003, 2}, {0x7F000003, kRefused}, {0x7F000002, kRefused}}},
        // Each lobby user from an address of its own, the players behind one
        // router: theirs is the only address above its share, and none of
        // its users may go, so newcomers are refused, a new address's too.
        FullServerCase{"OneAddressPerUser",
                       6,
                       0x7F00000A,
                       {0x7F000002, 0x7F000003, 0x7F000004, 0x7F000005},
                       false,
                       {{0x7F000006, kRefused}, {0x7F000007, kRefused}, {0x7F000002, kRefused}}},
        // A crowd split over two addresses, the players on a third: a fourth
        // takes its share (two of eight places), from the crowd's addresses.
        FullServerCase{"CrowdOverTwoAddresses",
                       8,
                       0x7F00000A,
                       {0x7F000002, 0x7F000002, 0x7F000002, 0x7F000003, 0x7F000003, 0x7F000003},
                       false,
                       {{0x7F000004, 0}, {0x7F000004, 3}, {0x7F000004, kRefused}, {0x7F000002, kRefused}}},
        // Connections whose users logged off still hold their places; they
        // make room as lobby users do.
        FullServerCase{"LoggedOffCrowd",
                       6,
                       0x7F00000A,
                       {0x7F000002, 0x7F000002, 0x7F000002, 0x7F000002},
                       true,
                       {{0x7F000003, 0}, {0x7F000003, 1}, {0x7F000003, kRefused}}}),
    [](const ::testing::TestParamInfo<FullServerCase>& info) { return std::string(info.param.name); });
