// Conformance tests of the registry, and of the file that keeps it.
#include <os/registry.h>
#include <os/wstring.h>

#include "os/testing/kernel.h"
#include "os/testing/program_run.h"
#include "os/kernel/registry_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

HKEY create(HKEY parent, const WCHAR* sub, DWORD* disposition = nullptr)
{
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExW(parent, sub, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, disposition), ERROR_SUCCESS)
        << os::to_latin1(sub);
    return key;
}

LONG set_dword(HKEY key, const WCHAR* name, DWORD value)
{
    return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

DWORD get_dword(HKEY key, const WCHAR* name)
{
    DWORD value = 0;
    DWORD size = sizeof value;
    EXPECT_EQ(RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS)
        << os::to_latin1(name);
    return value;
}

TEST(Registry, CreateAndOpen)
{
    SetLastError(0xdeadbeef);
    DWORD disposition = 0;
    HKEY game = create(HKEY_LOCAL_MACHINE, u"Software\\Vendor\\Game", &disposition);
    EXPECT_EQ(disposition, DWORD(REG_CREATED_NEW_KEY));
    HKEY again = create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\vendor\\GAME", &disposition);
    EXPECT_EQ(disposition, DWORD(REG_OPENED_EXISTING_KEY)) << "names are case-insensitive";

    struct Case
    {
        HKEY parent;
        const WCHAR* sub;
        LONG result;
    };
    const Case cases[] = {
        {HKEY_LOCAL_MACHINE, u"Software\\Vendor", ERROR_SUCCESS}, // intermediates exist
        {HKEY_LOCAL_MACHINE, u"software\\VENDOR\\game", ERROR_SUCCESS},
        {HKEY_LOCAL_MACHINE, u"Software\\Vendor\\Other", ERROR_FILE_NOT_FOUND},
        {HKEY_CURRENT_USER, u"Software\\Vendor\\Game", ERROR_FILE_NOT_FOUND}, // hives are apart
        {HKEY_LOCAL_MACHINE, u"", ERROR_SUCCESS},
        {HKEY_LOCAL_MACHINE, nullptr, ERROR_SUCCESS},
        {game, nullptr, ERROR_SUCCESS},
        {game, u"Missing", ERROR_FILE_NOT_FOUND},
        {reinterpret_cast<HKEY>(uintptr_t(0x1230)), u"x", ERROR_INVALID_HANDLE},
        {nullptr, u"x", ERROR_INVALID_HANDLE},
    };
    for (const Case& c : cases)
    {
        HKEY key = reinterpret_cast<HKEY>(uintptr_t(1));
        EXPECT_EQ(RegOpenKeyExW(c.parent, c.sub, 0, KEY_READ, &key), c.result) << os::to_latin1(c.sub);
        if (c.result == ERROR_SUCCESS)
            EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
        else
            EXPECT_EQ(key, nullptr) << "a failed open clears the result";
    }
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software", 0, KEY_READ, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(GetLastError(), 0xdeadbeefu) << "registry calls leave the last error alone";
    EXPECT_EQ(RegCloseKey(game), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(again), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(game), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
    EXPECT_EQ(GetLastError(), 0xdeadbeefu);
}

TEST(Registry, SetAndQueryEveryType)
{
    HKEY key = create(HKEY_CURRENT_USER, u"Software\\Types");
    const DWORD dword = 0x12345678;
    const BYTE binary[] = {0, 1, 2, 0xFF};
    const WCHAR sz[] = u"Caf\u00E9";
    const WCHAR multi[] = u"one\0two\0";
    const WCHAR expand[] = u"%ROOT%\\x";
    struct Case
    {
        const WCHAR* name;
        DWORD type;
        const void* data;
        DWORD size;
    };
    const Case cases[] = {
        {u"Dword", REG_DWORD, &dword, sizeof dword},
        {u"Binary", REG_BINARY, binary, sizeof binary},
        {u"Text", REG_SZ, sz, sizeof sz},
        {u"Multi", REG_MULTI_SZ, multi, sizeof multi},
        {u"Expand", REG_EXPAND_SZ, expand, sizeof expand},
        {u"Empty", REG_BINARY, nullptr, 0},
        {u"", REG_SZ, u"default", 16}, // the key's default value
        {u"Odd %\"[]\n\u00E9 name", REG_DWORD, &dword, sizeof dword},
        {u"Own type", 0xFFFFFFFF, binary, sizeof binary}, // a type the system does not know is kept unchanged
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(RegSetValueExW(key, c.name, 0, c.type, static_cast<const BYTE*>(c.data), c.size), ERROR_SUCCESS)
            << os::to_latin1(c.name);
    }
    for (const Case& c : cases)
    {
        std::string what = os::to_latin1(c.name);
        DWORD type = 99;
        DWORD size = 0;
        EXPECT_EQ(RegQueryValueExW(key, c.name, nullptr, &type, nullptr, &size), ERROR_SUCCESS) << what;
        EXPECT_EQ(size, c.size) << "size query of " << what;
        EXPECT_EQ(type, c.type) << what;
        BYTE buf[64];
        std::memset(buf, 0xCC, sizeof buf);
        size = sizeof buf;
        EXPECT_EQ(RegQueryValueExW(key, c.name, nullptr, nullptr, buf, &size), ERROR_SUCCESS) << what;
        EXPECT_EQ(size, c.size) << what;
        EXPECT_TRUE(c.size == 0 || std::memcmp(buf, c.data, c.size) == 0) << "data of " << what;
        EXPECT_EQ(buf[c.size], 0xCC) << "nothing written past the value of " << what;
    }
    RegCloseKey(key);
}

TEST(Registry, QueryErrors)
{
    HKEY key = create(HKEY_CURRENT_USER, u"Software\\Query");
    ASSERT_EQ(RegSetValueExW(key, u"Name", 0, REG_SZ, reinterpret_cast<const BYTE*>(u"Pilot"), 12), ERROR_SUCCESS);
    BYTE buf[64];
    DWORD size = 4;
    DWORD type = 0;
    EXPECT_EQ(RegQueryValueExW(key, u"Name", nullptr, &type, buf, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 12u) << "ERROR_MORE_DATA tells the size needed";
    EXPECT_EQ(type, DWORD(REG_SZ));
    size = sizeof buf;
    EXPECT_EQ(RegQueryValueExW(key, u"NAME", nullptr, nullptr, buf, &size), ERROR_SUCCESS) << "value names ignore case";
    EXPECT_EQ(RegQueryValueExW(key, u"Nothing", nullptr, nullptr, buf, &size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegQueryValueExW(key, nullptr, nullptr, nullptr, buf, &size), ERROR_FILE_NOT_FOUND)
        << "no default value was set";
    EXPECT_EQ(RegQueryValueExW(key, u"Name", nullptr, nullptr, buf, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegQueryValueExW(key, u"Name", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS)
        << "asking only whether it exists";
    EXPECT_EQ(RegSetValueExW(key, u"Bad", 0, REG_BINARY, nullptr, 4), ERROR_INVALID_PARAMETER);

    // Setting again replaces type and data and keeps the first spelling of the name.
    EXPECT_EQ(set_dword(key, u"NAME", 7), ERROR_SUCCESS);
    EXPECT_EQ(get_dword(key, u"name"), 7u);
    WCHAR name[16];
    DWORD length = 16;
    EXPECT_EQ(RegEnumValueW(key, 0, name, &length, nullptr, &type, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(os::to_latin1(name), "Name");
    EXPECT_EQ(type, DWORD(REG_DWORD));
    RegCloseKey(key);
}

TEST(Registry, EnumerateKeys)
{
    HKEY root = create(HKEY_LOCAL_MACHINE, u"Software\\Enum");
    for (const WCHAR* sub : {u"Zulu", u"alpha", u"Mike", u"Alpha2\\Deep"})
        RegCloseKey(create(root, sub));
    std::vector<std::string> names;
    for (DWORD i = 0;; i++)
    {
        WCHAR name[32];
        DWORD length = 32;
        LONG result = RegEnumKeyExW(root, i, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (result == ERROR_NO_MORE_ITEMS)
            break;
        ASSERT_EQ(result, ERROR_SUCCESS);
        EXPECT_EQ(length, wcslen(name));
        names.push_back(os::to_latin1(name));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"alpha", "Alpha2", "Mike", "Zulu"}))
        << "direct subkeys only, in name order, as spelt at creation";

    WCHAR small[4];
    DWORD length = 4;
    EXPECT_EQ(RegEnumKeyExW(root, 3, small, &length, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA)
        << "\"Zulu\" needs 5 characters with its terminator";
    length = 5;
    WCHAR fits[5];
    EXPECT_EQ(RegEnumKeyExW(root, 3, fits, &length, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(length, 4u);
    EXPECT_EQ(RegEnumKeyExW(root, 0, nullptr, &length, nullptr, nullptr, nullptr, nullptr), ERROR_INVALID_PARAMETER);
    RegCloseKey(root);
}

TEST(Registry, EnumerateValues)
{
    HKEY key = create(HKEY_CURRENT_USER, u"Software\\Libraries");
    const WCHAR* folders[] = {u"\\Storage Card\\Music", u"\\My Documents", u"\\A very long folder name indeed"};
    const WCHAR* names[] = {u"Lib2", u"Lib1", u"Library with a long name"};
    for (int i = 0; i < 3; i++)
    {
        DWORD bytes = DWORD((wcslen(folders[i]) + 1) * sizeof(WCHAR));
        ASSERT_EQ(RegSetValueExW(key, names[i], 0, REG_SZ, reinterpret_cast<const BYTE*>(folders[i]), bytes),
                  ERROR_SUCCESS);
    }
    for (DWORD i = 0; i < 3; i++)
    {
        WCHAR name[64];
        DWORD length = 64;
        BYTE data[128];
        DWORD size = sizeof data;
        DWORD type = 0;
        ASSERT_EQ(RegEnumValueW(key, i, name, &length, nullptr, &type, data, &size), ERROR_SUCCESS);
        EXPECT_EQ(os::to_latin1(name), os::to_latin1(names[i])) << "values come in creation order";
        EXPECT_EQ(length, wcslen(names[i]));
        EXPECT_EQ(type, DWORD(REG_SZ));
        EXPECT_EQ(os::to_latin1(reinterpret_cast<WCHAR*>(data)), os::to_latin1(folders[i]));
    }
    WCHAR name[64];
    DWORD length = 64;
    EXPECT_EQ(RegEnumValueW(key, 3, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);

    struct Case
    {
        DWORD name_length;
        DWORD data_size;
        LONG result;
    };
    const Case cases[] = {
        {8, 128, ERROR_MORE_DATA}, // a name longer than the buffer ends an enumeration
        {64, 8, ERROR_MORE_DATA},  // so does data longer than the buffer
        {64, 128, ERROR_SUCCESS},
    };
    for (const Case& c : cases)
    {
        BYTE data[128];
        length = c.name_length;
        DWORD size = c.data_size;
        EXPECT_EQ(RegEnumValueW(key, 2, name, &length, nullptr, nullptr, data, &size), c.result)
            << "name buffer " << c.name_length << " data buffer " << c.data_size;
    }
    DWORD size = 0;
    length = 64;
    EXPECT_EQ(RegEnumValueW(key, 2, name, &length, nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, DWORD((wcslen(folders[2]) + 1) * sizeof(WCHAR))) << "size query through enumeration";
    RegCloseKey(key);
}

TEST(Registry, DeleteValuesAndKeys)
{
    HKEY parent = create(HKEY_LOCAL_MACHINE, u"Software\\Del");
    HKEY child = create(parent, u"Child");
    set_dword(child, u"v", 1);
    EXPECT_EQ(RegDeleteValueW(child, u"V"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueW(child, u"v"), ERROR_FILE_NOT_FOUND);

    struct Case
    {
        HKEY key;
        const WCHAR* sub;
        LONG result;
    };
    const Case cases[] = {
        {HKEY_LOCAL_MACHINE, u"Software\\Del", ERROR_ACCESS_DENIED}, // it has a subkey
        {parent, u"Missing", ERROR_FILE_NOT_FOUND},
        {parent, nullptr, ERROR_INVALID_PARAMETER},
        {HKEY_LOCAL_MACHINE, u"", ERROR_ACCESS_DENIED}, // a hive stays
        {parent, u"CHILD", ERROR_SUCCESS},
        {parent, u"Child", ERROR_FILE_NOT_FOUND},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RegDeleteKeyW(c.key, c.sub), c.result) << os::to_latin1(c.sub);

    // The handle to the deleted key is still a handle, but its key is gone.
    DWORD value = 0;
    DWORD size = sizeof value;
    EXPECT_EQ(set_dword(child, u"w", 2), ERROR_KEY_DELETED);
    EXPECT_EQ(RegQueryValueExW(child, u"w", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
              ERROR_KEY_DELETED);
    HKEY sub = nullptr;
    EXPECT_EQ(RegCreateKeyExW(child, u"x", 0, nullptr, 0, 0, nullptr, &sub, nullptr), ERROR_KEY_DELETED);
    EXPECT_EQ(RegCloseKey(child), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Software\\Del"), ERROR_SUCCESS);
    EXPECT_EQ(RegFlushKey(parent), ERROR_KEY_DELETED);
    RegCloseKey(parent);
}

TEST(Registry, PersistsInTheFile)
{
    HKEY key = create(HKEY_CURRENT_USER, u"Software\\Persist");
    set_dword(key, u"Score", 1234);
    EXPECT_EQ(RegFlushKey(key), ERROR_SUCCESS);
    RegCloseKey(key);

    // A fresh reading of the file (what another process or a restart sees).
    os::registry::Store store = os::registry::parse(os::testing::get("registry"));
    EXPECT_FALSE(store.damaged);
    auto it = store.keys.find(os::registry::fold(u"HKEY_CURRENT_USER\\Software\\Persist"));
    ASSERT_NE(it, store.keys.end());
    ASSERT_EQ(it->second.values.size(), 1u);
    EXPECT_EQ(os::to_latin1(it->second.values[0].name), "Score");

    // A file written by hand is read as it is.
    os::testing::put("registry", "HHREG 1\n"
                                "[HKEY_LOCAL_MACHINE\\Software\\Hand]\n"
                                "\"Level\"=4,4:07000000\r\n"
                                "\"%0041%00e9\"=1,4:41000000\n");
    HKEY hand = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"software\\hand", 0, KEY_READ, &hand), ERROR_SUCCESS);
    EXPECT_EQ(get_dword(hand, u"Level"), 7u);
    WCHAR data[4] = {};
    DWORD size = sizeof data;
    EXPECT_EQ(RegQueryValueExW(hand, u"a\u00C9", nullptr, nullptr, reinterpret_cast<BYTE*>(data), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(data[0], u'A');
    RegCloseKey(hand);
    EXPECT_FALSE(fs::exists(os::testing::host("registry.damaged")));
}

TEST(Registry, ProcessesKeepEachOthersChanges)
{
    HKEY key = create(HKEY_CURRENT_USER, u"Software\\Shared");
    RegCloseKey(key);
    const int kChildren = 4;
    const int kValues = 15;
    std::vector<pid_t> children;
    for (int c = 0; c < kChildren; c++)
    {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
        {
            HKEY own = nullptr;
            int failures = RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Shared", 0, KEY_WRITE, &own) != ERROR_SUCCESS;
            for (int v = 0; v < kValues; v++)
            {
                std::u16string name = os::format(u"p%d_v%d", c, v);
                failures += set_dword(own, name.c_str(), DWORD(c * 100 + v)) != ERROR_SUCCESS;
            }
            _exit(failures);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children)
    {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a child's change failed";
    }
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Shared", 0, KEY_READ, &key), ERROR_SUCCESS);
    for (int c = 0; c < kChildren; c++)
    {
        for (int v = 0; v < kValues; v++)
            EXPECT_EQ(get_dword(key, os::format(u"p%d_v%d", c, v).c_str()), DWORD(c * 100 + v));
    }
    RegCloseKey(key);
}

// A damaged registry is moved aside whole when it is first met, the user is
// left one notice (in device paths) for it, and what could be read of it
// goes on as the registry.
TEST(Registry, DamagedFileIsSetAsideOnceAndWhatCanBeReadGoesOn)
{
    const std::string good = "HHREG 1\n"
                             "[HKEY_CURRENT_USER\\Software\\T]\n"
                             "\"a\"=4,4:01000000\n"
                             "\"b\"=4,4:02000000\n";
    const struct
    {
        const char* what;
        std::string file;
        bool keeps; // a and b are still there
    } cases[] = {
        {"garbage", std::string("\x00\x01garbage\xff\nmore", 14), false},
        {"empty", "", false},
        {"cut in a value", good + "\"c\"=4,4:0300", true},
        {"a line of garbage", good + "\x01\x02\n", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        fs::remove(os::testing::host("registry"));
        fs::remove(os::testing::host("registry.damaged"));
        os::testing::put("registry.damaged-2", "an earlier one");
        os::testing::put("registry", c.file);
        HKEY key = nullptr;
        EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\T", 0, KEY_ALL_ACCESS, &key),
                  c.keeps ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
        if (key)
        {
            EXPECT_EQ(get_dword(key, u"a"), 1u);
            EXPECT_EQ(get_dword(key, u"b"), 2u);
            EXPECT_EQ(RegQueryValueExW(key, u"c", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND)
                << "the cut value is skipped, not read short";
            RegCloseKey(key);
        }
        key = create(HKEY_CURRENT_USER, u"Software\\After");
        EXPECT_EQ(set_dword(key, u"x", 5), ERROR_SUCCESS);
        EXPECT_EQ(get_dword(key, u"x"), 5u);
        RegCloseKey(key);

        EXPECT_EQ(os::testing::get("registry.damaged"), c.file) << "the damaged file is kept whole";
        EXPECT_EQ(os::testing::get("registry.damaged-2"), "an earlier one");
        std::optional<os::registry::Notice> notice = os::registry::take_notice();
        ASSERT_TRUE(notice.has_value()) << "the user is told";
        const std::string said = os::path::utf8(notice->text);
        EXPECT_EQ(said.find("\\registry was damaged ("), 0u) << said;
        EXPECT_NE(said.find("set aside as \\registry.damaged;"), std::string::npos) << said;
        EXPECT_EQ(said.find(os::path::device_root()), std::string::npos) << "a device path, not the host's: " << said;
        EXPECT_FALSE(os::registry::take_notice().has_value()) << "told once";
        os::registry::Store now = os::registry::parse(os::testing::get("registry"));
        EXPECT_FALSE(now.damaged || now.unreadable);
        EXPECT_EQ(now.keys.count(os::registry::fold(u"HKEY_CURRENT_USER\\Software\\T")), c.keeps ? 1u : 0u);
    }
}

namespace {

const char16_t kLibraries[] = u"HKEY_LOCAL_MACHINE\\SOFTWARE\\BrevikSoft\\VehicleLibrary";
const char16_t kTundrel[] = u"HKEY_LOCAL_MACHINE\\SOFTWARE\\BrevikSoft\\VehicleLibrary\\Vasko-Tundrel";
const char16_t kAlpha[] = u"HKEY_LOCAL_MACHINE\\SOFTWARE\\BrevikSoft\\Alpha";
const char16_t kZeta[] = u"HKEY_LOCAL_MACHINE\\SOFTWARE\\BrevikSoft\\Zeta";

os::registry::Value text_value(const char16_t* name, const std::u16string& text)
{
    std::string data(reinterpret_cast<const char*>(text.c_str()), (text.size() + 1) * sizeof(char16_t));
    return {name, REG_SZ, data};
}

// A car game's registry: the key before the libraries, the libraries' own
// key, the game's list of libraries and the key after them.
os::registry::Store car_registry()
{
    os::registry::Store store;
    os::registry::Key& alpha = os::registry::ensure_key(store, kAlpha);
    os::registry::set_value(alpha, text_value(u"Owner", u"Ann"));
    os::registry::set_value(alpha, {u"Level", REG_DWORD, std::string("\x07\x00\x00\x00", 4)});
    os::registry::set_value(os::registry::ensure_key(store, kLibraries), text_value(u"Default", u"built-in"));
    os::registry::Key& tundrel = os::registry::ensure_key(store, kTundrel);
    os::registry::set_value(tundrel, text_value(u"Rally Pack", u"\\Storage Card\\Rally Pack"));
    os::registry::set_value(tundrel, text_value(u"Classic Pack", u"\\Program Files\\Classic Pack"));
    os::registry::set_value(tundrel, text_value(u"Desert Pack", u"\\Program Files\\Desert Pack"));
    os::registry::Key& zeta = os::registry::ensure_key(store, kZeta);
    os::registry::set_value(zeta, text_value(u"Name", u"Zeta"));
    os::registry::set_value(zeta, {u"Count", REG_DWORD, std::string("\x03\x00\x00\x00", 4)});
    return store;
}

const os::registry::Value* value_of(const os::registry::Store& store, const std::u16string& key,
                                    const std::u16string& name)
{
    auto it = store.keys.find(os::registry::fold(key));
    if (it == store.keys.end())
        return nullptr;
    for (const os::registry::Value& value : it->second.values)
        if (value.name == name)
            return &value;
    return nullptr;
}

std::vector<std::string> value_names(const os::registry::Store& store, const std::u16string& key)
{
    std::vector<std::string> names;
    auto it = store.keys.find(os::registry::fold(key));
    if (it != store.keys.end())
        for (const os::registry::Value& value : it->second.values)
            names.push_back(os::to_latin1(value.name));
    return names;
}

} // namespace

// Bytes written over the registry file, put in or taken out. A line that
// cannot be read loses what it held and no more: a value line hit in one
// byte loses that value, and its key keeps the values after it; a blank line
// hit in one byte loses nothing. A key line that cannot be read
// takes its values with it (the notice counts them apart); they are never
// taken for values of the key before. So does damage that leaves nothing to
// tell what a line held, which may have been a key line.
TEST(Registry, ADamagedLineLosesWhatItHeldAndNoValueChangesKey)
{
    const os::registry::Store original = car_registry();
    const std::string text = os::registry::serialize(original);
    const std::string tundrel_line = "[" + os::to_latin1(kTundrel) + "]";
    const size_t key_at = text.find(tundrel_line + "\n\"Rally Pack\"=");
    const size_t rally_at = text.find("\"Rally Pack\"=");
    const size_t classic_at = text.find("\"Classic Pack\"=1,56:");
    const size_t desert_at = text.find("\"Desert Pack\"=");
    const size_t zeta_at = text.find("[" + os::to_latin1(kZeta) + "]");
    const size_t alpha_at = text.find("[" + os::to_latin1(kAlpha) + "]");
    ASSERT_TRUE(key_at != std::string::npos && classic_at != std::string::npos && alpha_at != std::string::npos);
    ASSERT_TRUE(rally_at < classic_at && classic_at < desert_at && desert_at < zeta_at);
    ASSERT_LT(key_at + 200, zeta_at) << "the random bytes stop short of the next key";
    const size_t classic_end = desert_at - 1; // its line end
    std::string random(200, '\0');
    std::mt19937 rng(2026);
    for (char& byte : random)
        byte = char(rng() & 0xFF);

    const std::vector<std::string> all_tundrel = {"Rally Pack", "Classic Pack", "Desert Pack"};
    const std::vector<std::string> but_classic = {"Rally Pack", "Desert Pack"};
    const std::string kept = "; the entries that could be read are kept.";
    const std::string one_value =
        "; the entries that could be read are kept, but a value that could not be read is lost.";
    const std::string keyless =
        "; the entries that could be read are kept, but 3 values whose key could not be read are "
        "lost.";
    const std::string wide = "; the entries that could be read are kept, but 2 values that could not be read and a "
                             "value whose key could not be read are lost.";
    enum Edit
    {
        kOver, // the bytes are written over the file's
        kIn,   // the bytes are put in before the byte at `at`
        kOut,  // the bytes, which the file holds at `at`, are taken out
    };
    const struct
    {
        const char* what;
        size_t at;                        // where the bytes go (at the end: added)
        std::string bytes;                // what is written there
        std::vector<std::string> tundrel; // the game's libraries left
        std::string said;                 // the notice, after the name the file was set aside as
        Edit edit = kOver;
    } cases[] = {
        // One byte of the middle library's line.
        {"its opening quote", classic_at, "Z", but_classic, one_value},
        {"a NUL in its name", classic_at + 3, std::string(1, '\0'), but_classic, one_value},
        {"a line end in its name", classic_at + 5, "\n", but_classic, one_value},
        {"its closing quote", classic_at + 13, "Z", but_classic, one_value},
        {"its '='", classic_at + 14, "\x01", but_classic, one_value},
        {"its type", classic_at + 15, "x", but_classic, one_value},
        {"its ','", classic_at + 16, ".", but_classic, one_value},
        {"its count, to another number", classic_at + 17, "7", but_classic, one_value},
        {"its count, to no number", classic_at + 18, "%", but_classic, one_value},
        {"its ':'", classic_at + 19, ";", but_classic, one_value},
        {"a hex digit", classic_at + 51, "g", but_classic, one_value},
        {"a line end in its hex", classic_at + 60, "\n", but_classic, one_value},
        // A bracket at one end of it, a byte put in or taken out: it is
        // still a value line, so its key keeps the values after it.
        {"']' over its last hex digit", classic_end - 1, "]", but_classic, one_value},
        {"'[' over its opening quote", classic_at, "[", but_classic, one_value},
        {"an 'x' put in before its opening quote", classic_at, "x", but_classic, one_value, kIn},
        {"a NUL put in before its opening quote", classic_at, std::string(1, '\0'), but_classic, one_value, kIn},
        {"an 'x' put in before its '='", classic_at + 14, "x", but_classic, one_value, kIn},
        {"a NUL put in before its '='", classic_at + 14, std::string(1, '\0'), but_classic, one_value, kIn},
        {"its '=' taken out", classic_at + 14, "=", but_classic, one_value, kOut},
        {"its type's digit taken out", classic_at + 15, "1", but_classic, one_value, kOut},
        {"its line end, joining it to the next value's",
         classic_end,
         "0",
         {"Rally Pack"},
         "; the entries that could be read are kept, but 2 values that could not be read are lost."},
        // One byte of the game's key line.
        {"the key line's '['", key_at, "Z", {}, keyless},
        {"a NUL in the key line", key_at + 30, std::string(1, '\0'), {}, keyless},
        {"a line end in the key line", key_at + 40, "\n", {}, keyless},
        {"the key line's ']'", key_at + tundrel_line.size() - 1, "Z", {}, keyless},
        {"a '\"' over a byte of the key line", key_at + 30, "\"", {}, keyless},
        {"a '\"' over the key line's '['", key_at, "\"", {}, keyless},
        {"a '\"' over the key line's ']'", key_at + tundrel_line.size() - 1, "\"", {}, keyless},
        {"a '\"' put in the key line", key_at + 30, "\"", {}, keyless, kIn},
        {"an 'x' put in the key line's hive", key_at + 5, "x", {}, keyless, kIn},
        {"the key line's '[' taken out", key_at, "[", {}, keyless, kOut},
        {"the key line's ']' taken out", key_at + tundrel_line.size() - 1, "]", {}, keyless, kOut},
        {"the key line's line end, joining it to its first value",
         key_at + tundrel_line.size(),
         " ",
         {},
         "; the entries that could be read are kept, but a value that could not be read and 2 values whose key "
         "could not be read are lost."},
        // A blank line among the game's libraries with one byte hit held
        // nothing and loses nothing, unless the byte is a key line's bracket.
        {"a blank line among its values, made 'x'", classic_at, "x\n", all_tundrel, kept, kIn},
        {"a blank line among its values, made '['",
         classic_at,
         "[\n",
         {"Rally Pack"},
         "; the entries that could be read are kept, but 2 values whose key could not be read are lost.",
         kIn},
        // Wider damage. 200 random bytes from the key line on, or from its
        // first value on, leave the same first line (the bytes hold a line
        // end at 159): nothing in it tells a key line from a value line, so
        // the values after it are dropped rather than put under another key.
        {"200 random bytes from the key line on", key_at, random, {}, wide},
        {"200 random bytes from its first value on", rally_at, random, {}, wide},
        {"letters over a value's bytes only",
         rally_at + 24,
         std::string(40, 'Z'),
         {"Classic Pack", "Desert Pack"},
         one_value},
        // The header and the keys above the game's (which the keys below
        // them bring back), up to the line break before the first with values.
        {"random bytes over the header", 0, random.substr(0, alpha_at - 1), all_tundrel, kept},
        {"a key line cut at the end of the file", text.size(), "[HKEY_LOCAL_MACHINE\\SOFTWARE\\BrevikSoft\\Zulu\\Ne",
         all_tundrel, kept},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string file = text;
        if (c.edit == kIn)
            file.insert(c.at, c.bytes);
        else if (c.edit == kOut)
        {
            ASSERT_EQ(file.substr(c.at, c.bytes.size()), c.bytes);
            file.erase(c.at, c.bytes.size());
        }
        else
            file.replace(c.at, c.bytes.size(), c.bytes);
        fs::remove(os::testing::host("registry.damaged"));
        os::testing::put("registry", file);
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\BrevikSoft\\Zeta", 0, KEY_READ, &key), ERROR_SUCCESS);
        RegCloseKey(key);
        std::optional<os::registry::Notice> notice = os::registry::take_notice();
        ASSERT_TRUE(notice.has_value()) << "the user is told";
        const std::string said = os::path::utf8(notice->text);
        EXPECT_EQ(said, "\\registry was damaged (some of its entries could not be read) and has been set aside as "
                        "\\registry.damaged" +
                            c.said);
        EXPECT_FALSE(os::registry::take_notice().has_value()) << "told once";
        EXPECT_EQ(os::testing::get("registry.damaged"), file) << "the damaged file is kept whole";

        const os::registry::Store now = os::registry::parse(os::testing::get("registry"));
        EXPECT_FALSE(now.damaged || now.unreadable);
        // Every value that is left is one of its own key's, as it was.
        for (const auto& [folded, kept_key] : now.keys)
            for (const os::registry::Value& value : kept_key.values)
            {
                const os::registry::Value* was = value_of(original, kept_key.path, value.name);
                EXPECT_TRUE(was && was->type == value.type && was->data == value.data)
                    << os::to_latin1(value.name) << " under " << os::to_latin1(kept_key.path);
            }
        EXPECT_EQ(value_names(now, kTundrel), c.tundrel);
        EXPECT_EQ(value_names(now, kLibraries), std::vector<std::string>{"Default"});
        EXPECT_EQ(value_names(now, kZeta), (std::vector<std::string>{"Name", "Count"}));
        EXPECT_EQ(value_names(now, kAlpha), (std::vector<std::string>{"Owner", "Level"}));
    }
}

std::string saved_registry(const std::string& name)
{
    std::ifstream in(os::testing::source_root() + "/os/kernel/tests/saved/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string text_bytes(const std::u16string& text)
{
    return text_value(u"", text).data;
}

// Registry files as the last build left them: the device tree's after the
// city game ran (its progress, the car game's libraries), the desktop tree's
// after the installer ran, and names and data that need escapes. Each reads
// whole, every value as it was written, and writes back byte for byte.
TEST(RegistryFile, FilesSavedByTheLastBuildReadTheSame)
{
    std::string every_byte;
    for (int i = 0; i < 256; i++)
        every_byte += char(i);
    const char16_t odd[] = u"Software\\[Odd] 100%\\Name \u00E9\u4E2D \"q\"";
    const struct
    {
        const char* file;
        HKEY hive;
        const char16_t* key;
        std::u16string name;
        DWORD type;
        std::string data;
    } values[] = {
        {"games.registry", HKEY_CURRENT_USER, u"Software\\Lumetra\\Ravenor", u"stage", REG_DWORD,
         std::string("\x01\x00\x00\x00", 4)},
        {"games.registry", HKEY_LOCAL_MACHINE, u"SOFTWARE\\BrevikSoft\\VehicleLibrary\\Vasko-Tundrel", u"Rally Pack",
         REG_SZ, text_bytes(u"\\Storage Card\\Rally Pack")},
        {"games.registry", HKEY_LOCAL_MACHINE, u"SOFTWARE\\BrevikSoft\\VehicleLibrary\\Vasko-Tundrel", u"Classic Pack",
         REG_SZ, text_bytes(u"\\Program Files\\Classic Pack")},
        {"installer.registry", HKEY_LOCAL_MACHINE,
         u"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\CEAPPMGR.EXE", u"", REG_SZ,
         text_bytes(u"\\Program Files\\Microsoft ActiveSync\\CEAPPMGR.EXE")},
        {"installer.registry", HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Game",
         u"DisplayName", REG_SZ, text_bytes(u"Game")},
        {"installer.registry", HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Game",
         u"UninstallString", REG_SZ,
         text_bytes(u"\"\\Program Files\\Microsoft ActiveSync\\Game\\Uninstall.exe\" Game")},
        {"escapes.registry", HKEY_CURRENT_USER, odd, u"", REG_SZ, text_bytes(u"default")},
        {"escapes.registry", HKEY_CURRENT_USER, odd, u"a", REG_BINARY, std::string("\x00\xff", 2)},
        {"escapes.registry", HKEY_CURRENT_USER, odd, u"empty", REG_BINARY, ""},
        {"escapes.registry", HKEY_CURRENT_USER, odd, u"every byte", REG_BINARY, every_byte},
        {"escapes.registry", HKEY_CURRENT_USER, odd, u"type 4294967295", 0xFFFFFFFFu, "\xff\xff\xff\xff"},
        {"escapes.registry", HKEY_CURRENT_USER, odd, u"tab\tand line\nend [x] %", REG_SZ, text_bytes(u"x")},
        {"escapes.registry", HKEY_USERS, u"Default", u"One", REG_DWORD, std::string("\x01\x00\x00\x00", 4)},
    };
    for (const char* file : {"games.registry", "installer.registry", "escapes.registry"})
    {
        const std::string text = saved_registry(file);
        const os::registry::Store store = os::registry::parse(text);
        EXPECT_FALSE(store.damaged || store.unreadable) << file;
        EXPECT_EQ(os::registry::serialize(store), text) << file;
    }
    // What an earlier test of this process may have left.
    os::registry::take_notice();
    fs::remove(os::testing::host("registry.damaged"));
    for (const auto& v : values)
    {
        SCOPED_TRACE(std::string(v.file) + ": " + os::to_latin1(v.name));
        const std::string text = saved_registry(v.file);
        os::testing::put("registry", text);
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyExW(v.hive, v.key, 0, KEY_READ, &key), ERROR_SUCCESS) << os::to_latin1(v.key);
        DWORD type = 0;
        std::string data(1024, '?');
        DWORD size = DWORD(data.size());
        EXPECT_EQ(RegQueryValueExW(key, v.name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size),
                  ERROR_SUCCESS);
        data.resize(size);
        EXPECT_EQ(type, v.type);
        EXPECT_EQ(data, v.data);
        RegCloseKey(key);
        EXPECT_EQ(os::testing::get("registry"), text) << "read, not written";
        EXPECT_FALSE(os::registry::notice_waiting());
    }
    EXPECT_FALSE(fs::exists(os::testing::host("registry.damaged")));
}

// A registry file's lines in the order it has them: a key line with its
// key, a value line with its key and value, the header and blank lines with
// neither.
struct FileLine
{
    size_t at;
    size_t size;
    const os::registry::Key* key;
    const os::registry::Value* value;
};

// The lines of `text` (every one ended by a line end), which reads whole as
// `whole`.
std::vector<FileLine> file_lines(const std::string& text, const os::registry::Store& whole)
{
    std::vector<std::pair<const os::registry::Key*, const os::registry::Value*>> entries;
    for (const auto& [folded, key] : whole.keys)
    {
        entries.push_back({&key, nullptr});
        for (const os::registry::Value& value : key.values)
            entries.push_back({&key, &value});
    }
    std::vector<FileLine> lines;
    size_t next = 0;
    for (size_t at = 0; at < text.size();)
    {
        const size_t end = text.find('\n', at);
        FileLine line{at, end - at, nullptr, nullptr};
        if (at > 0 && end > at && next < entries.size())
            std::tie(line.key, line.value) = entries[next++];
        lines.push_back(line);
        at = end + 1;
    }
    EXPECT_EQ(next, entries.size()) << "every key and value has its line";
    return lines;
}

// How a file with damaged lines read (`now`), against how it must: the
// values of the `lost` lines gone (a value line's value, every value of a key
// line's key), `unread` of them counted as values that could not be read and
// the others as values whose key could not be read, and every other value
// under its own key as it was.
struct Outcome
{
    bool right = false; // exactly so
    bool more = false;  // values of other lines are gone too
    std::string said;   // what it read, when it is not right
};

Outcome read_damaged(const os::registry::Store& now, const os::registry::Store& whole,
                     const std::vector<FileLine>& lines, const std::vector<size_t>& lost, size_t unread)
{
    auto gone = [&](const os::registry::Key& key, const os::registry::Value& value) {
        for (size_t i : lost)
            if (lines[i].key == &key && (!lines[i].value || lines[i].value == &value))
                return true;
        return false;
    };
    size_t values = 0;
    size_t lost_values = 0;
    for (const FileLine& line : lines)
        if (line.value)
        {
            values++;
            lost_values += gone(*line.key, *line.value);
        }
    size_t kept = 0;
    bool in_place = true;
    for (const auto& [folded, key] : now.keys)
    {
        auto was = whole.keys.find(folded);
        for (const os::registry::Value& value : key.values)
        {
            kept++;
            const os::registry::Value* old = nullptr;
            if (was != whole.keys.end())
                for (const os::registry::Value& v : was->second.values)
                    if (v.name == value.name)
                        old = &v;
            in_place = in_place && old && !gone(was->second, *old) && old->type == value.type &&
                       old->data == value.data;
        }
    }
    Outcome reading;
    reading.more = kept < values - lost_values;
    reading.right = now.damaged && !now.unreadable && in_place && kept == values - lost_values &&
                    now.unread_values == unread && now.keyless_values == lost_values - unread;
    if (!reading.right)
        reading.said = std::to_string(kept) + " values kept of " + std::to_string(values) + " (" +
                       std::to_string(values - lost_values) + " due), " + std::to_string(now.unread_values) +
                       " unread (" + std::to_string(unread) + " due) and " + std::to_string(now.keyless_values) +
                       " keyless (" + std::to_string(lost_values - unread) + " due)" +
                       (in_place ? "" : ", a value not as it was or not where it was");
    return reading;
}

// One byte hit anywhere in the files the last build saved: a NUL or a line
// end over any byte of a line, or a NUL over its line end, which runs it into
// the next line. Exactly what the hit lines held is lost (a value line its
// value, a key line all its key's values, the header nothing), counted apart
// as values that could not be read and values whose key could not be read;
// every other value stays under its own key.
TEST(RegistryFile, OneHitByteLosesWhatItsLinesHeld)
{
    for (const char* name : {"games.registry", "installer.registry", "escapes.registry"})
    {
        SCOPED_TRACE(name);
        const std::string text = saved_registry(name);
        const os::registry::Store whole = os::registry::parse(text);
        ASSERT_EQ(os::registry::serialize(whole), text);
        const std::vector<FileLine> lines = file_lines(text, whole);

        // The file with `byte` at `where`, which hits lines first to last.
        auto check = [&](size_t where, char byte, size_t first, size_t last) {
            std::string file = text;
            file[where] = byte;
            std::vector<size_t> hit;
            size_t unread = 0;
            for (size_t i = first; i <= last; i++)
            {
                hit.push_back(i);
                unread += lines[i].value != nullptr;
            }
            const Outcome reading = read_damaged(os::registry::parse(file), whole, lines, hit, unread);
            EXPECT_TRUE(reading.right) << "byte " << int(byte) << " at " << where << " in line " << first + 1 << ": "
                                       << text.substr(lines[first].at,
                                                      lines[last].at + lines[last].size - lines[first].at)
                                       << "\n(" << reading.said << ")";
            return reading.right;
        };
        for (size_t i = 0; i < lines.size(); i++)
        {
            const FileLine& line = lines[i];
            for (size_t p = 0; p < line.size; p++)
                for (char byte : {'\0', '\n'})
                    if (!check(line.at + p, byte, i, i))
                        break;
            check(line.at + line.size, '\0', i, std::min(i + 1, lines.size() - 1));
        }
    }
}

// Every edit of one byte (a byte written over another, put in or taken out)
// anywhere in the lines of `text` after its header, which reads whole. A
// value line loses its value alone, counted as a value that could not be
// read, and its key keeps the values after it; a key line loses its key's
// values, counted as values whose key could not be read and never put under
// the key before; a blank line loses nothing, unless the byte is a key
// line's bracket: the key's values after it are then dropped with it. An edit
// of a line end hits the line after it too. An edit that leaves lines that
// read (another name or another key) moves no value to another key.
void expect_every_edit_loses_what_its_line_held(const std::string& text)
{
    const os::registry::Store whole = os::registry::parse(text);
    ASSERT_FALSE(whole.damaged);
    const std::vector<FileLine> lines = file_lines(text, whole);

    const char kBytes[] = {'\0', 'x', '0', '"', '[', ']', '=', ',', ':', '%', '\\', ' ', '\r', '\n', '\xff'};
    size_t tried = 0;
    size_t wrong = 0;
    size_t more = 0;
    for (size_t i = 1; i < lines.size(); i++)
    {
        const FileLine& line = lines[i];
        const bool blank = line.size == 0;
        for (size_t p = 0; p <= line.size; p++)
        {
            // The edits at p: a byte over the line's byte (or its line end),
            // a byte put in before it, the byte taken out.
            struct Edit
            {
                std::string what;
                std::string file;
                bool joins; // the line end is written over or taken out: the next line is hit too
            };
            const bool end = p == line.size && i + 1 < lines.size();
            std::vector<Edit> edits;
            for (char byte : kBytes)
            {
                const unsigned char code = static_cast<unsigned char>(byte);
                const std::string shown = code > 0x20 && code < 0x7F ? std::string(1, byte)
                                                                     : "character " + std::to_string(code);
                if (text[line.at + p] != byte)
                    edits.push_back({shown + " over byte " + std::to_string(p),
                                     text.substr(0, line.at + p) + byte + text.substr(line.at + p + 1), end});
                edits.push_back({shown + " put in at " + std::to_string(p),
                                 text.substr(0, line.at + p) + byte + text.substr(line.at + p), false});
            }
            edits.push_back({"byte " + std::to_string(p) + " taken out",
                             text.substr(0, line.at + p) + text.substr(line.at + p + 1), end});
            for (const auto& [what, file, joins] : edits)
            {
                tried++;
                std::vector<size_t> hit = {i};
                if (joins)
                    hit.push_back(i + 1);
                size_t unread = 0;
                for (size_t j : hit)
                    unread += lines[j].value != nullptr;
                if (blank && (file[line.at] == '[' || file[line.at] == ']') && file[line.at + 1] == '\n')
                {
                    // A bracket alone: the key's values after it go.
                    hit.clear();
                    for (size_t j = i + 1; j < lines.size() && lines[j].value; j++)
                        hit.push_back(j);
                    unread = 0;
                }
                const os::registry::Store now = os::registry::parse(file);
                Outcome reading;
                if (now.damaged)
                    reading = read_damaged(now, whole, lines, hit, unread);
                else
                {
                    // The edit left lines that read: every value under a key
                    // of the file is one of that key's, or the hit line's.
                    reading.right = now.unread_values == 0 && now.keyless_values == 0;
                    for (const auto& [folded, key] : now.keys)
                        for (const os::registry::Value& value : key.values)
                        {
                            auto was = whole.keys.find(folded);
                            if (was == whole.keys.end() || (line.value && line.key == &was->second))
                                continue;
                            const os::registry::Value* old = value_of(whole, was->second.path, value.name);
                            reading.right = reading.right && old && old->type == value.type && old->data == value.data;
                        }
                    if (!reading.right)
                        reading.said = "it read whole, with a value under another key";
                }
                wrong += !reading.right;
                more += reading.more;
                EXPECT_TRUE(reading.right) << what << " of line " << i + 1 << ": " << text.substr(line.at, line.size)
                                           << "\n(" << reading.said << ")";
            }
        }
    }
    EXPECT_EQ(wrong, 0u) << "of " << tried << " edits, " << wrong << " read wrong, " << more
                         << " of them losing values of other lines";
}

// A small registry with a blank line among a key's values, names and bytes
// that need escapes, and values of every type.
std::string small_registry()
{
    os::registry::Store store;
    auto dword = [](char v) { return std::string{v, 0, 0, 0}; };
    os::registry::Key& first = os::registry::ensure_key(store, u"HKEY_USERS\\First");
    os::registry::set_value(first, {u"K1V1", REG_DWORD, dword(1)});
    os::registry::set_value(first, text_value(u"K1V2", u"one"));
    os::registry::Key& second = os::registry::ensure_key(store, u"HKEY_USERS\\Second");
    os::registry::set_value(second, {u"K2V1", REG_DWORD, dword(2)});
    os::registry::set_value(second, text_value(u"K2V2", u"K2V2"));
    os::registry::set_value(second, {u"K2 \"V3\"", REG_BINARY, std::string("\x00\xff\x5b\x5d", 4)});
    os::registry::set_value(second, {u"K2V4", REG_MULTI_SZ, std::string("a\0\0\0b\0\0\0\0\0", 10)});
    os::registry::set_value(os::registry::ensure_key(store, u"HKEY_USERS\\Third"), {u"K3V1", REG_DWORD, dword(3)});
    std::string text = os::registry::serialize(store);
    const size_t blank_at = text.find("\"K2 %0022V3%0022\"=");
    EXPECT_NE(blank_at, std::string::npos);
    if (blank_at != std::string::npos)
        text.insert(blank_at, "\n"); // a blank line among the second key's values
    return text;
}

// The small registry, then the files the last build saved, one case each.
class EveryOneByteEdit : public ::testing::TestWithParam<const char*>
{};

TEST_P(EveryOneByteEdit, LosesWhatItsLineHeld)
{
    const std::string name = GetParam();
    expect_every_edit_loses_what_its_line_held(name == "small" ? small_registry() : saved_registry(name + ".registry"));
}

INSTANTIATE_TEST_SUITE_P(RegistryFile, EveryOneByteEdit, ::testing::Values("small", "games", "installer", "escapes"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

TEST(RegistryFile, DamagedLines)
{
    struct Case
    {
        const char* line;
        bool loads;
    };
    const Case cases[] = {
        {"\"v\"=4,4:01000000", true},
        {"\"v\"=4,4:010000", false},      // fewer bytes than counted
        {"\"v\"=4,4:0100000000", false},  // more
        {"\"v\"=4,4:0x000000", false},    // not hex
        {"\"v\"=4:01000000", false},      // no count
        {"\"v=4,4:01000000", false},      // unclosed name
        {"\"%0000\"=4,4:01000000", true}, // an escaped NUL in a name is fine
        {"\"%0\"=4,4:01000000", false},   // short escape
        {"\"v\"=99999999999,0:", false},  // type too long
        {"\"v\"=1,0:", true},
        {"v=4,4:01000000", false},
        {"\"\xE9\"=1,0:", false},          // raw bytes outside ASCII are never written
    };
    for (const Case& c : cases)
    {
        std::string text = std::string("HHREG 1\n[HKEY_USERS\\K]\n") + c.line + "\n";
        os::registry::Store store = os::registry::parse(text);
        auto it = store.keys.find(os::registry::fold(u"HKEY_USERS\\K"));
        ASSERT_NE(it, store.keys.end()) << c.line;
        EXPECT_EQ(it->second.values.size(), c.loads ? 1u : 0u) << c.line;
        EXPECT_EQ(store.damaged, !c.loads) << c.line;
        EXPECT_EQ(store.unread_values, c.loads ? 0u : 1u) << c.line;
    }
    const char* bad_keys[] = {"[]", "[HKEY_NOWHERE\\X]", "[HKEY_USERS\\\\X]", "[\\X]", "[HKEY_USERS\\X\\]", "[HKEY_USERS"};
    for (const char* line : bad_keys)
    {
        os::registry::Store store = os::registry::parse(std::string("HHREG 1\n") + line + "\n\"v\"=1,0:\n");
        EXPECT_TRUE(store.damaged) << line;
        EXPECT_TRUE(store.keys.empty()) << line << ": the values under a bad key line are skipped with it";
        EXPECT_EQ(store.keyless_values, 1u) << line;
        EXPECT_EQ(store.unread_values, 0u) << line;
    }
}

TEST(RegistryFile, RoundTrip)
{
    os::registry::Store store;
    os::registry::Key& key = os::registry::ensure_key(store, u"HKEY_LOCAL_MACHINE\\Software\\[Odd]%Name\u00E9");
    os::registry::set_value(key, {u"line\nbreak \"quoted\"", REG_SZ, std::string("a\0b", 3)});
    os::registry::set_value(key, {u"", REG_BINARY, ""});
    std::string text = os::registry::serialize(store);
    os::registry::Store back = os::registry::parse(text);
    EXPECT_FALSE(back.damaged);
    EXPECT_EQ(os::registry::serialize(back), text);
    EXPECT_EQ(back.keys.size(), 3u) << "the keys above are stored too";
}

} // namespace
