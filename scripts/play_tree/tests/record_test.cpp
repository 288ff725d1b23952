// record_test.cpp -- the play tree's record: written and read back whole, the
// shell step's record read, and any damage read as no record at all
#include "scripts/play_tree/record.h"
#include "scripts/play_tree/sha1.h"

#include "scripts/play_tree/tests/play_tree_fixture.h"

#include "os/testing/program_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>

using play_tree::Entries;
using play_tree::Entry;
using play_tree::Kind;
using play_tree::read_record;
using play_tree::record_bytes;
using play_tree::RecordState;
using play_tree::Signature;
using play_tree_testing::put_bytes;
using play_tree_testing::random_bytes;
using play_tree_testing::shell_record_bytes;

namespace {

// Entries of every kind and state, with names a shell would trip on.
Entries sample_entries()
{
    const std::string a = play_tree::sha1_hex("a"), b = play_tree::sha1_hex("b");
    Entries entries;
    entries["Program Files"] = Entry{Kind::folder, "", {}, "", {}, "", ""};
    entries["Program Files/Game/Game"] = {
        Kind::file, a, {true, 12, 345, 1700000000123456789}, a, {true, 13, 345, 1700000000123456789}, a, ""};
    entries["Program Files/Game/Game-server"] = {Kind::link, "->Game", {true, 14, 4, 5}, "->Game", {}, "->Game", ""};
    // Being replaced: the content before is kept until the copy lands.
    entries["Program Files/Game/a b,c\nd.txt"] = {Kind::file, b, {true, 15, 1, 6}, b, {}, b, a};
    // Saved by a program, and gone from the build.
    entries["registry"] = {Kind::file, "", {}, "", {true, 16, 2, 7}, b, ""};
    return entries;
}

} // namespace

TEST(Sha1, KnownDigests)
{
    const struct
    {
        std::string text;
        const char* digest;
    } cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    // Each with the SHA instructions where the processor has them, and without.
    for (const bool instructions : {true, false})
    {
        for (const auto& c : cases)
        {
            play_tree::Sha1 whole(instructions);
            whole.add(c.text.data(), c.text.size());
            EXPECT_EQ(whole.hex(), c.digest) << c.text.size() << " bytes, instructions " << instructions;
            // The same fed in pieces of every size up to a block and a half.
            play_tree::Sha1 sha(instructions);
            size_t at = 0;
            for (size_t piece = 1; at < c.text.size(); piece = piece % 97 + 1)
            {
                const size_t take = std::min(piece, c.text.size() - at);
                sha.add(c.text.data() + at, take);
                at += take;
            }
            EXPECT_EQ(sha.hex(), c.digest) << c.text.size() << " bytes in pieces, instructions " << instructions;
        }
    }
    // Both agree on random bytes of every length up to a few blocks.
    std::mt19937 random(51);
    std::string bytes;
    for (size_t size = 0; size < 300; ++size)
    {
        play_tree::Sha1 fast(true), plain(false);
        fast.add(bytes.data(), bytes.size());
        plain.add(bytes.data(), bytes.size());
        EXPECT_EQ(fast.hex(), plain.hex()) << size << " bytes";
        bytes += char(random());
    }
}

TEST(Record, WrittenAndReadBack)
{
    os::testing::ScratchFolder scratch("record");
    const std::string path = scratch.path + "/.manifest-device";
    const Entries entries = sample_entries();
    const std::string bytes = record_bytes(entries);
    put_bytes(path, bytes);
    const play_tree::Record record = read_record(path);
    EXPECT_EQ(record.state, RecordState::current) << record.why;
    EXPECT_TRUE(record.entries == entries);
    EXPECT_EQ(record.bytes, bytes);
    // An empty tree's record too.
    put_bytes(path, record_bytes({}));
    EXPECT_EQ(read_record(path).state, RecordState::current);
}

// The record the shell step before this program left (tests/data, written by
// it for the tests' first build after the player's saves).
TEST(Record, TheShellStepsRecordIsRead)
{
    os::testing::ScratchFolder scratch("record");
    const std::string path = scratch.path + "/.manifest-device";
    put_bytes(path, shell_record_bytes());
    const play_tree::Record record = read_record(path);
    ASSERT_EQ(record.state, RecordState::older) << record.why;
    EXPECT_EQ(record.entries.size(), 20u);

    const Entry& game = record.entries.at("Program Files/Game/Game");
    EXPECT_EQ(game.kind, Kind::file);
    EXPECT_EQ(game.given, play_tree::sha1_hex("#!prog build 1\n"));
    EXPECT_EQ(game.buildSignature, (Signature{true, 10956209, 15, 1797012786796823662}));
    EXPECT_EQ(game.before, "");
    // Saved by the program: given the shipped content, holding the player's.
    const Entry& settings = record.entries.at("Program Files/Game/resources/GUI/gsetting.properties");
    EXPECT_EQ(settings.given, play_tree::sha1_hex("gsetting=shipped 1\n"));
    EXPECT_EQ(settings.playContent, play_tree::sha1_hex("gsetting=player's\n"));
    EXPECT_EQ(record.entries.at("Program Files/Game/Game-server").given, "->Game");
    EXPECT_EQ(record.entries.at("My Documents").kind, Kind::folder);
}

// However a record is damaged, it is read as none: not one entry of it is
// taken.
TEST(Record, AnyDamageIsReadAsNoRecord)
{
    os::testing::ScratchFolder scratch("record");
    const std::string path = scratch.path + "/.manifest-device";
    const std::string good = record_bytes(sample_entries());
    const std::string shell = shell_record_bytes();
    std::mt19937 random(51);
    const auto noise = [&random](size_t size) { return random_bytes(random, size); };
    const size_t middle = good.size() / 2;
    const struct
    {
        const char* damage;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"a NUL byte put in the middle", good.substr(0, middle) + '\0' + good.substr(middle)},
        {"a NUL byte in the shell step's record", shell.substr(0, 300) + '\0' + shell.substr(300)},
        {"cut in the middle", good.substr(0, middle)},
        {"cut before its check", good.substr(0, good.size() - 45)},
        {"cut inside the shell step's record", shell.substr(0, shell.size() / 2)},
        {"random bytes", noise(good.size())},
        {"random bytes after the header", good.substr(0, 19) + noise(400)},
        {"overwritten in the middle", good.substr(0, middle) + noise(40) + good.substr(middle + 40)},
        {"the shell step's overwritten in the middle", shell.substr(0, 500) + noise(64) + shell.substr(564)},
        {"another program's file", "not a manifest\n"},
        {"two records one after the other", good + good},
    };
    for (const auto& c : cases)
    {
        put_bytes(path, c.bytes);
        const play_tree::Record record = read_record(path);
        EXPECT_EQ(record.state, RecordState::unreadable) << c.damage;
        EXPECT_TRUE(record.entries.empty()) << c.damage;
        EXPECT_FALSE(record.why.empty()) << c.damage;
    }

    // Every cut and every changed byte of a record this program wrote.
    for (size_t at = 0; at < good.size(); ++at)
    {
        put_bytes(path, good.substr(0, at));
        EXPECT_EQ(read_record(path).state, RecordState::unreadable) << "cut to " << at << " bytes";
        std::string changed = good;
        changed[at] = char(changed[at] ^ 0x20);
        put_bytes(path, changed);
        EXPECT_EQ(read_record(path).state, RecordState::unreadable) << "byte " << at << " changed";
    }

    std::filesystem::remove(path);
    EXPECT_EQ(read_record(path).state, RecordState::missing);
    std::filesystem::create_directory(path);
    EXPECT_EQ(read_record(path).state, RecordState::unreadable) << "a folder in its place";
}

// The shell step's record has no check: a cut that ends where an entry ends
// reads as the entries before it, any other as none.
TEST(Record, TheShellStepsRecordCutIsNoneOrItsFirstEntries)
{
    os::testing::ScratchFolder scratch("record");
    const std::string path = scratch.path + "/.manifest-device";
    const std::string shell = shell_record_bytes();
    put_bytes(path, shell);
    const Entries whole = read_record(path).entries;
    for (size_t at = 0; at < shell.size(); ++at)
    {
        put_bytes(path, shell.substr(0, at));
        const play_tree::Record record = read_record(path);
        if (record.state == RecordState::unreadable)
            continue;
        ASSERT_EQ(record.state, RecordState::older) << "cut to " << at << " bytes";
        for (const auto& [name, entry] : record.entries)
            EXPECT_TRUE(whole.count(name) && whole.at(name) == entry) << "cut to " << at << " bytes: " << name;
    }
}
