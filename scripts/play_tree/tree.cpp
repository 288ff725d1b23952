// tree.cpp -- scanning a tree with openat/fstatat, copying and hashing files
#include "scripts/play_tree/tree.h"

#include "scripts/play_tree/sha1.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

namespace play_tree {

namespace {

// Returns a link's target without following it. The buffer starts at 256 bytes and doubles
// whenever readlinkat fills it exactly, because a full buffer may mean the target was cut short: a
// 300-byte target fills 256, then fits in 512. Returns nothing when the name is not a link or
// cannot be read.
std::optional<std::string> read_link_at(int folder, const char* name)
{
    std::vector<char> buffer(256);
    for (;;)
    {
        const ssize_t got = readlinkat(folder, name, buffer.data(), buffer.size());
        if (got < 0)
            return std::nullopt;
        if (size_t(got) < buffer.size())
            return std::string(buffer.data(), size_t(got));
        buffer.resize(buffer.size() * 2);
    }
}

// Adds what the open folder holds below `prefix`; takes the descriptor.
void scan_folder(int folder, const std::string& prefix, Listing& out)
{
    // fdopendir takes over the descriptor, so closedir at the end also closes `folder`. Only when
    // fdopendir fails is it closed here by hand.
    DIR* dir = fdopendir(folder);
    if (!dir)
    {
        close(folder);
        return;
    }
    while (const dirent* e = readdir(dir))
    {
        const std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat st;
        // AT_SYMLINK_NOFOLLOW describes a link itself rather than its target. An entry that cannot
        // be stat'ed, for example one removed after readdir, is skipped.
        if (fstatat(folder, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        // The path is relative to the root: "a" at the top, then "a/b" below it.
        const std::string path = prefix.empty() ? name : prefix + "/" + name;
        Found found;
        found.signature = signature_of(st);
        found.mode = st.st_mode;
        if (S_ISDIR(st.st_mode))
        {
            found.kind = Kind::folder;
            out.emplace(path, found);
            // O_NOFOLLOW keeps a link that replaced the folder since fstatat from being entered.
            // If the open fails, the folder stays listed but its contents are not. The recursive
            // call takes over `sub`.
            const int sub = openat(folder, e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub >= 0)
                scan_folder(sub, path, out);
        }
        else if (S_ISREG(st.st_mode))
        {
            found.kind = Kind::file;
            out.emplace(path, found);
        }
        else if (S_ISLNK(st.st_mode))
        {
            std::optional<std::string> target = read_link_at(folder, e->d_name);
            // A link whose target cannot be read is left out of the listing altogether.
            if (!target)
                continue;
            found.kind = Kind::link;
            found.target = std::move(*target);
            out.emplace(path, found);
        }
    }
    closedir(dir);
}

// Repeats write until every byte is out and retries on EINTR. A zero or failed write gives false,
// so a full disk ends the loop instead of spinning.
bool write_all(int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        const ssize_t put = write(fd, data, size);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        data += put;
        size -= size_t(put);
    }
    return true;
}

// Reads the open file to its end, each piece handed to `piece`; false when a
// read fails or `piece` says so.
template <typename Piece>
bool read_through(int fd, Piece&& piece)
{
    // A single 1 MiB buffer per thread is reused by every call. `piece` must not itself call
    // read_through on the same thread, or it would overwrite the data it was handed.
    static thread_local std::vector<char> buffer(1 << 20);
    for (;;)
    {
        const ssize_t got = read(fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        if (!piece(buffer.data(), size_t(got)))
            return false;
    }
}

} // namespace

Signature signature_of(const struct stat& st)
{
    // The modification time is folded into nanoseconds: 2 s and 5 ns give 2000000005.
    return {true, uint64_t(st.st_ino), uint64_t(st.st_size),
            int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

Listing scan_tree(const std::string& root)
{
    Listing out;
    // The root is opened without O_NOFOLLOW, so it may be a link. If it cannot be opened, the
    // listing is empty.
    const int folder = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0)
        scan_folder(folder, "", out);
    return out;
}

std::string link_content(const std::string& target)
{
    return "->" + target;
}

std::string file_content(const std::string& path)
{
    // With O_NOFOLLOW a link at `path` fails to open and gives "", rather than the hash of what it
    // points to. A read error also gives "".
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return "";
    Sha1 sha;
    const bool read = read_through(fd, [&](const char* data, size_t size) {
        sha.add(data, size);
        return true;
    });
    close(fd);
    return read ? sha.hex() : "";
}

std::optional<std::string> file_bytes(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return std::nullopt;
    std::string bytes;
    const bool read = read_through(fd, [&](const char* data, size_t size) {
        bytes.append(data, size);
        return true;
    });
    close(fd);
    if (!read)
        return std::nullopt;
    return bytes;
}

std::optional<Copied> copy_entry(const std::string& from, Kind kind, const std::string& to)
{
    // Removes any old `to` so that the symlink and the O_EXCL open below can create a new name.
    unlink(to.c_str());
    if (kind == Kind::link)
    {
        std::optional<std::string> target = read_link_at(AT_FDCWD, from.c_str());
        struct stat st;
        if (!target || symlink(target->c_str(), to.c_str()) != 0)
            return std::nullopt;
        // lstat gives the new link's own signature, for the record.
        if (lstat(to.c_str(), &st) != 0)
        {
            unlink(to.c_str());
            return std::nullopt;
        }
        return Copied{link_content(*target), signature_of(st)};
    }
    const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (in < 0)
        return std::nullopt;
    struct stat source;
    // Only regular files are copied. The mask 07777 keeps the permission bits and drops the type
    // bits.
    const int out = fstat(in, &source) == 0 && S_ISREG(source.st_mode)
                        ? open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, source.st_mode & 07777)
                        : -1;
    if (out < 0)
    {
        close(in);
        return std::nullopt;
    }
    Sha1 sha;
    bool copied = read_through(in, [&](const char* data, size_t size) {
        sha.add(data, size);
        return write_all(out, data, size);
    });
    // The mode as the source's, whatever the umask took from it.
    copied = copied && fchmod(out, source.st_mode & 07777) == 0;
    // The times are set only after all writes, since writing would move the modification time.
    const timespec times[2] = {source.st_atim, source.st_mtim};
    copied = copied && futimens(out, times) == 0;
    struct stat written;
    // The signature comes from the written file after futimens, so it carries the new inode and
    // the copied time.
    copied = copied && fstat(out, &written) == 0;
    // close always runs, and its failure counts too, since a write error can surface there.
    copied = close(out) == 0 && copied;
    close(in);
    if (!copied)
    {
        unlink(to.c_str());
        return std::nullopt;
    }
    return Copied{sha.hex(), signature_of(written)};
}

bool write_whole(const std::string& path, const std::string& temp, const std::string& bytes, mode_t mode)
{
    // Removes a stale temp so that the O_EXCL open can succeed.
    unlink(temp.c_str());
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0)
        return false;
    // fchmod sets the mode exactly, since the mode given to open is reduced by the umask.
    bool written = write_all(fd, bytes.data(), bytes.size()) && fchmod(fd, mode) == 0;
    written = close(fd) == 0 && written;
    // On any failure the temp is removed and `path` is left as it was.
    if (written && rename(temp.c_str(), path.c_str()) == 0)
        return true;
    unlink(temp.c_str());
    return false;
}

std::string folder_of(const std::string& path)
{
    // folder_of("a/b/c") is "a/b" and name_of gives "c". For "c" they give "" and "c".
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash);
}

std::string name_of(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace play_tree
