// record.cpp -- reading and writing the play tree's record
//
// The fields of an entry, each ended by a NUL byte: type (f file, l symbolic
// link, d folder); the content given; the build's file's signature
// ("inode:size:mtime", "-" for none) and content; the play tree's file's
// signature and content; the content before; the path inside the tree.
// A content is a SHA-1 in hex, "->target" for a link, or empty. The shell
// step that kept the record before this program wrote the same entries under
// the header "hh play manifest 1", with the time in seconds and a fraction
// and no check at the end.
#include "scripts/play_tree/record.h"

#include "scripts/play_tree/sha1.h"

#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace play_tree {

namespace {

const std::string_view kOlderHeader{"hh play manifest 1\0", 19};
const std::string_view kHeader{"hh play manifest 2\0", 19};
const std::string_view kCheckTag = "end ";
constexpr size_t kCheckField = 4 + 40 + 1;
constexpr size_t kFieldsPerEntry = 8;
// Far above any tree's record (a few hundred bytes a file); a larger file is
// not one.
constexpr off_t kLargestRecord = off_t(256) << 20;

bool is_hex40(std::string_view text)
{
    if (text.size() != 40)
        return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

bool parse_number(std::string_view text, uint64_t& value)
{
    if (text.empty())
        return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// "-" or "" for none; "inode:size:mtime", the time in nanoseconds or (the
// shell step's) in seconds with a fraction.
bool parse_signature(std::string_view text, Signature& out)
{
    out = {};
    if (text.empty() || text == "-")
        return true;
    const size_t first = text.find(':');
    const size_t second = first == std::string_view::npos ? first : text.find(':', first + 1);
    if (second == std::string_view::npos)
        return false;
    uint64_t inode, size, whole, fraction = 0;
    std::string_view time = text.substr(second + 1);
    const size_t dot = time.find('.');
    std::string_view digits = dot == std::string_view::npos ? std::string_view() : time.substr(dot + 1);
    if (!parse_number(text.substr(0, first), inode) ||
        !parse_number(text.substr(first + 1, second - first - 1), size) || !parse_number(time.substr(0, dot), whole))
        return false;
    if (dot != std::string_view::npos)
    {
        if (digits.empty() || !parse_number(digits, fraction))
            return false;
        // Nanoseconds: nine digits, more cut, fewer filled.
        for (size_t n = digits.size(); n < 9; ++n)
            fraction *= 10;
        for (size_t n = digits.size(); n > 9; --n)
            fraction /= 10;
        whole = whole * 1000000000 + fraction;
    }
    out = {true, inode, size, int64_t(whole)};
    return true;
}

std::string signature_text(const Signature& s)
{
    if (!s.known)
        return "-";
    return std::to_string(s.inode) + ":" + std::to_string(s.size) + ":" + std::to_string(s.mtimeNs);
}

// A content field ("-" the shell step's none).
bool parse_content(std::string_view text, std::string& out)
{
    if (text == "-")
        text = "";
    if (!(text.empty() || is_hex40(text) || (text.size() > 2 && text.substr(0, 2) == "->")))
        return false;
    out = text;
    return true;
}

// A path inside the tree: relative, no empty, "." or ".." part.
bool valid_path(std::string_view path)
{
    if (path.empty() || path.front() == '/' || path.back() == '/')
        return false;
    size_t start = 0;
    while (start <= path.size())
    {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        start = end + 1;
    }
    return true;
}

bool parse_entries(std::string_view body, Entries& out)
{
    std::vector<std::string_view> fields;
    while (!body.empty())
    {
        const size_t end = body.find('\0');
        if (end == std::string_view::npos)
            return false; // cut inside a field
        fields.push_back(body.substr(0, end));
        body.remove_prefix(end + 1);
    }
    if (fields.size() % kFieldsPerEntry != 0)
        return false;
    for (size_t i = 0; i < fields.size(); i += kFieldsPerEntry)
    {
        const std::string_view* f = &fields[i];
        Entry e;
        if (f[0].size() != 1 || (f[0][0] != 'f' && f[0][0] != 'l' && f[0][0] != 'd'))
            return false;
        e.kind = Kind(f[0][0]);
        if (!parse_content(f[1], e.given) || !parse_signature(f[2], e.buildSignature) ||
            !parse_content(f[3], e.buildContent) || !parse_signature(f[4], e.playSignature) ||
            !parse_content(f[5], e.playContent) || !parse_content(f[6], e.before) || !valid_path(f[7]))
            return false;
        if (!out.emplace(std::string(f[7]), std::move(e)).second)
            return false; // a path twice
    }
    return true;
}

Record unreadable(std::string why)
{
    Record r;
    r.state = RecordState::unreadable;
    r.why = std::move(why);
    return r;
}

} // namespace

Record read_record(const std::string& path)
{
    // (Not blocked by a pipe in its place.)
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT ? Record{} : unreadable("it cannot be opened");
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    {
        close(fd);
        return unreadable(S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a file");
    }
    if (st.st_size > kLargestRecord)
    {
        close(fd);
        return unreadable("it is larger than any record");
    }
    Record record;
    record.bytes.resize(size_t(st.st_size));
    size_t got = 0;
    while (got < record.bytes.size())
    {
        const ssize_t n = read(fd, record.bytes.data() + got, record.bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += size_t(n);
    }
    close(fd);
    if (got != record.bytes.size())
        return unreadable("it cannot be read");
    const std::string_view bytes = record.bytes;
    if (bytes.empty())
        return unreadable("it is empty");
    std::string_view body;
    if (bytes.substr(0, kHeader.size()) == kHeader)
    {
        // The check: the last field, over everything before it.
        if (bytes.size() < kHeader.size() + kCheckField || bytes.back() != '\0')
            return unreadable("it is cut short");
        const std::string_view check = bytes.substr(bytes.size() - kCheckField, kCheckField - 1);
        if (check.substr(0, kCheckTag.size()) != kCheckTag || bytes[bytes.size() - kCheckField - 1] != '\0')
            return unreadable("it is cut short");
        if (check.substr(kCheckTag.size()) != sha1_hex(bytes.substr(0, bytes.size() - kCheckField)))
            return unreadable("its bytes are not those written");
        body = bytes.substr(kHeader.size(), bytes.size() - kCheckField - kHeader.size());
        record.state = RecordState::current;
    }
    else if (bytes.substr(0, kOlderHeader.size()) == kOlderHeader)
    {
        body = bytes.substr(kOlderHeader.size());
        record.state = RecordState::older;
    }
    else
    {
        return unreadable("it is not a play tree's record");
    }
    if (!parse_entries(body, record.entries))
        return unreadable(record.state == RecordState::current ? "its entries are damaged"
                                                               : "it is damaged or cut short");
    return record;
}

std::string record_bytes(const Entries& entries)
{
    std::string out(kHeader);
    const auto field = [&out](std::string_view text) {
        out += text;
        out += '\0';
    };
    for (const auto& [path, e] : entries)
    {
        field(std::string(1, char(e.kind)));
        field(e.given);
        field(signature_text(e.buildSignature));
        field(e.buildContent);
        field(signature_text(e.playSignature));
        field(e.playContent);
        field(e.before);
        field(path);
    }
    const std::string check = sha1_hex(out);
    field(std::string(kCheckTag) + check);
    return out;
}

} // namespace play_tree
