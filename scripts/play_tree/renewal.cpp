// renewal.cpp -- the rules of renewal.h over scans of both trees and the record
#include "scripts/play_tree/renewal.h"

#include "scripts/play_tree/record.h"
#include "scripts/play_tree/sha1.h"
#include "scripts/play_tree/tree.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <glob.h>
#include <map>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace play_tree {

namespace {

bool exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// A pattern's literal part, so that glob takes a folder's name as written.
std::string glob_escaped(const std::string& text)
{
    std::string out;
    for (char c : text)
    {
        if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

// A copy keep_beside made ("name.old", "name.old-2"): the player's, never
// retired content.
bool kept_beside(const std::string& path)
{
    const size_t dot = path.rfind(".old");
    if (dot == std::string::npos)
        return false;
    const std::string rest = path.substr(dot + 4);
    return rest.empty() ||
           (rest.size() > 1 && rest[0] == '-' && rest.find_first_not_of("0123456789", 1) == std::string::npos);
}

// The build's copy is a program or a library: an execute bit, or the ELF magic.
bool is_program(const std::string& path, const Found& found)
{
    if (found.kind == Kind::link || (found.mode & 0111) != 0)
        return true;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    char magic[4] = {};
    const bool elf = read(fd, magic, sizeof magic) == 4 && std::memcmp(magic, "\177ELF", 4) == 0;
    close(fd);
    return elf;
}

Entry folder_entry()
{
    Entry e;
    e.kind = Kind::folder;
    return e;
}

// Lines naming the files a run could not renew, one each up to this many.
constexpr size_t kNamedUnrenewed = 10;

class Renewal
{
public:
    explicit Renewal(const Options& options)
        : o_(options), recordPath_(record_path(options.play)), scratch_(scratch_path(options.play))
    {
        for (const TextEdit& edit : options.texts)
            texts_[edit.path].push_back(edit);
    }

    // False when the play tree holds older copies of files than the build's.
    bool run();

private:
    struct Bring
    {
        std::string path;
        Kind kind;
        bool hadFile; // the play tree had something there
    };

    std::string in_build(const std::string& path) const { return o_.build + "/" + path; }
    std::string in_play(const std::string& path) const { return o_.play + "/" + path; }
    std::string shown_b(const std::string& p) const { return o_.buildName + "/" + p; }
    std::string shown_p(const std::string& p) const { return o_.playName + "/" + p; }
    void say(const std::string& line) const
    {
        if (o_.say)
            o_.say(line);
    }
    void step() const
    {
        if (o_.step)
            o_.step();
    }
    std::string content_of(const std::string& path) const
    {
        if (o_.reading)
            o_.reading(path);
        return file_content(path);
    }
    // The texts set in PATH, or none.
    const std::vector<TextEdit>* texts_of(const std::string& path) const
    {
        const auto it = texts_.find(path);
        return it == texts_.end() ? nullptr : &it->second;
    }
    // The content of FILE (a path of the disk) as the record names that of
    // PATH: with PATH's set texts emptied. Its bytes go to BYTES.
    std::string content_as(const std::string& path, const std::string& file, std::string* bytes = nullptr) const;
    // A write of FILE that the tests make fail; errno is then set.
    bool write_faulted(const std::string& file) const;
    void not_renewed(const std::string& path, const std::string& why);

    const Entry* recorded(const std::string& path) const;
    std::string build_content(const std::string& path, const Found& found) const;
    std::string play_content(const std::string& path);
    bool placeable(const std::string& path) const;
    bool written_back(const std::string& path) const;
    std::string shipped_content(const std::string& path);

    bool lay();
    void retire_old_content();
    void renew_folders();
    void renew_file(const std::string& path, const Found& found);
    void renew_unrecorded(const std::string& path, const Found& found, const std::string& built,
                          const std::string& held);
    void renew_gone();
    std::string keep_beside(const std::string& path, const std::string& held);
    void plan_bring(const std::string& path, const Found& found, const std::string& built, const std::string& held);
    void bring(const Bring& what);
    bool set_texts();
    bool write_record();
    std::string set_aside_record();
    void report_unrenewed() const;

    const Options& o_;
    const std::string recordPath_;
    const std::string scratch_;
    Record record_;
    bool trusted_ = false;
    Listing build_;
    Listing play_;
    std::map<std::string, std::string> playContents_;
    std::map<std::string, std::vector<TextEdit>> texts_;
    // The bytes of the play tree's files with set texts, as read.
    std::map<std::string, std::string> playBytes_;
    Entries out_;
    std::vector<Bring> brings_;
    // What could not be renewed: the play tree's path as shown, and why.
    std::vector<std::string> unrenewed_;
};

std::string Renewal::content_as(const std::string& path, const std::string& file, std::string* bytes) const
{
    const std::vector<TextEdit>* texts = texts_of(path);
    if (!texts)
        return content_of(file);
    if (o_.reading)
        o_.reading(file);
    const std::optional<std::string> read = file_bytes(file);
    if (!read)
        return "";
    if (bytes)
        *bytes = *read;
    return sha1_hex(texts_cleared(*read, *texts));
}

bool Renewal::write_faulted(const std::string& file) const
{
    if (!o_.testWriteFault || !o_.testWriteFault(file))
        return false;
    errno = ENOSPC;
    return true;
}

void Renewal::not_renewed(const std::string& path, const std::string& why)
{
    unrenewed_.push_back(shown_p(path) + " (" + why + ")");
}

// One line for each file the run could not renew, or for the first few and
// one for the rest.
void Renewal::report_unrenewed() const
{
    const size_t named = unrenewed_.size() <= kNamedUnrenewed ? unrenewed_.size() : kNamedUnrenewed - 2;
    for (size_t i = 0; i < named; ++i)
        say("could not renew " + unrenewed_[i]);
    if (named < unrenewed_.size())
        say("and " + std::to_string(unrenewed_.size() - named) + " more files of " + o_.playName +
            " could not be renewed");
}

const Entry* Renewal::recorded(const std::string& path) const
{
    if (!trusted_)
        return nullptr;
    const auto it = record_.entries.find(path);
    return it == record_.entries.end() ? nullptr : &it->second;
}

// The content of the build's file: as recorded while its signature is the
// one recorded, else read.
std::string Renewal::build_content(const std::string& path, const Found& found) const
{
    if (found.kind == Kind::link)
        return link_content(found.target);
    if (texts_of(path))
        return content_as(path, in_build(path));
    const Entry* e = recorded(path);
    if (e && e->buildSignature.matches(found.signature) && !e->buildContent.empty())
        return e->buildContent;
    return content_of(in_build(path));
}

// The same for the play tree's file (read once a run at most).
std::string Renewal::play_content(const std::string& path)
{
    const auto found = play_.find(path);
    if (found == play_.end() || found->second.kind == Kind::folder)
        return "";
    if (found->second.kind == Kind::link)
        return link_content(found->second.target);
    const auto known = playContents_.find(path);
    if (known != playContents_.end())
        return known->second;
    const Entry* e = recorded(path);
    std::string content;
    std::string bytes;
    if (texts_of(path))
    {
        content = content_as(path, in_play(path), &bytes);
        if (!content.empty())
            playBytes_[path] = std::move(bytes);
    }
    else if (e && e->playSignature.matches(found->second.signature) && !e->playContent.empty())
        content = e->playContent;
    else
        content = content_of(in_play(path));
    playContents_.emplace(path, content);
    return content;
}

// The folder that would hold PATH is a folder of the play tree (not a file
// or a link in the build's folder's place).
bool Renewal::placeable(const std::string& path) const
{
    const std::string folder = folder_of(path);
    if (folder.empty())
        return true;
    const auto it = play_.find(folder);
    return it != play_.end() && it->second.kind == Kind::folder;
}

// A file the programs write back: the registry, or one with a shipped copy
// in a "defaults" folder beside it.
bool Renewal::written_back(const std::string& path) const
{
    if (path == "registry")
        return true;
    const std::string folder = folder_of(path);
    return build_.count((folder.empty() ? "" : folder + "/") + "defaults/" + name_of(path)) != 0;
}

// The content of the play tree's shipped copy of PATH (in "defaults" beside
// it) as PATH's; "" when there is none.
std::string Renewal::shipped_content(const std::string& path)
{
    const std::string folder = folder_of(path);
    const std::string shipped = (folder.empty() ? "" : folder + "/") + "defaults/" + name_of(path);
    const auto there = play_.find(shipped);
    if (there == play_.end() || there->second.kind != Kind::file)
        return "";
    return texts_of(path) ? content_as(path, in_play(shipped)) : play_content(shipped);
}

bool Renewal::run()
{
    struct stat st;
    if (lstat(o_.play.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
    {
        say(o_.playName + " is not a folder; it is left as it is");
        return false;
    }
    record_ = read_record(recordPath_);
    trusted_ = record_.state == RecordState::current || record_.state == RecordState::older;
    const std::string setAside = record_.state == RecordState::unreadable ? set_aside_record() : "";
    play_ = scan_tree(o_.play);
    const bool fresh = play_.empty();
    if (record_.state == RecordState::unreadable && (!fresh || !setAside.empty()))
        say("cannot read " + o_.recordName + ", the record of what " + o_.playName + " got from the build (" +
            record_.why + setAside + "); its files that differ from the build's are taken as in a play tree " +
            "without one");
    if (fresh)
    {
        const bool laid = lay();
        if (laid && set_texts())
            write_record();
        report_unrenewed();
        return laid && unrenewed_.empty();
    }
    if (record_.state == RecordState::missing)
        say(o_.playName + " has no record of what it got from the build (" + o_.recordName +
            "); its files that differ from the build's are taken as in a play tree without one");
    if (!trusted_)
    {
        retire_old_content();
        play_ = scan_tree(o_.play);
    }
    build_ = scan_tree(o_.build);
    renew_folders();
    for (const auto& [path, found] : build_)
        if (found.kind != Kind::folder)
            renew_file(path, found);
    renew_gone();
    if (!brings_.empty())
    {
        // The record first, so that a run killed while it copies knows each
        // file it was replacing by its old and its new content.
        if (!write_record())
        {
            for (const Bring& what : brings_)
                not_renewed(what.path, "the record could not be written first");
            report_unrenewed();
            return false;
        }
        for (const Bring& what : brings_)
            bring(what);
    }
    set_texts();
    if (!brings_.empty() || record_bytes(out_) != record_.bytes)
        write_record();
    report_unrenewed();
    return unrenewed_.empty();
}

// A new play tree: the build's copied whole beside it, the record written,
// and the copy renamed into place. False when none could be laid.
bool Renewal::lay()
{
    build_ = scan_tree(o_.build);
    std::error_code ignored;
    std::filesystem::remove_all(scratch_, ignored);
    bool laid = mkdir(scratch_.c_str(), 0777) == 0;
    for (const auto& [path, found] : build_)
    {
        if (!laid)
            break;
        const std::string to = scratch_ + "/" + path;
        if (found.kind == Kind::folder)
        {
            laid = mkdir(to.c_str(), (found.mode & 07777) | 0700) == 0;
            out_[path] = folder_entry();
            continue;
        }
        const std::optional<Copied> copied = write_faulted(to) ? std::nullopt
                                                               : copy_entry(in_build(path), found.kind, to);
        if (!copied)
        {
            not_renewed(path, "it could not be copied from " + shown_b(path) + ": " + std::strerror(errno));
            continue;
        }
        const std::string content = texts_of(path) ? content_as(path, to) : copied->content;
        out_[path] = {found.kind, content, found.signature, content, copied->signature, content, ""};
    }
    if (laid)
        step();
    const std::string why = laid ? "" : std::string(": ") + std::strerror(errno);
    if (!laid || !write_record() || rename(scratch_.c_str(), o_.play.c_str()) != 0)
    {
        std::filesystem::remove_all(scratch_, ignored);
        say("could not copy " + o_.buildName + " to " + o_.playName + why);
        unrenewed_.clear();
        return false;
    }
    step();
    return true;
}

// In a play tree without a record: the files that earlier builds shipped
// under names no build uses now go, with the folders they leave empty;
// nothing the build still has is touched. No program writes these files, so
// nothing of the player's goes with them.
void Renewal::retire_old_content()
{
    const auto matches = [this](const std::string& pattern) {
        std::vector<std::string> rels;
        glob_t found{};
        if (glob((glob_escaped(o_.play) + "/" + pattern).c_str(), 0, nullptr, &found) == 0)
            for (size_t i = 0; i < found.gl_pathc; ++i)
                rels.push_back(std::string(found.gl_pathv[i]).substr(o_.play.size() + 1));
        globfree(&found);
        return rels;
    };
    for (const std::string& pattern : o_.retired)
    {
        for (const std::string& rel : matches(pattern))
        {
            struct stat st;
            if (lstat(in_play(rel).c_str(), &st) != 0 || !S_ISREG(st.st_mode) || exists(in_build(rel)) ||
                kept_beside(rel) || unlink(in_play(rel).c_str()) != 0)
                continue;
            step();
            say("removes " + shown_p(rel) + ", which an earlier build shipped and this one does not");
        }
        // The folders they leave empty, also those a killed run left so.
        const std::string folders = folder_of(pattern);
        for (const std::string& rel : folders.empty() ? std::vector<std::string>{} : matches(folders))
        {
            for (std::string folder = rel; !folder.empty(); folder = folder_of(folder))
            {
                if (exists(in_build(folder)) || rmdir(in_play(folder).c_str()) != 0)
                    break;
                step();
            }
        }
    }
}

// The build's folders, each made where the play tree has none.
void Renewal::renew_folders()
{
    for (const auto& [path, found] : build_)
    {
        if (found.kind != Kind::folder)
            continue;
        const auto there = play_.find(path);
        if (there == play_.end())
        {
            if (!placeable(path))
                continue;
            if (write_faulted(in_play(path)) || mkdir(in_play(path).c_str(), 0777) != 0)
            {
                not_renewed(path, std::string("the folder could not be made: ") + std::strerror(errno) +
                                      "; the build's files in it are not copied");
                continue;
            }
            step();
            play_[path] = found;
        }
        else if (there->second.kind != Kind::folder)
        {
            say(shown_p(path) + " is not a folder as in the build; the build's files in it are not copied");
            continue;
        }
        out_[path] = folder_entry();
    }
}

void Renewal::renew_file(const std::string& path, const Found& found)
{
    const Entry* e = recorded(path);
    const std::string built = build_content(path, found);
    if (built.empty())
    {
        // Gone or unreadable since the scan (a build running beside the run):
        // what the play tree has is not the build's, so the run is not whole.
        not_renewed(path, "its copy in the build could not be read; it keeps what it had");
        if (e)
            out_[path] = *e;
        return;
    }
    const auto there = play_.find(path);
    if (there == play_.end())
    {
        // New, or removed since (by a program or by hand): the build's copy.
        if (placeable(path))
            plan_bring(path, found, built, "");
        return;
    }
    if (there->second.kind == Kind::folder)
    {
        say(shown_p(path) + " is a folder where the build has a file; it is left as it is");
        return;
    }
    const std::string held = play_content(path);
    const Signature held_signature = held.empty() ? Signature{} : there->second.signature;
    if (held == built)
    {
        out_[path] = {found.kind, built, found.signature, built, held_signature, held, ""};
        return;
    }
    // A program, a library or a link is the build's, whatever the record
    // says of it: no program saves one, and an old one must not run.
    // As the build gave it (before a run that was replacing it, or after):
    // the build's new content replaces it. So it does where the texts a
    // caller sets are all that differs from the shipped copy (a record
    // written before they were told from a player's change).
    if (is_program(in_build(path), found) || (e && !held.empty() && (held == e->given || held == e->before)) ||
        (e && texts_of(path) && !held.empty() && held == shipped_content(path)))
    {
        plan_bring(path, found, built, held);
        return;
    }
    if (e || record_.state == RecordState::current)
    {
        // Saved by a program (or made by one, and the build now ships a file
        // of that name too): kept, and said once for each new copy the build
        // makes.
        if (held.empty())
            say("cannot read " + shown_p(path) + "; it is kept as it is");
        else if (!e || e->buildContent != built)
            say("keeps " + shown_p(path) + " as it was saved; the build's copy is " + shown_b(path));
        out_[path] = {found.kind, e ? e->given : "", found.signature, built, held_signature, held, ""};
        return;
    }
    renew_unrecorded(path, found, built, held);
}

// A file that differs from the build's where nothing tells a player's change
// from an older build's copy.
void Renewal::renew_unrecorded(const std::string& path, const Found& found, const std::string& built,
                               const std::string& held)
{
    const Signature held_signature = held.empty() ? Signature{} : play_.at(path).signature;
    if (written_back(path))
    {
        if (!held.empty() && held == shipped_content(path))
        {
            plan_bring(path, found, built, held);
            return;
        }
        say("keeps " + shown_p(path) + " as it was saved; the build's copy is " + shown_b(path));
        out_[path] = {found.kind, "", found.signature, built, held_signature, held, ""};
        return;
    }
    const std::string kept = held.empty() ? "" : keep_beside(path, held);
    if (kept.empty())
    {
        not_renewed(path, "no copy of it could be kept beside it; it is kept as it is, and the build's copy is " +
                              shown_b(path));
        out_[path] = {found.kind, "", found.signature, built, held_signature, held, ""};
        return;
    }
    say("keeps what " + shown_p(path) + " held as " + shown_p(kept) +
        " and takes the build's copy (nothing tells a player's change from an older build's copy)");
    plan_bring(path, found, built, held);
}

// What the play tree got from an earlier build and the build no longer has.
void Renewal::renew_gone()
{
    if (!trusted_)
        return;
    std::vector<std::string> goneFolders;
    for (const auto& [path, e] : record_.entries)
    {
        if (build_.count(path))
            continue;
        const auto there = play_.find(path);
        if (e.kind == Kind::folder)
        {
            if (there != play_.end() && there->second.kind == Kind::folder)
                goneFolders.push_back(path);
            continue;
        }
        // Gone already, or no longer a file: nothing to keep a record of.
        if (there == play_.end() || there->second.kind == Kind::folder)
            continue;
        const std::string held = play_content(path);
        if (!held.empty() && (held == e.given || held == e.before) && unlink(in_play(path).c_str()) == 0)
        {
            step();
            continue;
        }
        if (e.buildSignature.known)
            say("keeps " + shown_p(path) + " as it was saved, though the build no longer has it");
        out_[path] = {e.kind, e.given, {}, "", held.empty() ? Signature{} : there->second.signature, held, ""};
    }
    // Deepest first, once they are empty.
    std::sort(goneFolders.rbegin(), goneFolders.rend());
    for (const std::string& folder : goneFolders)
    {
        if (rmdir(in_play(folder).c_str()) == 0)
            step();
        else
            out_[folder] = folder_entry();
    }
}

// The play tree's file kept under a new name beside it: "name.old", else
// "name.old-2" and on; one that already holds the same content serves. The
// name, or "" when no copy could be kept.
std::string Renewal::keep_beside(const std::string& path, const std::string& held)
{
    for (int n = 1; n < 100; ++n)
    {
        const std::string name = path + ".old" + (n == 1 ? "" : "-" + std::to_string(n));
        if (exists(in_play(name)))
        {
            const auto there = play_.find(name);
            const std::string content = there != play_.end() && there->second.kind != Kind::folder && !texts_of(path)
                                            ? play_content(name)
                                            : content_as(path, in_play(name));
            if (content == held)
                return name;
            continue;
        }
        // A second name for the same file; a copy where the file system has
        // no such names.
        if (write_faulted(in_play(name)))
            return "";
        if (link(in_play(path).c_str(), in_play(name).c_str()) != 0)
        {
            const std::optional<Copied> copied = copy_entry(in_play(path), play_.at(path).kind, scratch_);
            if (!copied || content_as(path, scratch_) != held || rename(scratch_.c_str(), in_play(name).c_str()) != 0)
            {
                unlink(scratch_.c_str());
                return "";
            }
        }
        step();
        return name;
    }
    return "";
}

// The build's file is to replace the play tree's (see run); its entry says
// both contents until then.
void Renewal::plan_bring(const std::string& path, const Found& found, const std::string& built, const std::string& held)
{
    brings_.push_back({path, found.kind, play_.count(path) != 0});
    out_[path] = {found.kind, built, found.signature, built, {}, built, held};
}

void Renewal::bring(const Bring& what)
{
    Entry& e = out_.at(what.path);
    const std::optional<Copied> copied = write_faulted(in_play(what.path))
                                             ? std::nullopt
                                             : copy_entry(in_build(what.path), what.kind, scratch_);
    if (copied)
        step();
    // What the play tree gets is the copy as made (the build's file may have
    // changed since it was read).
    const std::string content = copied && texts_of(what.path) ? content_as(what.path, scratch_) : "";
    if (copied && rename(scratch_.c_str(), in_play(what.path).c_str()) == 0)
    {
        step();
        e.given = e.playContent = texts_of(what.path) ? content : copied->content;
        e.playSignature = copied->signature;
        e.before.clear();
        playBytes_.erase(what.path);
        return;
    }
    not_renewed(what.path, "it could not be copied from " + shown_b(what.path) + ": " + std::strerror(errno));
    unlink(scratch_.c_str());
    if (!what.hadFile)
    {
        out_.erase(what.path);
        return;
    }
    // The play tree keeps what it had, taken for the build's.
    e.given = e.playContent = e.before;
    e.playSignature = e.before.empty() ? Signature{} : play_.at(what.path).signature;
    e.before.clear();
}

// The texts a caller sets, in each of its files the play tree has: written
// whole where they differ. True when a file was written.
bool Renewal::set_texts()
{
    bool wrote = false;
    for (const auto& [path, texts] : texts_)
    {
        const auto there = out_.find(path);
        if (there == out_.end() || there->second.kind != Kind::file)
            continue;
        const auto known = playBytes_.find(path);
        std::optional<std::string> bytes = known != playBytes_.end() ? std::optional<std::string>(known->second)
                                                                     : file_bytes(in_play(path));
        struct stat st;
        if (!bytes || lstat(in_play(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        {
            not_renewed(path, "it cannot be read to set its texts");
            continue;
        }
        const std::string set = with_texts(*bytes, texts);
        if (set == *bytes)
            continue;
        if (write_faulted(in_play(path)) || !write_whole(in_play(path), scratch_, set, st.st_mode & 07777))
        {
            not_renewed(path, std::string("its texts could not be set: ") + std::strerror(errno));
            continue;
        }
        step();
        wrote = true;
        if (lstat(in_play(path).c_str(), &st) == 0)
            there->second.playSignature = signature_of(st);
    }
    return wrote;
}

bool Renewal::write_record()
{
    if (!write_faulted(recordPath_) && write_whole(recordPath_, recordPath_ + ".partial", record_bytes(out_)))
    {
        step();
        return true;
    }
    say("could not write " + o_.recordName + " (" + std::strerror(errno) + "); the next run looks at every file again");
    return false;
}

// Something else than a file in the record's place (a folder) is moved
// aside, so that the record can be written again; what is said of it.
std::string Renewal::set_aside_record()
{
    struct stat st;
    if (lstat(recordPath_.c_str(), &st) != 0 || S_ISREG(st.st_mode))
        return "";
    for (int n = 1; n < 100; ++n)
    {
        const std::string suffix = n == 1 ? ".damaged" : ".damaged-" + std::to_string(n);
        if (exists(recordPath_ + suffix))
            continue;
        if (rename(recordPath_.c_str(), (recordPath_ + suffix).c_str()) != 0)
            break;
        step();
        return "; it is moved to " + o_.recordName + suffix;
    }
    return "";
}

std::string beside(const std::string& play, const std::string& name)
{
    const std::string folder = folder_of(play);
    return (folder.empty() ? std::string(".") : folder) + "/" + name;
}

// What killed runs left beside the play trees of FOLDER.
void clear_leftovers(const std::string& folder)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    std::vector<std::string> left;
    while (const dirent* e = readdir(dir))
    {
        const std::string name = e->d_name;
        const bool partial = name.rfind(".manifest-", 0) == 0 && name.size() > 8 &&
                             name.compare(name.size() - 8, 8, ".partial") == 0;
        if (name.rfind(".incoming-", 0) == 0 || partial)
            left.push_back(folder + "/" + name);
    }
    closedir(dir);
    std::error_code ignored;
    for (const std::string& path : left)
        std::filesystem::remove_all(path, ignored);
}

} // namespace

std::string record_path(const std::string& play)
{
    return beside(play, ".manifest-" + name_of(play));
}

std::string lock_path(const std::string& play)
{
    return beside(play, ".lock");
}

std::string scratch_path(const std::string& play)
{
    return beside(play, ".incoming-" + std::to_string(getpid()));
}

Renewed renew_play_tree(const Options& options)
{
    const std::string folder = folder_of(options.play);
    std::error_code failed;
    if (!folder.empty())
        std::filesystem::create_directories(folder, failed);
    const int lock = failed ? -1 : open(lock_path(options.play).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lock < 0)
        return Renewed::notLocked;
    while (flock(lock, LOCK_EX) != 0)
    {
        if (errno != EINTR)
        {
            close(lock);
            return Renewed::notLocked;
        }
    }
    clear_leftovers(folder.empty() ? "." : folder);
    const bool whole = Renewal(options).run();
    close(lock);
    return whole ? Renewed::whole : Renewed::partly;
}

} // namespace play_tree
