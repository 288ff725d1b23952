// registry_store.cpp -- reading and writing the registry file (format in registry.cpp)
#include "os/kernel/registry_store.h"

#include "os/kernel/path.h"

#include <os/file.h>
#include <os/wstring.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string_view>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace os::registry {

namespace {

constexpr const char* kMagic = "HHREG 1";
constexpr size_t kMaxValueBytes = 16u << 20;

const char16_t* const kHives[] = {u"HKEY_CLASSES_ROOT", u"HKEY_CURRENT_USER", u"HKEY_LOCAL_MACHINE", u"HKEY_USERS"};

bool plain(char16_t c)
{
    return c >= 0x20 && c <= 0x7E && c != u'%' && c != u'"' && c != u'[' && c != u']';
}

std::string escape(const std::u16string& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char16_t c : text)
    {
        if (plain(c))
        {
            out += char(c);
            continue;
        }
        out += '%';
        for (int shift = 12; shift >= 0; shift -= 4)
            out += kHex[(c >> shift) & 15];
    }
    return out;
}

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool unescape(const std::string& text, std::u16string* out)
{
    out->clear();
    for (size_t i = 0; i < text.size(); i++)
    {
        if (text[i] != '%')
        {
            if (!plain(char16_t(static_cast<unsigned char>(text[i]))))
                return false;
            *out += char16_t(text[i]);
            continue;
        }
        if (i + 4 >= text.size())
            return false;
        unsigned value = 0;
        for (size_t k = 1; k <= 4; k++)
        {
            int digit = hex_digit(text[i + k]);
            if (digit < 0)
                return false;
            value = value << 4 | unsigned(digit);
        }
        *out += char16_t(value);
        i += 4;
    }
    return true;
}

// A decimal number of 32 bits (a value's type may be any of them).
bool parse_number(const std::string& text, size_t* value)
{
    if (text.empty() || text.size() > 10)
        return false;
    *value = 0;
    for (char c : text)
    {
        if (c < '0' || c > '9')
            return false;
        *value = *value * 10 + size_t(c - '0');
    }
    return *value <= 0xFFFFFFFFu;
}

bool known_hive(const std::u16string& path)
{
    std::u16string hive = fold(path.substr(0, path.find(u'\\')));
    for (const char16_t* name : kHives)
    {
        if (hive == fold(name))
            return true;
    }
    return false;
}

bool valid_key_path(const std::u16string& path)
{
    if (path.empty() || path.front() == u'\\' || path.back() == u'\\' || path.find(u"\\\\") != std::u16string::npos)
        return false;
    return known_hive(path);
}

// The head of a value line, "name"=type,length: (up to the hex bytes);
// answers where the bytes start, or npos when the line does not begin so.
size_t parse_value_head(const std::string& line, Value* value, size_t* length)
{
    if (line.empty() || line.front() != '"')
        return std::string::npos;
    size_t close = line.find('"', 1);
    if (close == std::string::npos || line.compare(close, 2, "\"=") != 0)
        return std::string::npos;
    size_t comma = line.find(',', close);
    size_t colon = line.find(':', close);
    size_t type = 0;
    if (comma == std::string::npos || colon == std::string::npos || colon < comma ||
        !unescape(line.substr(1, close - 1), &value->name) ||
        !parse_number(line.substr(close + 2, comma - close - 2), &type) ||
        !parse_number(line.substr(comma + 1, colon - comma - 1), length))
        return std::string::npos;
    value->type = DWORD(type);
    return colon + 1;
}

// "name"=type,length:hex
bool parse_value(const std::string& line, Value* value)
{
    size_t length = 0;
    const size_t bytes = parse_value_head(line, value, &length);
    if (bytes == std::string::npos || length > kMaxValueBytes || line.size() - bytes != 2 * length)
        return false;
    value->data.resize(length);
    for (size_t i = 0; i < length; i++)
    {
        int high = hex_digit(line[bytes + 2 * i]);
        int low = hex_digit(line[bytes + 2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        value->data[i] = char(high << 4 | low);
    }
    return true;
}

// The shape of value lines, "name"=type,length:hex, as states of a reader
// that takes a line one byte at a time; a set of states is a mask of bits.
// It tells what a line that cannot be read still shows of what it held.
enum ValueState : unsigned
{
    kOpen,    // before the opening quote
    kName,    // in the name
    kEscape1, // the four hex digits after a '%' in the name
    kEscape2,
    kEscape3,
    kEscape4,
    kClose,       // after the closing quote, before the '='
    kType,        // after the '=', before the type's first digit
    kTypeDigits,  // in the type
    kCount,       // after the ',', before the count's first digit
    kCountDigits, // in the count
    kBytes,       // after the ':', in the hex bytes: a value line may end here
    kValueStates
};

constexpr unsigned state_bit(unsigned state)
{
    return 1u << state;
}

constexpr unsigned kEveryState = state_bit(kValueStates) - 1;

// The states a set of states goes to on the byte c.
unsigned value_step(unsigned from, unsigned char c)
{
    const bool digit = c >= '0' && c <= '9';
    const bool hex = hex_digit(char(c)) >= 0;
    unsigned to = 0;
    if ((from & state_bit(kOpen)) && c == '"')
        to |= state_bit(kName);
    if (from & state_bit(kName))
        to |= c == '"' ? state_bit(kClose) : c == '%' ? state_bit(kEscape1) : plain(c) ? state_bit(kName) : 0;
    if (hex)
        to |= (from & (state_bit(kEscape1) | state_bit(kEscape2) | state_bit(kEscape3))) << 1 |
              ((from & state_bit(kEscape4)) ? state_bit(kName) : 0) | (from & state_bit(kBytes));
    if ((from & state_bit(kClose)) && c == '=')
        to |= state_bit(kType);
    if (digit && (from & (state_bit(kType) | state_bit(kTypeDigits))))
        to |= state_bit(kTypeDigits);
    if (c == ',' && (from & state_bit(kTypeDigits)))
        to |= state_bit(kCount);
    if (digit && (from & (state_bit(kCount) | state_bit(kCountDigits))))
        to |= state_bit(kCountDigits);
    if (c == ':' && (from & state_bit(kCountDigits)))
        to |= state_bit(kBytes);
    return to;
}

// The states one state goes to on a byte of a value line that was hit:
// whatever byte the state wanted.
unsigned value_hit(unsigned state)
{
    static const std::array<unsigned, kValueStates> kTo = [] {
        std::array<unsigned, kValueStates> to{};
        for (unsigned from = 0; from < kValueStates; from++)
            for (char wanted : {'"', '%', '=', ',', ':', '0', 'g'})
                to[from] |= value_step(state_bit(from), static_cast<unsigned char>(wanted));
        return to;
    }();
    return kTo[state];
}

// What a line that cannot be read still shows of what it held.
struct Remains
{
    bool key = false;  // it may have been a key line, or have held one
    bool cut = false;  // it begins a value line cut short: the rest may be the next line
    bool owes = false; // that value is counted with its rest, when the next line is one
    size_t values = 0; // the values it held, as far as it shows
};

// Where the reading of the file's body stands.
struct Reading
{
    Key* current = nullptr; // the key the values that follow belong to; null when it is not known
    bool cut = false;       // the line before began a value line that was cut short
    bool owed = false;      // and did not count its value
};

Remains remains_of(const std::string& line, const Reading& before)
{
    // Every value line holds one "= and nothing else writes it (a name
    // writes its quotes escaped, and the bytes are hex).
    size_t marks = 0;
    for (size_t at = line.find("\"="); at != std::string::npos; at = line.find("\"=", at + 2))
        marks++;
    const size_t values = std::max<size_t>(marks, 1);
    // Read as the start of a value line (clean, one state at most), as a
    // value line with one byte hit: written over, put in or taken out (hit),
    // as two value lines run together by a line end written over or taken
    // out (joined), and as the end of a value line (rest). A key line with
    // one byte hit reads as none of these: the '[' at its start and the ']'
    // at its end are both bytes no value line holds there, and one hit
    // accounts for one of them at most.
    unsigned clean = state_bit(kOpen);
    unsigned hit = 0;
    unsigned joined = 0;
    unsigned rest = before.cut ? kEveryState : 0;
    for (size_t i = 0; i < line.size() && (clean | hit | joined | rest); i++)
    {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        const unsigned wanted = clean ? value_hit(unsigned(std::countr_zero(clean))) : 0;
        hit = value_step(hit, c) | wanted | clean | value_step(wanted, c);
        joined = value_step(joined, c);
        if (clean & state_bit(kBytes))
            joined |= state_bit(kOpen) | value_step(state_bit(kOpen), c);
        clean = value_step(clean, c);
        rest = value_step(rest, c);
    }
    // The rest of the value line that the line before began, after a line
    // end that was hit; that line counted the value, unless it owes it.
    if (rest & state_bit(kBytes))
        return {false, false, false, before.owed ? 1u : 0u};
    // The start of a value line cut short, by a line end or a count that
    // was hit. An opening quote alone may as well be a blank line with a
    // byte hit, which held nothing: the value is counted with its rest.
    if (clean)
        return line == "\"" ? Remains{false, true, true, 0} : Remains{false, true, false, values};
    if (hit & state_bit(kBytes))
        return {false, false, false, 1};
    if (joined & state_bit(kBytes))
        return {false, false, false, 2};
    // A key line's bracket at either end: it was a key line, or ran into one.
    if (line.front() == '[' || line.back() == ']')
        return {true, false, false, marks};
    // A value line whose bytes were hit beyond one.
    Value value;
    size_t length = 0;
    if (parse_value_head(line, &value, &length) != std::string::npos)
        return {false, false, false, values};
    // Hex digits alone: bytes of a value whose line was cut before them. A
    // byte alone: a blank line with a byte hit.
    if (line.size() == 1 || line.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos)
        return {false, false, false, 0};
    // Nothing tells what the line held: it may have been a key line.
    return {true, false, false, values};
}

// One line of the body; false when it cannot be read. A line that cannot be
// read loses what it held and no more, as far as it shows: a value line
// with a byte hit (one written over, put in or taken out, a bracket too),
// cut by a line end, or run into the next value line leaves its key to the
// values after it, and so does a blank line with a byte hit. A line that may
// have been a key line (a key line with a byte hit, a bracket alone, or
// nothing left to tell) leaves the values after it, up to the next key line
// that reads, without a key: they are dropped (counted in keyless_values)
// and never put under the key before.
bool parse_line(Store& store, const std::string& line, Reading& reading)
{
    const Reading before = reading;
    reading.cut = false;
    reading.owed = false;
    if (line.empty())
        return true;
    if (line.front() == '[' && line.back() == ']' && line.size() > 2)
    {
        std::u16string path;
        if (unescape(line.substr(1, line.size() - 2), &path) && valid_key_path(path))
        {
            reading.current = &ensure_key(store, path);
            return true;
        }
    }
    else if (Value value; parse_value(line, &value))
    {
        if (!reading.current)
        {
            store.keyless_values++;
            return false;
        }
        set_value(*reading.current, std::move(value));
        return true;
    }
    const Remains remains = remains_of(line, before);
    store.unread_values += remains.values;
    reading.cut = remains.cut;
    reading.owed = remains.owes;
    if (remains.key)
        reading.current = nullptr;
    return false;
}

std::string host_file(const char* suffix = "")
{
    return path::device_root() + "/registry" + suffix;
}

void load_file(Store* store, bool* exists)
{
    std::ifstream in(host_file(), std::ios::binary);
    *exists = bool(in);
    std::stringstream bytes;
    if (in)
        bytes << in.rdbuf();
    *store = parse(bytes.str());
}

// An open, locked lock file, released when it goes.
class Lock
{
public:
    explicit Lock(int how)
    {
        fd_ = ::open(host_file(".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        while (fd_ >= 0 && flock(fd_, how) != 0)
        {
            if (errno != EINTR)
            {
                ::close(fd_);
                fd_ = -1;
            }
        }
    }
    ~Lock()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

} // namespace

Key& ensure_key(Store& store, const std::u16string& path)
{
    // A key that is there has every key above it there too: the missing
    // ones are made from the key upwards, up to the first that exists (a
    // long path is not looked up once per level every time it is met).
    const std::u16string folded = fold(path);
    auto [key, added] = store.keys.try_emplace(folded);
    if (key->second.path.empty())
        key->second.path = path;
    for (size_t cut = path.rfind(u'\\'); added && cut != std::u16string::npos && cut > 0;
         cut = path.rfind(u'\\', cut - 1))
    {
        auto [parent, made] = store.keys.try_emplace(folded.substr(0, cut));
        if (parent->second.path.empty())
            parent->second.path = path.substr(0, cut);
        added = made;
    }
    return key->second;
}

void set_value(Key& key, Value value)
{
    for (Value& old : key.values)
    {
        if (fold(old.name) == fold(value.name))
        {
            old.type = value.type; // the name keeps its first spelling
            old.data = std::move(value.data);
            return;
        }
    }
    key.values.push_back(std::move(value));
}

std::u16string fold(const std::u16string& text)
{
    std::u16string out = text;
    for (char16_t& c : out)
        c = wtolower16(c);
    return out;
}

std::string serialize(const Store& store)
{
    std::string out = std::string(kMagic) + "\n";
    static const char kHex[] = "0123456789abcdef";
    for (const auto& [folded, key] : store.keys)
    {
        out += "[" + escape(key.path) + "]\n";
        for (const Value& value : key.values)
        {
            out += "\"" + escape(value.name) + "\"=" + std::to_string(value.type) + "," +
                   std::to_string(value.data.size()) + ":";
            for (unsigned char byte : value.data)
            {
                out += kHex[byte >> 4];
                out += kHex[byte & 15];
            }
            out += "\n";
        }
    }
    return out;
}

Store parse(const std::string& bytes)
{
    Store store;
    std::istringstream in(bytes);
    std::string line;
    bool first = true;
    bool header = false;
    bool header_cut = false; // the header's start: a line end was hit in it
    Reading reading;
    while (std::getline(in, line))
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (first)
        {
            // A header that cannot be read is damage like any other line;
            // the keys after it are still read.
            first = false;
            header = line == kMagic;
            header_cut = !header && std::string_view(kMagic).starts_with(line);
            store.damaged = !header;
            continue;
        }
        // The rest of a header cut in two held nothing else.
        if (std::exchange(header_cut, false) && !line.empty() && std::string_view(kMagic).ends_with(line))
            continue;
        if (!parse_line(store, line, reading))
            store.damaged = true;
    }
    // Every file written has its header: one without it and without a key
    // that could be read is not a registry file (or was cut to nothing).
    store.unreadable = !header && store.keys.empty();
    return store;
}

namespace {

constexpr char16_t kRegistryFile[] = u"\\registry";

std::mutex g_notice_lock;
std::optional<Notice> g_notice;
std::atomic<bool> g_notice_waiting{false};
std::atomic<void (*)()> g_notice_hook{nullptr};

// After a registry call, its lock released: a notice it left may be shown.
void offer_notice()
{
    void (*hook)() = g_notice_hook.load();
    if (hook && g_notice_waiting.load())
        hook();
}

// At exit: a notice that no box has shown goes to stderr.
void say_notice_left()
{
    if (std::optional<Notice> left = take_notice())
        std::fprintf(stderr, "%s: %s\n", os::path::utf8(left->caption).c_str(), os::path::utf8(left->text).c_str());
}

void leave_notice(const std::u16string& text)
{
    static std::once_flag at_exit;
    std::call_once(at_exit, [] { std::atexit(say_notice_left); });
    std::lock_guard<std::mutex> hold(g_notice_lock);
    g_notice = Notice{u"Warning", text};
    g_notice_waiting = true;
}

// "a value that could not be read and 3 values whose key could not be read
// are lost": what reading the file lost, in the user's notice.
std::u16string lost_values(const Store& store)
{
    std::u16string said;
    size_t total = 0;
    for (const auto& [count, which] : {std::pair{store.unread_values, u"that could not be read"},
                                       std::pair{store.keyless_values, u"whose key could not be read"}})
    {
        if (count == 0)
            continue;
        if (!said.empty())
            said += u" and ";
        said += count == 1 ? std::u16string(u"a value ") : os::format(u"%d values ", int(count));
        said += which;
        total += count;
    }
    return said + (total == 1 ? u" is lost" : u" are lost");
}

// A damaged registry file loaded into `store` (under the exclusive lock) is
// moved aside as "registry.damaged" (never over an earlier one) and what
// could be read of it becomes the registry; the user is told. False when the
// file could not be moved: it is then left as it is and never written over.
bool set_aside(Store& store)
{
    static std::atomic<bool> told_stuck{false};
    const std::u16string what = store.unreadable ? u"it is not a registry file"
                                                 : u"some of its entries could not be read";
    std::u16string aside = os::set_aside_damaged_file(kRegistryFile);
    if (aside.empty())
    {
        if (!told_stuck.exchange(true))
            leave_notice(std::u16string(kRegistryFile) + u" is damaged (" + what +
                         u") and could not be set aside; what can be read of it is used, and settings changed now "
                         u"are not kept.");
        return false;
    }
    std::u16string kept = u"; the entries that could be read are kept.";
    if (store.unreadable)
        kept = u"; the registry starts empty.";
    else if (store.unread_values || store.keyless_values)
        kept = u"; the entries that could be read are kept, but " + lost_values(store) + u".";
    leave_notice(std::u16string(kRegistryFile) + u" was damaged (" + what + u") and has been set aside as " + aside +
                 kept);
    store.damaged = false;
    store.unreadable = false;
    store.unread_values = 0;
    store.keyless_values = 0;
    if (!store.keys.empty())
    {
        std::string text = serialize(store);
        write_file_atomic(host_file(), text.data(), text.size());
    }
    return true;
}

bool damaged_file(const Store& store, bool exists)
{
    return exists && (store.damaged || store.unreadable);
}

} // namespace

bool notice_waiting()
{
    return g_notice_waiting.load();
}

std::optional<Notice> take_notice()
{
    if (!g_notice_waiting.load())
        return std::nullopt;
    std::lock_guard<std::mutex> hold(g_notice_lock);
    std::optional<Notice> notice = std::move(g_notice);
    g_notice.reset();
    g_notice_waiting = false;
    return notice;
}

namespace {

bool read_file(const std::function<void(const Store&)>& look)
{
    Store store;
    bool exists = false;
    {
        Lock lock(LOCK_SH);
        if (!lock.held())
            return false;
        load_file(&store, &exists);
        if (!damaged_file(store, exists))
        {
            look(store);
            return true;
        }
    }
    // Damage is dealt with once, by whoever reads it first.
    Lock lock(LOCK_EX);
    if (!lock.held())
        return false;
    load_file(&store, &exists);
    if (damaged_file(store, exists))
        set_aside(store);
    look(store);
    return true;
}

LONG change_file(const std::function<LONG(Store&)>& apply)
{
    Lock lock(LOCK_EX);
    if (!lock.held())
        return ERROR_CANTWRITE;
    Store store;
    bool exists = false;
    load_file(&store, &exists);
    if (damaged_file(store, exists) && !set_aside(store))
        return ERROR_CANTWRITE;
    LONG result = apply(store);
    if (result != ERROR_SUCCESS)
        return result;
    std::string text = serialize(store);
    return write_file_atomic(host_file(), text.data(), text.size()) ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

} // namespace

bool read(const std::function<void(const Store&)>& look)
{
    bool result = read_file(look);
    offer_notice();
    return result;
}

LONG change(const std::function<LONG(Store&)>& apply)
{
    LONG result = change_file(apply);
    offer_notice();
    return result;
}

void set_notice_hook(void (*hook)())
{
    g_notice_hook = hook;
}

} // namespace os::registry
