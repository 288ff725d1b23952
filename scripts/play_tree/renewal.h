// renewal.h -- bringing a play tree up to date with the build's tree
//
// A play tree (build/play/device) is a copy of the build's tree (build/device)
// that the programs run in and save into. Beside it, its record
// (build/play/.manifest-device, record.h) says what each file last got from
// the build. Each renewal compares the build's tree, the play tree and the
// record:
// - a file still as the build gave it takes the build's new content;
// - a file a program saved stays, also when the build renews its copy (a
//   line names that copy);
// - a file the build no longer has goes, unless a program changed it.
// - a program or library (the build's copy has an execute bit or starts with
//   the ELF magic) and a link take the build's, whatever the record says.
// Without a record (a play tree laid before records were kept, or a record
// damaged or lost) nothing tells a player's change from an older build's
// copy, so a file that differs from the build's is taken as follows:
// - a file the programs write back (the registry, or one with a shipped copy
//   in a "defaults" folder beside it) stays, unless it still equals that
//   shipped copy;
// - any other file takes the build's, and what it held is kept beside it
//   ("name.old"), with a line naming both;
// - files the build no longer has stay, but for content that earlier builds
//   shipped under names no build uses now (content/retired.txt).
// The text fields a caller sets (Options::texts) are set in the play tree's
// file on every run, and are no change of a player's: a file is compared with
// the build's with those texts emptied on both sides.
// Every file is replaced whole (copied beside the tree, then renamed into
// place), and the record is written before files are replaced and again
// after: a run killed at any point leaves a tree and a record that the next
// run repairs.
#pragma once

#include "scripts/play_tree/text_edits.h"

#include <functional>
#include <string>
#include <vector>

namespace play_tree {

struct Options
{
    std::string build; // the build's tree
    std::string play;  // the play tree
    // Patterns of the tree (content/retired.txt's lines, "*" any name).
    std::vector<std::string> retired;
    // Text fields set in files of the play tree on every run.
    std::vector<TextEdit> texts;
    // How lines name the build's tree, the play tree and its record.
    std::string buildName;
    std::string playName;
    std::string recordName;
    // One line for the user.
    std::function<void(const std::string&)> say;
    // Called after each lasting change to the trees or the record (tests stop
    // a run there).
    std::function<void()> step;
    // Called before a file is read for its content (tests count the work).
    std::function<void(const std::string& path)> reading;
    // A test hook: true makes the write of a path beside or in the play tree
    // fail as on a full disk.
    std::function<bool(const std::string& path)> testWriteFault;
};

// Beside the play tree: its record, the lock and the scratch copies.
std::string record_path(const std::string& play);
std::string lock_path(const std::string& play);
std::string scratch_path(const std::string& play);

enum class Renewed
{
    whole,
    // Some of the build's files could not be written into the play tree (each
    // named in a line, or the first few and a count): it holds older copies.
    partly,
    // The play tree's folder could not be made or locked; nothing was done.
    notLocked,
};

// Renews the play tree, one run at a time: waits for the lock beside it,
// removes what a killed run left there (scratch copies, a part-written
// record), then renews.
Renewed renew_play_tree(const Options& options);

} // namespace play_tree
