// renewal_test.cpp -- what a play tree keeps and takes when the build renews
// its files: with a record, with none (laid before records were kept, or the
// record damaged or lost), with the shell step's record
#include "scripts/play_tree/renewal.h"

#include "scripts/play_tree/record.h"
#include "scripts/play_tree/tests/play_tree_fixture.h"

#include "os/testing/program_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <sys/stat.h>

using namespace play_tree_testing;

namespace {

namespace fs = std::filesystem;

// The play tree laid by the first run, the player's saves recorded by the
// next, and a rebuild waiting: where a record's damage does its harm.
void laid_saved_and_rebuilt(Trees& trees)
{
    trees.first_build();
    trees.renew();
    trees.player_saves();
    trees.renew();
    trees.renew_build();
}

// A play tree laid by hand as an earlier run laid it before records were
// kept, with the player's saves, and a rebuild waiting.
void laid_without_record(Trees& trees)
{
    trees.first_build();
    fs::create_directories(fs::path(trees.play()).parent_path());
    fs::copy(trees.build(), trees.play(), fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    trees.player_saves();
    trees.renew_build();
}

// A rebuild waiting in a play tree with a record of each kind: this
// program's, and the shell step's.
const struct
{
    const char* record;
    std::function<void(Trees&)> lay;
} kRecordKinds[] = {
    {"this program's", laid_saved_and_rebuilt},
    {"the shell step's",
     [](Trees& trees) {
         laid_without_record(trees);
         put_bytes(trees.record(), shell_record_bytes());
     }},
};

const std::string kPlane = kGame + "/aircraft/plane_swift mk2.properties";
const std::string kOldPlane = kGame + "/aircraft/plane_swift_mk2.properties";

} // namespace

TEST(Renewal, ANewPlayTreeIsTheBuildsAndANextRunWithNothingNewChangesNothing)
{
    Trees trees;
    trees.first_build();
    EXPECT_EQ(lines(trees.renew()), lines({}));
    std::map<std::string, std::string> build;
    for (const auto& e : fs::recursive_directory_iterator(trees.build()))
        build[e.path().string().substr(trees.build().size() + 1)] = held_at(e.path().string());
    EXPECT_EQ(trees.play_files(), build);
    EXPECT_EQ(play_tree::read_record(trees.record()).state, play_tree::RecordState::current);

    // Nothing renewed, nothing saved: no file is copied, the record is not
    // written again, and nothing is said.
    int steps = 0;
    std::vector<std::string> said;
    ASSERT_EQ(play_tree::renew_play_tree(trees.options(&said, [&steps] { ++steps; })), play_tree::Renewed::whole);
    EXPECT_EQ(steps, 0);
    EXPECT_EQ(lines(said), lines({}));
}

// A run's work grows with what changed, not with the tree: a file whose
// signature is the one recorded is not read again.
TEST(Renewal, OnlyWhatChangedIsRead)
{
    Trees trees;
    trees.first_build();
    trees.renew();
    const auto read_by_a_run = [&trees] {
        std::vector<std::string> read;
        play_tree::Options o = trees.options(nullptr);
        o.reading = [&read](const std::string& path) { read.push_back(path); };
        play_tree::renew_play_tree(o);
        return read;
    };
    using Paths = std::vector<std::string>;
    EXPECT_EQ(read_by_a_run(), Paths{});
    trees.ship(kGame + "/track.txt", "track 2\n");
    EXPECT_EQ(read_by_a_run(), Paths{trees.build() + "/" + kGame + "/track.txt"});
    trees.save(kGui + "/gsetting.properties", "gsetting=player's\n");
    EXPECT_EQ(read_by_a_run(), Paths{trees.play() + "/" + kGui + "/gsetting.properties"});
    EXPECT_EQ(read_by_a_run(), Paths{});
    EXPECT_EQ(trees.held(kGame + "/track.txt"), "track 2\n");
}

TEST(Renewal, WithARecordSavedFilesStayAndTheBuildsRenewalsComeIn)
{
    Trees trees;
    trees.first_build();
    trees.renew();
    trees.save(kGui + "/gsetting.properties", "gsetting=saved on the first run\n");
    trees.player_saves();
    EXPECT_EQ(lines(trees.renew()), lines({})) << "saves of the programs are not news";
    expect_play(trees, {{kGui + "/gsetting.properties", "gsetting=player's\n"},
                        {kGame + "/Big,Truck/vehicle.properties", "Big,Truck\n"},
                        {kOldPlane, "SWIFT,MK2 changed here\n"}});

    trees.renew_build();
    const std::vector<std::string> said = trees.renew();
    expect_play(trees, {
                           {kGame + "/Game", "#!prog build 2\n"},
                           {kGame + "/Game-server", "->Game"},
                           {kGame + "/engine.so", "\177ELF engine 2\n"},
                           {kGui + "/gsetting.properties", "gsetting=player's\n"},
                           {kGui + "/MainMenu.properties", "MainMenu=shipped 2\n"},
                           {kGui + "/defaults/gsetting.properties", "gsetting=shipped 2\n"},
                           {"registry", "[HKEY_LOCAL_MACHINE] player's stage 7\n"},
                           {kPlane, "SWIFT MK2 painted\n"},
                           {kPlane + ".old", "(none)"},
                           {kGame + "/track.txt", "track 2\n"},
                           {kGame + "/new track.txt", "new track 2\n"},
                           {kGame + "/racescore.properties", "score=120\n"},
                           // Gone from the build: kept where the player changed it.
                           {kOldPlane, "SWIFT,MK2 changed here\n"},
                           {kGame + "/Big,Truck", "(none)"},
                       });
    EXPECT_TRUE(said_with(said, {"keeps PLAY/" + kGui +
                                 "/gsetting.properties as it was saved; the build's copy is "
                                 "BUILD/" +
                                 kGui + "/gsetting.properties"}))
        << lines(said);
    EXPECT_TRUE(said_with(said, {"keeps PLAY/" + kPlane + " as it was saved"})) << lines(said);
    EXPECT_TRUE(said_with(said, {"keeps PLAY/" + kOldPlane + " as it was saved, though the build no longer has it"}))
        << lines(said);
    EXPECT_EQ(lines(trees.renew()), lines({})) << "said once for each new copy the build makes";

    // A further rebuild still knows the saved files for the player's; once
    // the player's file is removed the build's comes back, and once the
    // build's is the same as the player's, later renewals reach it.
    trees.ship(kGui + "/gsetting.properties", "gsetting=shipped 3\n");
    trees.ship(kPlane, "SWIFT MK2 painted\n");
    fs::remove(trees.play() + "/registry");
    trees.renew();
    trees.ship(kPlane, "SWIFT MK2 3\n");
    trees.renew();
    expect_play(trees, {{kGui + "/gsetting.properties", "gsetting=player's\n"},
                        {kPlane, "SWIFT MK2 3\n"},
                        {"registry", "[HKEY_LOCAL_MACHINE] shipped 2\n"},
                        {kOldPlane, "SWIFT,MK2 changed here\n"}});
}

// A play tree laid before records were kept: what the programs write back
// stays unless still the shipped copy, programs come from the build, content
// that differs is kept beside the build's, retired content goes.
TEST(Renewal, WithoutARecordNothingOfThePlayersIsLostUnseen)
{
    Trees trees;
    laid_without_record(trees);
    const std::string pilots = kGame + "/resources/Pilots/pilots.properties";
    trees.ship(pilots, "pilots=shipped 2\n");
    trees.ship(kGame + "/resources/Pilots/defaults/pilots.properties", "pilots=shipped 2\n");
    fs::create_directories(trees.play() + "/" + kGame + "/resources/Pilots/defaults");
    for (const std::string& path : {pilots, kGame + "/resources/Pilots/defaults/pilots.properties"})
        put_bytes(trees.play() + "/" + path, "pilots=shipped 1\n");
    trees.retired = {kGame + "/Big,Truck/*", kGame + "/track*"};

    const std::vector<std::string> said = trees.renew();
    expect_play(trees, {
                           {kGame + "/Game", "#!prog build 2\n"},
                           {kGame + "/Game.old", "(none)"},
                           {kGame + "/engine.so", "\177ELF engine 2\n"},
                           {kGame + "/engine.so.old", "(none)"},
                           {kGame + "/Game-server", "->Game"},
                           {kGui + "/gsetting.properties", "gsetting=player's\n"},
                           {kGui + "/MainMenu.properties", "MainMenu=shipped 2\n"},
                           {pilots, "pilots=shipped 2\n"},
                           {"registry", "[HKEY_LOCAL_MACHINE] player's stage 7\n"},
                           {kPlane, "SWIFT MK2 2\n"},
                           {kPlane + ".old", "SWIFT MK2 painted\n"},
                           {kGame + "/track.txt", "track 2\n"},
                           {kGame + "/track.txt.old", "track 1\n"},
                           {kGame + "/new track.txt", "new track 2\n"},
                           {kGame + "/racescore.properties", "score=120\n"},
                           {kOldPlane, "SWIFT,MK2 changed here\n"},
                           {kGame + "/Big,Truck", "(none)"},
                       });
    EXPECT_TRUE(said_with(said, {"PLAY has no record of what it got from the build (RECORD)"})) << lines(said);
    EXPECT_TRUE(said_with(said, {"keeps PLAY/registry as it was saved; the build's copy is BUILD/registry"}))
        << lines(said);
    EXPECT_TRUE(
        said_with(said, {"keeps what PLAY/" + kPlane + " held as PLAY/" + kPlane + ".old", "takes the build's copy"}))
        << lines(said);
    EXPECT_TRUE(said_with(said, {"removes PLAY/" + kGame +
                                 "/Big,Truck/vehicle.properties, which an earlier build "
                                 "shipped and this one does not"}))
        << lines(said);

    // From then on it has a record, and the next rebuild reaches the files
    // it took, with nothing more kept beside them.
    trees.ship(kGame + "/track.txt", "track 3\n");
    trees.ship(kGui + "/gsetting.properties", "gsetting=shipped 3\n");
    trees.unship(kGame + "/new track.txt");
    EXPECT_FALSE(said_with(trees.renew(), {".old"}));
    expect_play(trees, {{kGame + "/track.txt", "track 3\n"},
                        {kGame + "/track.txt.old", "track 1\n"},
                        {kGame + "/new track.txt", "(none)"},
                        {kGui + "/gsetting.properties", "gsetting=player's\n"}});

    // Should the record be lost again, a copy kept beside a file is never
    // taken for retired content, though a retired name's pattern matches it.
    fs::remove(trees.record());
    trees.renew();
    EXPECT_EQ(trees.held(kGame + "/track.txt.old"), "track 1\n");
}

// A file changed by hand in the play tree, then renewed by the build: with a
// record it is the player's and stays; without one it is kept beside the
// build's copy, under a name that no earlier copy holds.
TEST(Renewal, HandEditsWithAndWithoutARecord)
{
    const struct
    {
        const char* tree;
        std::function<void(Trees&)> lay;
        std::string track;
        std::string kept;
        std::string line;
    } cases[] = {
        {"with a record", laid_saved_and_rebuilt, "my track\n", "(none)",
         "keeps PLAY/" + kGame + "/track.txt as it was saved"},
        {"without a record", laid_without_record, "track 2\n", "my track\n",
         "keeps what PLAY/" + kGame + "/track.txt held as PLAY/" + kGame + "/track.txt.old-2"},
    };
    for (const auto& c : cases)
    {
        Trees trees;
        c.lay(trees);
        trees.edit(kGame + "/track.txt", "my track\n");
        // A copy an earlier renewal kept, which is not this one.
        put_bytes(trees.play() + "/" + kGame + "/track.txt.old", "kept before\n");
        const std::vector<std::string> said = trees.renew();
        expect_play(trees, {{kGame + "/track.txt", c.track},
                            {kGame + "/track.txt.old", "kept before\n"},
                            {kGame + "/track.txt.old-2", c.kept}});
        EXPECT_TRUE(said_with(said, {c.line})) << c.tree << ":\n" << lines(said);
    }
}

// However the record is damaged or lost, the run goes on as for a play tree
// without one and says so in one line: the build's program and library come
// in, the renewed content is kept beside, and the player's saves stay. The
// record is whole again afterwards.
TEST(Renewal, ADamagedOrLostRecordNeverStopsARun)
{
    std::mt19937 random(51);
    const auto noise = [&random](size_t size) { return random_bytes(random, size); };
    const auto replace = [](const std::string& path, auto change) { put_bytes(path, change(bytes_of(path))); };
    const struct
    {
        const char* damage;
        std::function<void(const std::string&)> apply;
        const char* line;
    } cases[] = {
        {"a NUL byte",
         [&](const std::string& r) { replace(r, [](std::string b) { return b.insert(b.size() / 2, 1, '\0'); }); },
         "cannot read RECORD"},
        {"cut in the middle",
         [&](const std::string& r) { replace(r, [](std::string b) { return b.substr(0, b.size() / 2); }); },
         "cannot read RECORD"},
        {"random bytes", [&](const std::string& r) { put_bytes(r, noise(3000)); }, "cannot read RECORD"},
        {"overwritten in the middle",
         [&](const std::string& r) {
             replace(r, [&](std::string b) { return b.replace(b.size() / 2, 64, noise(64)); });
         },
         "cannot read RECORD"},
        {"a folder in its place",
         [](const std::string& r) {
             fs::remove(r);
             fs::create_directories(r + "/inside");
         },
         "cannot read RECORD"},
        {"empty", [](const std::string& r) { put_bytes(r, ""); }, "cannot read RECORD"},
        {"missing", [](const std::string& r) { fs::remove(r); }, "PLAY has no record"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.damage);
        Trees trees;
        laid_saved_and_rebuilt(trees);
        c.apply(trees.record());
        const std::vector<std::string> said = trees.renew();
        int about_record = 0;
        for (const std::string& line : said)
            about_record += line.find("RECORD") != std::string::npos;
        EXPECT_EQ(about_record, 1) << lines(said);
        EXPECT_TRUE(said_with(said, {c.line})) << lines(said);
        expect_play(trees, {
                               {kGame + "/Game", "#!prog build 2\n"},
                               {kGame + "/engine.so", "\177ELF engine 2\n"},
                               {kGame + "/track.txt", "track 2\n"},
                               {kGame + "/track.txt.old", "track 1\n"},
                               {kPlane, "SWIFT MK2 2\n"},
                               {kPlane + ".old", "SWIFT MK2 painted\n"},
                               {kGui + "/gsetting.properties", "gsetting=player's\n"},
                               {"registry", "[HKEY_LOCAL_MACHINE] player's stage 7\n"},
                               {kGame + "/racescore.properties", "score=120\n"},
                               {kOldPlane, "SWIFT,MK2 changed here\n"},
                           });
        EXPECT_EQ(play_tree::read_record(trees.record()).state, play_tree::RecordState::current);
        EXPECT_EQ(lines(trees.renew()), lines({}));
    }
    // The folder is not the run's to remove: it is set aside, and said so.
    Trees trees;
    laid_saved_and_rebuilt(trees);
    fs::remove(trees.record());
    fs::create_directories(trees.record() + "/inside");
    EXPECT_TRUE(said_with(trees.renew(), {"it is a folder; it is moved to RECORD.damaged"}));
    EXPECT_TRUE(fs::is_directory(trees.record() + ".damaged/inside"));
    // The same where a new play tree is laid.
    Trees fresh;
    fresh.first_build();
    fs::create_directories(fresh.record() + "/inside");
    EXPECT_TRUE(said_with(fresh.renew(), {"it is a folder; it is moved to RECORD.damaged"}));
    EXPECT_EQ(fresh.held(kGame + "/Game"), "#!prog build 1\n");
    EXPECT_EQ(play_tree::read_record(fresh.record()).state, play_tree::RecordState::current);
}

// The record cut anywhere, of either kind: a rebuild's program and content
// still reach the play tree, and the player's changes are where they were or
// kept beside.
TEST(Renewal, ARebuildsProgramAndContentComeInWhereverTheRecordIsCut)
{
    for (const auto& c : kRecordKinds)
    {
        Trees trees;
        c.lay(trees);
        const std::string whole = bytes_of(trees.record());
        const std::string kept = trees.folder() + ".kept";
        fs::copy(trees.folder(), kept, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        // Cuts at each field's end (where the shell step's record reads as
        // its first entries, at an entry's end) and in each field's middle.
        std::vector<size_t> cuts;
        for (size_t start = 0, end; (end = whole.find('\0', start)) != std::string::npos; start = end + 1)
            cuts.insert(cuts.end(), {(start + end) / 2, end + 1});
        for (const size_t at : cuts)
        {
            SCOPED_TRACE(std::string(c.record) + " record cut to " + std::to_string(at) + " bytes");
            fs::remove_all(trees.folder());
            fs::copy(kept, trees.folder(), fs::copy_options::recursive | fs::copy_options::copy_symlinks);
            put_bytes(trees.record(), whole.substr(0, at));
            trees.renew();
            expect_play(trees, {{kGame + "/Game", "#!prog build 2\n"},
                                {kGame + "/engine.so", "\177ELF engine 2\n"},
                                {kGame + "/track.txt", "track 2\n"},
                                {kGui + "/MainMenu.properties", "MainMenu=shipped 2\n"},
                                {kGui + "/gsetting.properties", "gsetting=player's\n"},
                                {"registry", "[HKEY_LOCAL_MACHINE] player's stage 7\n"}});
            const std::string plane = trees.held(kPlane);
            EXPECT_TRUE(plane == "SWIFT MK2 painted\n" || trees.held(kPlane + ".old") == "SWIFT MK2 painted\n")
                << plane;
        }
    }
}

// A play tree last renewed by the shell step, with its record: read as a
// record, so the player's hand-changed plane is known for the player's.
TEST(Renewal, TheShellStepsRecordKeepsServing)
{
    Trees trees;
    laid_without_record(trees);
    put_bytes(trees.record(), shell_record_bytes());
    const std::vector<std::string> said = trees.renew();
    expect_play(trees, {
                           {kGame + "/Game", "#!prog build 2\n"},
                           {kGame + "/engine.so", "\177ELF engine 2\n"},
                           {kGame + "/track.txt", "track 2\n"},
                           {kGame + "/track.txt.old", "(none)"},
                           {kGui + "/MainMenu.properties", "MainMenu=shipped 2\n"},
                           {kGui + "/gsetting.properties", "gsetting=player's\n"},
                           {kPlane, "SWIFT MK2 painted\n"},
                           {kOldPlane, "SWIFT,MK2 changed here\n"},
                           {kGame + "/Big,Truck", "(none)"},
                           {kGame + "/new track.txt", "new track 2\n"},
                       });
    EXPECT_FALSE(said_with(said, {"RECORD"})) << lines(said);
    EXPECT_TRUE(said_with(said, {"keeps PLAY/" + kPlane + " as it was saved"})) << lines(said);
    EXPECT_EQ(play_tree::read_record(trees.record()).state, play_tree::RecordState::current);
}

// Where the play tree has another kind of entry than the build, it is left
// as it is, and nothing is written through a link out of the tree.
TEST(Renewal, AnotherKindOfEntryIsLeftAsItIs)
{
    Trees trees;
    trees.first_build();
    trees.renew();
    const std::string outside = trees.folder() + "/../outside";
    fs::create_directories(outside);
    fs::remove_all(trees.play() + "/" + kGame + "/aircraft");
    fs::create_directory_symlink(outside, trees.play() + "/" + kGame + "/aircraft");
    fs::remove(trees.play() + "/" + kGame + "/track.txt");
    fs::create_directories(trees.play() + "/" + kGame + "/track.txt/inside");
    fs::remove_all(trees.play() + "/" + kGame + "/Big,Truck");
    put_bytes(trees.play() + "/" + kGame + "/Big,Truck", "a file\n");
    trees.renew_build();
    trees.ship(kGame + "/Big,Truck/vehicle.properties", "Big,Truck 2\n");

    const std::vector<std::string> said = trees.renew();
    EXPECT_TRUE(fs::is_empty(outside)) << "written through the play tree's link";
    expect_play(trees, {{kGame + "/aircraft", "->" + outside},
                        {kGame + "/track.txt/inside", "(folder)"},
                        {kGame + "/Big,Truck", "a file\n"},
                        {kGame + "/Game", "#!prog build 2\n"}});
    EXPECT_TRUE(said_with(said, {"PLAY/" + kGame + "/track.txt is a folder where the build has a file"}))
        << lines(said);
    EXPECT_TRUE(said_with(said, {"PLAY/" + kGame + "/Big,Truck is not a folder as in the build"})) << lines(said);
}

namespace {

// Changes one hex digit of the content each of PATHS was given in the
// record. The shell step's record has no checksum, so its bytes are changed
// in place; a current record is written again, so that its checksum holds
// and only the entries are wrong.
void change_given(Trees& trees, const std::vector<std::string>& paths)
{
    play_tree::Record record = play_tree::read_record(trees.record());
    if (record.state == play_tree::RecordState::current)
    {
        for (const std::string& path : paths)
            record.entries.at(path).given[0] = record.entries.at(path).given[0] == '0' ? '1' : '0';
        put_bytes(trees.record(), play_tree::record_bytes(record.entries));
        return;
    }
    std::string changed = bytes_of(trees.record());
    for (const std::string& path : paths)
    {
        // An entry is eight fields, its path last; the content given second.
        size_t at = changed.find(std::string(1, '\0') + path + std::string(1, '\0'));
        ASSERT_NE(at, std::string::npos) << path;
        for (int field = 0; field < 6; ++field)
            at = changed.rfind('\0', at - 1);
        char& digit = changed[at + 1];
        digit = digit == '0' ? '1' : '0';
    }
    put_bytes(trees.record(), changed);
    ASSERT_EQ(play_tree::read_record(trees.record()).state, play_tree::RecordState::older);
}

} // namespace

// No program saves a program or a library: whatever a record says of one,
// the build's copy comes in, on this rebuild and the next.
TEST(Renewal, ProgramsAndLibrariesAreTheBuildsWhateverTheRecordSays)
{
    for (const auto& c : kRecordKinds)
    {
        SCOPED_TRACE(std::string(c.record) + " record");
        Trees trees;
        c.lay(trees);
        change_given(trees, {kGame + "/Game", kGame + "/engine.so"});
        std::vector<std::string> said = trees.renew();
        expect_play(trees, {{kGame + "/Game", "#!prog build 2\n"},
                            {kGame + "/engine.so", "\177ELF engine 2\n"},
                            {kGui + "/gsetting.properties", "gsetting=player's\n"}});
        EXPECT_FALSE(said_with(said, {"PLAY/" + kGame + "/Game"})) << lines(said);
        EXPECT_FALSE(said_with(said, {"PLAY/" + kGame + "/engine.so"})) << lines(said);
        trees.renew_build_again();
        trees.renew();
        expect_play(trees, {{kGame + "/Game", "#!prog build 3\n"}, {kGame + "/engine.so", "\177ELF engine 3\n"}});
    }
}
