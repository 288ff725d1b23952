// record.h -- the record kept beside a play tree (build/play/.manifest-device):
// what each of its files last got from the build, by content
#pragma once

#include "scripts/play_tree/tree.h"

#include <map>
#include <string>

namespace play_tree {

// One path of the play tree as the last run left it.
struct Entry
{
    Kind kind = Kind::file;
    // The content the play tree last got from the build (see file_content);
    // empty when not known.
    std::string given;
    // The build's file as last seen, and its content (no signature once the
    // build no longer has it).
    Signature buildSignature;
    std::string buildContent;
    // The play tree's file as last seen, and its content (no signature: read
    // it again).
    Signature playSignature;
    std::string playContent;
    // While a run replaces the file: the content it had before.
    std::string before;

    bool operator==(const Entry& other) const = default;
};

using Entries = std::map<std::string, Entry>;

enum class RecordState
{
    missing,
    unreadable, // damaged, cut, not a record: as good as none
    older,      // written by the shell step that came before this program
    current,
};

struct Record
{
    RecordState state = RecordState::missing;
    std::string why; // for an unreadable one, what is wrong with it
    Entries entries;
    std::string bytes; // as read, so that an unchanged record is not written again
};

// The record at `path`. Anything but a whole record this program or the shell
// step before it wrote is unreadable, whatever its bytes: a record damaged in
// any place names nothing.
Record read_record(const std::string& path);

// The bytes of a record of `entries`: a header, eight fields to an entry,
// each ended by a NUL byte, and a last field that holds the SHA-1 of all
// that comes before it.
std::string record_bytes(const Entries& entries);

} // namespace play_tree
