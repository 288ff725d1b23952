// install_test.cpp -- writing the payload, the uninstall entry, starting
// the manager, and every failure's message box
#include "installer/cabmover/tests/install_fixture.h"

#include "os/testing/desktop.h"

#include <cstring>
#include <functional>
#include <sstream>

namespace {

using namespace cabmover_test;

using InstallPayloadTest = Desktop;

// Every test here counts a result above 31 as success; the failure loop ties that to whether the
// manager was started.
TEST_F(InstallPayloadTest, WritesThePayloadRegistersAndStartsTheManager)
{
    EXPECT_GT(cabmover::InstallPayload("Game"), 31u);
    expect_installed();
    EXPECT_TRUE(boxes().empty());
}

// Checks the payload resources themselves: the ini lines name component Game, its icon and its
// cabinet; payload 3 begins with the cabinet signature; the component resource is Game followed by
// its NUL.
TEST_F(InstallPayloadTest, TheManagerFileNamesComponentIconAndCabinet)
{
    std::string ini = resource(cabmover::kPayloadType, 1);
    std::vector<std::string> lines;
    size_t at = 0;
    // Splits at each CR LF. at ends just past the last CR LF, so trailing text without one leaves
    // at short of the size.
    for (size_t end; (end = ini.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(ini.substr(at, end - at));
    EXPECT_EQ(at, ini.size()) << "every line ends with CR LF";
    EXPECT_EQ(lines, (std::vector<std::string>{"[CEAppManager]", "Version = 1.0", "Component = Game", "", "[Game]",
                                               "Description = Ravenor Demo", "IconFile = icon1.ico",
                                               "CabFiles = ravenor.CAB"}));
    EXPECT_EQ(resource(cabmover::kPayloadType, 3).substr(0, 4), "MSCF");
    // The component resource holds its NUL, hence the five-byte expected string.
    EXPECT_EQ(resource(cabmover::kComponentType, 2), std::string("Game", 5));
    std::string licence = resource(cabmover::kLicenceType, 5);
    EXPECT_EQ(licence.back(), '\0');
    // find returns the first NUL, so its being at size minus one proves it is the only NUL.
    EXPECT_EQ(licence.find('\0'), licence.size() - 1) << "the licence text ends at its only NUL";
}

TEST_F(InstallPayloadTest, ReplacesExistingFilesWithoutAsking)
{
    CreateDirectoryA(kFolder, nullptr);
    // 5000 bytes is more than the ini payload, so a write that kept the old length would leave
    // extra bytes and fail the byte comparison.
    std::ofstream(host(std::string(kFolder) + "\\ravenor.ini")) << std::string(5000, 'x');
    EXPECT_GT(cabmover::InstallPayload("Game"), 31u);
    expect_installed();
}

TEST_F(InstallPayloadTest, ManagerPathWithoutItsNulStillWorks)
{
    // The manager path is stored without its NUL, so the installer must end the text by the stored
    // size.
    ASSERT_EQ(set_text(kAppPaths, nullptr, os::to_u16(kManager), false), ERROR_SUCCESS);
    EXPECT_GT(cabmover::InstallPayload("Game"), 31u);
    expect_installed();
}

TEST_F(InstallPayloadTest, BlanksInTheManagerPathAreQuoted)
{
    CreateDirectoryA("\\Program Files", nullptr);
    CreateDirectoryA("\\Program Files\\Microsoft ActiveSync", nullptr);
    // A manager path with blanks. The install folder goes beside the manager, and both the ini
    // argument and the UninstallString keep the whole path inside quotes.
    set_text(kAppPaths, nullptr, u"\\Program Files\\Microsoft ActiveSync\\CEAPPMGR.EXE");
    EXPECT_GT(cabmover::InstallPayload("Game"), 31u);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].program, u"\\Program Files\\Microsoft ActiveSync\\CEAPPMGR.EXE");
    EXPECT_EQ(starts[0].arguments, u"\"\\Program Files\\Microsoft ActiveSync\\Game\\ravenor.ini\"");
    EXPECT_EQ(get_text(std::u16string(kUninstall) + u"\\Game", u"UninstallString"),
              u"\"\\Program Files\\Microsoft ActiveSync\\Game\\Uninstall.exe\" Game");
}

// Each failure: what breaks, the one message box, what is left on disk
// (nothing is cleaned up) and whether the manager still starts.
struct Failure
{
    // Label shown through SCOPED_TRACE.
    const char* what;
    // Run on the freshly mended desktop just before InstallPayload.
    std::function<void()> breakage;
    // Exactly the boxes expected, each as caption: text; empty when no box should appear.
    std::vector<std::string> boxes;
    // The names written() must return afterwards.
    std::vector<std::string> left;
    // Whether the manager is started; this also decides whether the result must exceed 31.
    bool started;
};

// Boxes about the install folder use the folder path as their caption.
std::string folder_box(UINT id)
{
    return std::string(kFolder) + ": " + text_of(id);
}

// All other boxes use the caption Cabmover.
std::string plain_box(UINT id)
{
    return "Cabmover: " + text_of(id);
}

TEST_F(InstallPayloadTest, EachFailureEndsWithItsMessage)
{
    // 251 characters: with \CEAPPMGR.EXE appended the manager path reaches 264, more than
    // MAX_PATH's 260.
    std::string long_folder = "\\" + std::string(250, 'd');
    const std::vector<std::string> all = {"ravenor.ini", "Uninstall.exe", "ravenor.CAB", "icon1.ico"};
    // In the gap case a missing payload 3 ends the list the same way its normal end does. So only
    // the first two files are written, no box appears and the manager still starts.
    const Failure failures[] = {
        {"no App Paths entry", [] { delete_key(kAppPaths); }, {plain_box(cabmover::kNoManager)}, {}, false},
        {"path without a backslash", [] { set_text(kAppPaths, nullptr, u"CEAPPMGR.EXE"); },
         {plain_box(cabmover::kNoManager)}, {}, false},
        {"path that is not a text",
         [] {
             HKEY key = nullptr;
             // Replaces the default value with a REG_DWORD, so the entry exists but is not text.
             RegOpenKeyExW(HKEY_LOCAL_MACHINE, kAppPaths, 0, KEY_ALL_ACCESS, &key);
             DWORD one = 1;
             RegSetValueExW(key, nullptr, 0, REG_DWORD, (const BYTE*)&one, 4);
             RegCloseKey(key);
         },
         {plain_box(cabmover::kNoManager)}, {}, false},
        {"manager folder missing", [] { set_text(kAppPaths, nullptr, u"\\Nowhere\\AppMgr\\CEAPPMGR.EXE"); },
         {"\\Nowhere\\AppMgr\\Game: " + text_of(cabmover::kNoFolder)}, {}, false},
        {"manager path longer than a path",
         [&] { set_text(kAppPaths, nullptr, os::to_u16(long_folder + "\\CEAPPMGR.EXE")); },
         {plain_box(cabmover::kNoManager)}, {}, false},
        {"install folder is a file", [] { std::ofstream(host(kFolder)) << "x"; },
         {folder_box(cabmover::kWriteFailed)}, {}, false},
        {"cabinet cannot be created",
         [] {
             CreateDirectoryA(kFolder, nullptr);
             // A directory named like the cabinet blocks creating that file, after the two
             // payloads before it have already been written.
             CreateDirectoryA((std::string(kFolder) + "\\ravenor.CAB").c_str(), nullptr);
         },
         {folder_box(cabmover::kWriteFailed)}, {"ravenor.ini", "Uninstall.exe"}, false},
        {"name of payload 2 missing", [] { os::desktop::remove_resource(cabmover::kNameType, 2); },
         {folder_box(cabmover::kWriteFailed)}, {"ravenor.ini"}, false},
        {"gap at payload 3", [] { os::desktop::remove_resource(cabmover::kPayloadType, 3); }, {},
         {"ravenor.ini", "Uninstall.exe"}, true},
        {"Uninstall key missing", [] {
             // The Game subkey is deleted first, because RegDeleteKeyW removes only a key without
             // subkeys. All files are written and the manager still starts, but a box reports the
             // missing key.
             delete_key((std::u16string(kUninstall) + u"\\Game").c_str());
             delete_key(kUninstall);
         }, {plain_box(cabmover::kNoUninstall)}, all, true},
    };
    for (const Failure& f : failures)
    {
        SCOPED_TRACE(f.what);
        // Each case starts from a whole desktop again.
        std::filesystem::remove_all(host(kFolder));
        // Indexes 1 to 4 match resource ids, and slot 0 is unused. The bytes are saved before the
        // breakage so the mend below can restore any removed resource.
        std::string names[5], payloads[5];
        for (int id = 1; id <= 4; ++id)
            names[id] = resource(cabmover::kNameType, id), payloads[id] = resource(cabmover::kPayloadType, id);
        starts.clear();
        os::host::headless::clear_boxes();

        f.breakage();
        UINT result = cabmover::InstallPayload("Game");
        EXPECT_EQ(boxes(), f.boxes);
        EXPECT_EQ(written(), f.left);
        EXPECT_EQ(!starts.empty(), f.started);
        // Success and the start must agree: the result exceeds 31 exactly when the manager was
        // started.
        EXPECT_EQ(result > 31, f.started);

        // Mend what the case broke.
        for (int id = 1; id <= 4; ++id)
        {
            os::desktop::add_resource(cabmover::kNameType, id, std::vector<uint8_t>(names[id].begin(), names[id].end()));
            os::desktop::add_resource(cabmover::kPayloadType, id,
                                      std::vector<uint8_t>(payloads[id].begin(), payloads[id].end()));
        }
        // Restores the manager entry and the empty Uninstall key that a case may have changed or
        // deleted.
        set_text(kAppPaths, nullptr, os::to_u16(kManager));
        HKEY key = nullptr;
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, kUninstall, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
        RegCloseKey(key);
        std::filesystem::remove_all(host(kFolder));
    }
}

TEST_F(InstallPayloadTest, FolderLongerThanAPathIsRefused)
{
    // An existing 201-character folder. With an 80-character component the install folder would be
    // 201 + 1 + 80 = 282 characters, so the install is refused. The box caption is then the
    // manager path, not the folder.
    std::string dir = "\\" + std::string(200, 'd');
    CreateDirectoryA(dir.c_str(), nullptr);
    set_text(kAppPaths, nullptr, os::to_u16(dir + "\\CEAPPMGR.EXE"));
    std::string component(80, 'c');
    EXPECT_EQ(cabmover::InstallPayload(component.c_str()), 0u);
    EXPECT_EQ(boxes(), std::vector<std::string>{dir + "\\CEAPPMGR.EXE: " + text_of(cabmover::kNoFolder)});
    EXPECT_TRUE(starts.empty());
}

TEST_F(InstallPayloadTest, PayloadFileReportsMissingAndFailedApart)
{
    CreateDirectoryA(kFolder, nullptr);
    bool error = true;
    // The return value is 1 when a payload was written and 0 when it was not. error tells the
    // normal end of the list (false) apart from a failure (true).
    EXPECT_EQ(cabmover::WritePayloadFile(9, kFolder, &error), 0);
    EXPECT_FALSE(error) << "no payload 9: the normal end of the list";
    EXPECT_EQ(cabmover::WritePayloadFile(1, kFolder, &error), 1);
    EXPECT_FALSE(error);
    // Without its name resource, payload 4 cannot be written, and this counts as an error rather
    // than the end of the list.
    take_resource(cabmover::kNameType, 4);
    EXPECT_EQ(cabmover::WritePayloadFile(4, kFolder, &error), 0);
    EXPECT_TRUE(error) << "a payload without its name";
    EXPECT_EQ(cabmover::WritePayloadFile(2, "\\No\\Such\\Folder", &error), 0);
    EXPECT_TRUE(error) << "a file that cannot be created";
}

TEST_F(InstallPayloadTest, ResourceTextsStopAtTheirNulOrFail)
{
    // Test texts under type 150: id 1 has a NUL inside, id 2 has none, and id 3 does not exist.
    os::desktop::add_resource(150, 1, std::vector<uint8_t>{'a', 'b', 0, 'c'});
    os::desktop::add_resource(150, 2, std::vector<uint8_t>{'a', 'b', 'c'});
    struct Case
    {
        int id;
        int length;
        bool ok;
        const char* text;
    };
    // length is the buffer size given. A length of 3 fits "ab" plus its NUL, but 2 does not, and a
    // text without a NUL fails. After each failure the buffer must hold an empty string rather
    // than the Z filler.
    const Case cases[] = {
        {1, 10, true, "ab"}, {1, 3, true, "ab"}, {1, 2, false, ""}, {2, 10, false, ""}, {3, 10, false, ""},
    };
    for (const Case& c : cases)
    {
        char buffer[16];
        std::memset(buffer, 'Z', sizeof(buffer));
        EXPECT_EQ(cabmover::LoadResourceText(150, c.id, buffer, c.length), c.ok) << c.id << "/" << c.length;
        EXPECT_STREQ(buffer, c.text) << c.id << "/" << c.length;
    }
}

TEST_F(InstallPayloadTest, MissingComponentNameStopsBeforeTheWizard)
{
    // Removes the component name. The driver's only step records a failure if it is ever reached,
    // so showing the wizard fails the test.
    take_resource(cabmover::kComponentType, cabmover::kComponentId);
    os::desktop::testing::ModalDriver driver({os::desktop::testing::call([](HWND) { ADD_FAILURE() << "wizard shown"; })});
    cabmover::InstallerMain();
    // Exactly one box, kMissingInfo, and nothing written, registered or started.
    EXPECT_EQ(boxes(), std::vector<std::string>{plain_box(cabmover::kMissingInfo)});
    expect_nothing_installed();
}

} // namespace
