// install_fixture.h -- a desktop for the installer's tests: the application
// manager's App Paths entry, the Uninstall key, a recorded program start and
// recorded message boxes
#pragma once

#include "installer/cabmover/cabmover.h"
#include "os/testing/desktop.h"
#include "os/testing/host.h"
#include "os/testing/kernel.h"

#include <os/wstring.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace cabmover_test {

// Registry key under HKEY_LOCAL_MACHINE whose unnamed default value holds the manager's device
// path. SetUp stores kManager there, and the failure cases delete or rewrite it to break the
// installer's lookup of the manager.
const char16_t kAppPaths[] = u"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\CEAPPMGR.EXE";
// Parent key for the uninstall entries. SetUp creates it empty, and a successful install adds a
// Game subkey holding DisplayName and UninstallString.
const char16_t kUninstall[] = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
const char kManager[] = "\\Desktop\\AppMgr\\CEAPPMGR.EXE";
// Install folder expected for component Game: the manager's folder with the component name
// appended. written() and expect_installed look here.
const char kFolder[] = "\\Desktop\\AppMgr\\Game";

// One recorded program start, filled by the hook that SetUp installs in place of really running
// anything.
struct Start
{
    std::u16string program;
    std::u16string arguments;
};

// Maps a device path such as \Desktop\AppMgr to where the test desktop keeps it on the host, so
// std::filesystem and std::ifstream can inspect what the installer wrote.
inline std::string host(const std::string& device_path)
{
    return os::path::to_host(os::to_u16(device_path));
}

inline bool exists(const std::string& device_path)
{
    return std::filesystem::exists(host(device_path));
}

inline std::string read(const std::string& device_path)
{
    std::ifstream in(host(device_path), std::ios::binary);
    // Reads the whole file as bytes. A file that cannot be opened yields an empty string, because
    // the stream's buffer gives end of file at once.
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Gives the raw bytes of the resource from the running module, including any NUL stored in it, or
// an empty string when FindResourceA finds no such resource.
inline std::string resource(int type, int id)
{
    HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(type));
    if (!found)
        return "";
    return std::string((const char*)LockResource(LoadResource(nullptr, found)), SizeofResource(nullptr, found));
}

// Creates or opens the key and stores value as REG_SZ; a null value_name sets the key's default
// value. With with_nul false the stored size leaves out the terminating NUL. For example,
// kManager's 28 characters become 56 bytes instead of 58, which tests a reader that must end the
// text by its size.
inline LONG set_text(const char16_t* key_name, const char16_t* value_name, const std::u16string& value,
                     bool with_nul = true)
{
    HKEY key = nullptr;
    LONG rc = RegCreateKeyExW(HKEY_LOCAL_MACHINE, key_name, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (rc != ERROR_SUCCESS)
        return rc;
    rc = RegSetValueExW(key, value_name, 0, REG_SZ, (const BYTE*)value.c_str(),
                        DWORD((value.size() + (with_nul ? 1 : 0)) * sizeof(WCHAR)));
    RegCloseKey(key);
    return rc;
}

// Reads a REG_SZ value and turns a missing key, or a missing or non-text value, into <no key> or
// <no value>, so a failed EXPECT_EQ shows which part is absent. The size passed spares the last
// WCHAR of the zero-filled buffer, so the result stays NUL-terminated even when the stored text
// has no NUL.
inline std::u16string get_text(const std::u16string& key_name, const char16_t* value_name)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key_name.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return u"<no key>";
    WCHAR value[600] = {};
    DWORD size = sizeof(value) - sizeof(WCHAR);
    DWORD type = 0;
    LONG rc = RegQueryValueExW(key, value_name, nullptr, &type, (LPBYTE)value, &size);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS && type == REG_SZ ? std::u16string(value) : u"<no value>";
}

inline void delete_key(const char16_t* name)
{
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, name);
}

// Loads the string through the installer's own LoadText, so expected box texts follow the
// resources instead of copies kept in the tests.
inline std::string text_of(UINT id)
{
    char text[cabmover::kTextSize];
    cabmover::LoadText(text, id);
    return text;
}

// Gives each test a desktop in which the manager is registered, the Uninstall key exists and is
// empty, starts are recorded in starts, and no message boxes are recorded yet.
class Desktop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        os::device::use_desktop_screen();
        CreateDirectoryA("\\Desktop", nullptr);
        CreateDirectoryA("\\Desktop\\AppMgr", nullptr);
        // The successful install expects the manager registered at kManager. The folder it names
        // was created just above, so the install folder can be made beside the manager.
        ASSERT_EQ(set_text(kAppPaths, nullptr, os::to_u16(kManager)), ERROR_SUCCESS);
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kUninstall, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                  nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(key);
        // Starts go to this hook instead of running a program. Returning TRUE reports each start
        // as a success, so the installer carries on as if the manager had started.
        os::process::set_create_process_hook([this](const std::u16string& program, const std::u16string& arguments) {
            starts.push_back({program, arguments});
            return TRUE;
        });
        // Without this, boxes from an earlier test would show up in boxes().
        os::host::headless::clear_boxes();
    }

    void TearDown() override
    {
        // The hook captures this, so it is cleared before the fixture goes away.
        os::process::set_create_process_hook({});
        // The resources are the program's, kept for the tests after this one.
        for (const Taken& taken : taken_)
            os::desktop::add_resource(taken.type, taken.id,
                                      std::vector<uint8_t>(taken.bytes.begin(), taken.bytes.end()));
    }

    // Takes a resource of the program away until the test ends.
    void take_resource(int type, int id)
    {
        // The bytes are saved before removal so TearDown can put the resource back; a resource
        // that was absent is saved as empty bytes.
        taken_.push_back({type, id, resource(type, id)});
        os::desktop::remove_resource(type, id);
    }

    // The boxes shown so far, as "caption: text".
    std::vector<std::string> boxes() const
    {
        std::vector<std::string> out;
        for (const auto& b : os::host::headless::boxes())
            out.push_back(os::to_latin1(b.caption) + ": " + os::to_latin1(b.text));
        return out;
    }

    std::vector<std::string> written() const
    {
        std::vector<std::string> out;
        // Only these four names are checked, in a fixed order, so the failure cases can state
        // exactly which files exist afterwards.
        for (const char* name : {"ravenor.ini", "Uninstall.exe", "ravenor.CAB", "icon1.ico"})
            if (std::filesystem::is_regular_file(host(std::string(kFolder) + "\\" + name)))
                out.push_back(name);
        return out;
    }

    void expect_installed() const
    {
        EXPECT_EQ(written(), (std::vector<std::string>{"ravenor.ini", "Uninstall.exe", "ravenor.CAB", "icon1.ico"}));
        for (int id = 1; id <= 4; ++id)
        {
            std::string name = resource(cabmover::kNameType, id);
            // Each name resource ends in a NUL, and cutting there leaves the file name, e.g.
            // ravenor.ini for id 1.
            name.resize(name.find('\0'));
            // Each written file must equal its payload resource byte for byte.
            EXPECT_EQ(read(std::string(kFolder) + "\\" + name), resource(cabmover::kPayloadType, id)) << name;
        }
        ASSERT_EQ(starts.size(), 1u);
        EXPECT_EQ(starts[0].program, os::to_u16(kManager));
        // The manager's only argument is the ini path, quoted as a whole.
        EXPECT_EQ(starts[0].arguments, u"\"\\Desktop\\AppMgr\\Game\\ravenor.ini\"");
        std::u16string entry = std::u16string(kUninstall) + u"\\Game";
        EXPECT_EQ(get_text(entry, u"DisplayName"), u"Game");
        EXPECT_EQ(get_text(entry, u"UninstallString"), u"\"\\Desktop\\AppMgr\\Game\\Uninstall.exe\" Game");
    }

    void expect_nothing_installed() const
    {
        EXPECT_TRUE(starts.empty()) << "the manager was started";
        EXPECT_FALSE(exists(kFolder)) << "the install folder was made";
        EXPECT_EQ(get_text(std::u16string(kUninstall) + u"\\Game", u"DisplayName"), u"<no key>");
    }

    // Filled by the process hook. The failure loop clears it between cases.
    std::vector<Start> starts;

private:
    // A resource removed by take_resource, together with the bytes needed to restore it.
    struct Taken
    {
        int type;
        int id;
        std::string bytes;
    };
    std::vector<Taken> taken_;
};

} // namespace cabmover_test
