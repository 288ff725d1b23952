// play_tree_fixture.h -- a build's tree, a play tree beside its record, and
// the builds and saves the renewal tests run through
#pragma once

#include "scripts/play_tree/renewal.h"

#include "os/testing/program_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <fcntl.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace play_tree_testing {

inline const std::string kGame = "Program Files/Game";
inline const std::string kGui = kGame + "/resources/GUI";
// A log-on page the program saves (with its shipped copy), whose address and
// port a caller sets.
inline const std::string kLogin = kGui + "/MPGLogin.properties";

// The log-on page of build BUILD, with an address, a port and a user name.
inline std::string login_page(const std::string& build, const std::string& ip, const std::string& port,
                              const std::string& user = "")
{
    return "title=type:Label, text:Log on " + build + "\nserverIP=type:EDIT, id:1001, text:" + ip +
           "\nserverPort=type:EDIT, id:1002, text:" + port + "\nuserName=type:EDIT, id:1003, text:" + user + "\n";
}

// What the multiplayer script sets in the log-on page: this machine and PORT.
inline std::vector<play_tree::TextEdit> login_texts(const std::string& port)
{
    return {{kLogin, "serverIP", "127.0.0.1"}, {kLogin, "serverPort", port}};
}

// What a path of a tree holds: its text, "->target" for a link, "(folder)",
// or "(none)".
inline std::string held_at(const std::string& path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return "(none)";
    if (S_ISDIR(st.st_mode))
        return "(folder)";
    if (S_ISLNK(st.st_mode))
        return "->" + std::filesystem::read_symlink(path).string();
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void put_bytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string bytes_of(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The record the shell step before the program left for first_build and
// player_saves (written by that step for the tests).
inline std::string shell_record_bytes()
{
    return bytes_of(os::testing::source_root() + "/scripts/play_tree/tests/data/shell_step_record");
}

// SIZE random bytes.
inline std::string random_bytes(std::mt19937& random, size_t size)
{
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = char(random());
    return bytes;
}

inline std::string lines(const std::vector<std::string>& said)
{
    std::string out;
    for (const std::string& line : said)
        out += "  " + line + "\n";
    return out.empty() ? "  (nothing)\n" : out;
}

class Trees
{
public:
    Trees()
        : scratch_("play-tree"), build_(scratch_.path + "/build/device"), play_(scratch_.path + "/build/play/device")
    {
        std::filesystem::create_directories(build_);
    }

    const std::string& build() const { return build_; }
    const std::string& play() const { return play_; }
    std::string record() const { return play_tree::record_path(play_); }
    std::string folder() const { return scratch_.path + "/build/play"; }

    // The build writes TEXT as its file PATH in place, as a build step
    // rewrites its output, a moment after its last write.
    void ship(const std::string& path, const std::string& text, mode_t mode = 0644)
    {
        write_in_place(build_ + "/" + path, text);
        chmod((build_ + "/" + path).c_str(), mode);
    }
    void ship_link(const std::string& path, const std::string& target)
    {
        std::filesystem::remove(build_ + "/" + path);
        std::filesystem::create_symlink(target, build_ + "/" + path);
    }
    void ship_folder(const std::string& path) { std::filesystem::create_directories(build_ + "/" + path); }
    void unship(const std::string& path) { std::filesystem::remove_all(build_ + "/" + path); }

    // A program saves TEXT as the play tree's PATH: a whole new file renamed
    // over the old one.
    void save(const std::string& path, const std::string& text)
    {
        const std::string to = play_ + "/" + path;
        write_in_place(to + ".tmp", text);
        std::filesystem::rename(to + ".tmp", to);
    }
    // Someone changes the play tree's PATH by hand, in place.
    void edit(const std::string& path, const std::string& text) { write_in_place(play_ + "/" + path, text); }

    std::string held(const std::string& path) const { return held_at(play_ + "/" + path); }
    std::string shipped(const std::string& path) const { return held_at(build_ + "/" + path); }

    // Every path of the play tree with what it holds.
    std::map<std::string, std::string> play_files() const
    {
        std::map<std::string, std::string> out;
        if (!std::filesystem::exists(play_))
            return out;
        for (const auto& e : std::filesystem::recursive_directory_iterator(play_))
        {
            const std::string path = e.path().string();
            out[path.substr(play_.size() + 1)] = held_at(path);
        }
        return out;
    }
    // What lies beside the play tree but the tree, its record and the lock.
    std::vector<std::string> left_beside() const
    {
        std::vector<std::string> left;
        for (const auto& e : std::filesystem::directory_iterator(folder()))
        {
            const std::string name = e.path().filename().string();
            if (name != "device" && name != ".manifest-device" && name != ".lock")
                left.push_back(name);
        }
        return left;
    }

    play_tree::Options options(std::vector<std::string>* said, std::function<void()> step = {}) const
    {
        play_tree::Options o;
        o.build = build_;
        o.play = play_;
        o.retired = retired;
        o.texts = texts;
        o.buildName = "BUILD";
        o.playName = "PLAY";
        o.recordName = "RECORD";
        o.say = [said](const std::string& line) {
            if (said)
                said->push_back(line);
        };
        o.step = std::move(step);
        return o;
    }

    // One renewal; what it said, a line each.
    std::vector<std::string> renew()
    {
        std::vector<std::string> said;
        EXPECT_EQ(play_tree::renew_play_tree(options(&said)), play_tree::Renewed::whole) << lines(said);
        return said;
    }

    // The first build: a program with a server link beside it, a library
    // without execute bits, two pages the program writes back (each with its
    // shipped copy in "defaults"), the registry, content (planes named with a
    // space and a comma, a vehicle in a folder of its own) and an empty folder.
    void first_build()
    {
        ship(kGame + "/Game", "#!prog build 1\n", 0755);
        ship_link(kGame + "/Game-server", "Game");
        ship(kGame + "/engine.so", "\177ELF engine 1\n");
        for (const std::string page : {"gsetting", "MainMenu"})
        {
            ship(kGui + "/" + page + ".properties", page + "=shipped 1\n");
            ship(kGui + "/defaults/" + page + ".properties", page + "=shipped 1\n");
        }
        ship("registry", "[HKEY_LOCAL_MACHINE] shipped 1\n");
        ship(kGame + "/track.txt", "track 1\n");
        ship(kGame + "/aircraft/plane_swift mk2.properties", "SWIFT MK2\n");
        ship(kGame + "/aircraft/plane_swift_mk2.properties", "SWIFT,MK2\n");
        ship(kGame + "/Big,Truck/vehicle.properties", "Big,Truck\n");
        ship_folder("My Documents");
    }
    // What the player did: saved settings and the registry from the program,
    // two planes changed by hand, and a score file the program made.
    void player_saves()
    {
        save(kGui + "/gsetting.properties", "gsetting=player's\n");
        save("registry", "[HKEY_LOCAL_MACHINE] player's stage 7\n");
        edit(kGame + "/aircraft/plane_swift_mk2.properties", "SWIFT,MK2 changed here\n");
        edit(kGame + "/aircraft/plane_swift mk2.properties", "SWIFT MK2 painted\n");
        save(kGame + "/racescore.properties", "score=120\n");
    }
    // The next build renews every shipped file, drops a plane and the
    // vehicle, and ships a new track.
    void renew_build()
    {
        ship_renewal(2);
        unship(kGame + "/aircraft/plane_swift_mk2.properties");
        unship(kGame + "/Big,Truck");
    }
    // Build BUILD's log-on page and its shipped copy.
    void ship_login(const std::string& build)
    {
        ship(kLogin, login_page(build, "10.0.0.1", "8888"));
        ship(kGui + "/defaults/MPGLogin.properties", login_page(build, "10.0.0.1", "8888"));
    }
    // A further build renews again what renew_build renewed.
    void renew_build_again() { ship_renewal(3); }
    // The content/retired.txt of the tests: the dropped plane and vehicle,
    // and a pattern that matches a file the build still has.
    void retire_old_names()
    {
        retired = {kGame + "/Big,Truck/*", kGame + "/aircraft/plane_swift_mk2*", kGame + "/track*"};
    }

    std::vector<std::string> retired;
    // The texts the caller sets in each run.
    std::vector<play_tree::TextEdit> texts;

private:
    // Build N's program, library, pages, registry, track and plane, and its
    // new track.
    void ship_renewal(int n)
    {
        const std::string build = std::to_string(n);
        ship(kGame + "/Game", "#!prog build " + build + "\n", 0755);
        ship(kGame + "/engine.so", "\177ELF engine " + build + "\n");
        for (const std::string page : {"gsetting", "MainMenu"})
        {
            ship(kGui + "/" + page + ".properties", page + "=shipped " + build + "\n");
            ship(kGui + "/defaults/" + page + ".properties", page + "=shipped " + build + "\n");
        }
        ship("registry", "[HKEY_LOCAL_MACHINE] shipped " + build + "\n");
        ship(kGame + "/track.txt", "track " + build + "\n");
        ship(kGame + "/aircraft/plane_swift mk2.properties", "SWIFT MK2 " + build + "\n");
        ship(kGame + "/new track.txt", "new track " + build + "\n");
    }

    // Each write a second after the last: a file rewritten in place gets a
    // new modification time, as one rewritten by a later build or edit does.
    void write_in_place(const std::string& path, const std::string& text)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out << text;
        }
        const timespec times[2] = {{clock_, 0}, {clock_, 0}};
        ++clock_;
        utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
    }

    os::testing::ScratchFolder scratch_;
    std::string build_;
    std::string play_;
    time_t clock_ = 1700000000;
};

// Each "path|text" line of TABLE: the play tree's path holds that text (see
// held_at; "\n" ends each text of the tests' files).
inline void expect_play(const Trees& trees, const std::vector<std::pair<std::string, std::string>>& table)
{
    for (const auto& [path, want] : table)
        EXPECT_EQ(trees.held(path), want) << "play tree's " << path;
}

// A line said that holds every one of PARTS.
inline bool said_with(const std::vector<std::string>& said, const std::vector<std::string>& parts)
{
    for (const std::string& line : said)
    {
        bool all = true;
        for (const std::string& part : parts)
            all = all && line.find(part) != std::string::npos;
        if (all)
            return true;
    }
    return false;
}

} // namespace play_tree_testing
