// tree.h -- what a folder tree holds, read without following links, and the
// file operations the play tree is renewed with
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

namespace play_tree {

enum class Kind : char
{
    file = 'f',
    link = 'l',
    folder = 'd',
};

// A file as last seen: its inode, size and modification time. A file whose
// signature is the one recorded has the content recorded with it.
struct Signature
{
    bool known = false;
    uint64_t inode = 0;
    uint64_t size = 0;
    int64_t mtimeNs = 0;

    bool operator==(const Signature& other) const = default;
    // Both known and the same.
    bool matches(const Signature& other) const { return known && *this == other; }
};

// The signature of a file as stat(2) gave it.
Signature signature_of(const struct stat& st);

struct Found
{
    Kind kind = Kind::file;
    Signature signature;
    uint32_t mode = 0;
    std::string target; // a link's
};

// Every entry below a folder by its path inside ("a/b"), sorted, so that a
// folder comes before what it holds. Pipes, sockets and devices are left out:
// nothing a build ships.
using Listing = std::map<std::string, Found>;
Listing scan_tree(const std::string& root);

// A file's content as the record names it: the SHA-1 of a file, "->target"
// for a link; empty when it cannot be read.
std::string link_content(const std::string& target);
std::string file_content(const std::string& path);
// A file's bytes; nothing when it cannot be read.
std::optional<std::string> file_bytes(const std::string& path);

// A copy of the file or link `from` made as `to` (a new name, replaced if it
// is there): a file gets the mode and modification time of its source. What
// was copied, or nothing when the copy could not be made (`to` is then gone).
struct Copied
{
    std::string content;
    Signature signature;
};
std::optional<Copied> copy_entry(const std::string& from, Kind kind, const std::string& to);

// Writes `bytes` to `temp` (with `mode`) and renames it over `path`: `path`
// holds the old bytes or the new ones, never a part.
bool write_whole(const std::string& path, const std::string& temp, const std::string& bytes, mode_t mode = 0644);

// The folder part of a path inside a tree ("" at the top) and its last name.
std::string folder_of(const std::string& path);
std::string name_of(const std::string& path);

} // namespace play_tree
