// Vehicle libraries: the scan against a registry and device tree made here.
#include "racing/tundrel/vehicle_libraries.h"

#include "content/media/zip_writer.h"
#include "engine/base/resource_files.h"

#include "os/testing/host.h"
#include "os/testing/kernel.h"
#include "os/testing/user.h"

#include <gtest/gtest.h>
#include <os/windows.h>
#include <os/wstring.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using Names = std::vector<std::u16string>;

// The program's folder handed to every scan below as its first argument.
const std::u16string kProgram = u"\\Program Files\\Vasko-Tundrel\\bin\\";
// An entry is a library name, a comma, then its folder; every scan's entry list is expected to
// begin with this one, and the split test below takes it apart at that comma.
const std::u16string kBuiltIn = u"Zarar Azaruroz,\\Program Files\\Vasko-Tundrel\\resources\\vehicle";

// Creates the key, or opens it if it is already there, with full access. A failure is recorded as
// a test failure, but the handle is still returned, and each caller closes it.
HKEY libraryKey()
{
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, tundrel::kLibraryKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    return key;
}

// A text value; withTerminator false stores the characters alone.
void putText(const std::u16string& name, const std::u16string& folder, bool withTerminator = true)
{
    HKEY key = libraryKey();
    // Size in bytes, not characters: "\Old" is 4 characters, so 10 bytes with the terminator and 8
    // without.
    DWORD size = DWORD((folder.size() + (withTerminator ? 1 : 0)) * sizeof(char16_t));
    RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()), size);
    RegCloseKey(key);
}

void putDword(const std::u16string& name, DWORD value)
{
    HKEY key = libraryKey();
    // The value is stored as the 4 raw bytes of the DWORD.
    RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
}

void putBinary(const std::u16string& name, const std::string& bytes)
{
    HKEY key = libraryKey();
    // Raw bytes under REG_BINARY, so the scan sees a value that is not text even when the bytes
    // spell a folder.
    RegSetValueExW(key, name.c_str(), 0, REG_BINARY, reinterpret_cast<const BYTE*>(bytes.data()), DWORD(bytes.size()));
    RegCloseKey(key);
}

// A library folder below the device root with its descriptor and vehicles.
void putLibrary(const std::string& folder, const std::string& version, const std::vector<std::string>& vehicles)
{
    // A descriptor holding the version line, then one .properties file per vehicle; the vehicle
    // counts in the table come from these files.
    os::testing::put(folder + "/vlib.txt", "# vehicle library\nLibVer=" + version + "\n");
    for (const std::string& vehicle : vehicles)
        os::testing::put(folder + "/" + vehicle + ".properties", "body=" + vehicle + ".3ds\n");
}

// On the second card: a library at its top, one in its "Program Files", an
// old one and a folder that is no library.
void putCardLibraries()
{
    // Only this library and the Trucks one are expected when no key exists: Old carries version
    // 1.1, and Loose has no descriptor.
    putLibrary("Card Two/Rally Pack", "1.2", {"Wagon"});
    putLibrary("Card Two/Program Files/Trucks", "1.2", {"Hauler", "Tipper"});
    putLibrary("Card Two/Old", "1.1", {"Van"});
    os::testing::put("Card Two/Loose/readme.txt", "not a library\n");
}

// One byte of the registry file hit, `offset` bytes into the line that begins
// with `line`.
void hitRegistryLine(const std::string& line, size_t offset, char byte)
{
    // Reads the registry as stored in the device tree; a newline is put before the search text so
    // it matches only at the start of a line.
    std::string file = os::testing::get("registry");
    const size_t at = file.find("\n" + line);
    // On a miss, ASSERT leaves this function only, and the file stays as it was.
    ASSERT_NE(at, std::string::npos) << line;
    // at points at the newline, so +1 is the line's first byte. For "\"Hills\"=", offset 6 is the
    // closing quote (0 is the opening quote, 1–5 are Hills).
    file[at + 1 + offset] = byte;
    os::testing::put("registry", file);
}

void putBuiltIn()
{
    // The built-in library always holds exactly Coupe, so every expected vehicle-count list starts
    // with 1.
    os::testing::put("Program Files/Vasko-Tundrel/resources/vehicle/Coupe.properties", "body=Coupe.3ds\n");
}

// Each headless message box must be a Warning with the exclamation icon. The name is the text
// between the first quote and the fixed "has been found" ending; a box missing that ending fails
// and is not counted.
Names warnedNames()
{
    Names names;
    for (const auto& box : os::host::headless::boxes())
    {
        EXPECT_EQ(box.caption, u"Warning");
        EXPECT_EQ(box.flags & MB_ICONEXCLAMATION, UINT(MB_ICONEXCLAMATION));
        size_t open = box.text.find(u'"');
        size_t close = box.text.find(u"\" has been found, it will be ignored.");
        EXPECT_NE(close, std::u16string::npos) << "the box text";
        if (open != std::u16string::npos && close != std::u16string::npos)
            names.push_back(box.text.substr(open + 1, close - open - 1));
    }
    return names;
}

// One row of the scan table: its label, the files and registry values it writes, and what a scan
// must then give back.
struct ScanCase
{
    const char* what;
    std::function<void()> setUp;
    Names entries;    // after the built-in one
    Names warned;     // value names in the warning boxes of a fresh start
    std::vector<size_t> vehicleCounts; // per entry, the built-in one first
};

// Seventy characters, used as a value name to show that a long name is warned about and the
// enumeration still goes on.
const std::u16string kLongName(70, u'L');

std::vector<ScanCase> scanCases()
{
    // The "no key" and "an empty key" rows differ on purpose: with no key at all, the cards'
    // libraries are found by their descriptors; once the key exists, only the libraries it lists
    // count.
    return {
        {"no key", [] {}, {}, {}, {1}},
        {"an empty key", [] { RegCloseKey(libraryKey()); }, {}, {}, {1}},
        {"no key (a registry lost): the cards' libraries found by their descriptors",
         [] { putCardLibraries(); },
         {u"Rally Pack,\\Card Two\\Rally Pack", u"Trucks,\\Card Two\\Program Files\\Trucks"},
         {},
         {1, 1, 2}},
        {"an empty key: the libraries it does not list stay out",
         [] {
             putCardLibraries();
             // Closing a freshly created key leaves it in place with no values, which is what
             // makes this row the "empty key" case.
             RegCloseKey(libraryKey());
         },
         {},
         {},
         {1}},
        {"a good library",
         [] {
             putLibrary("Program Files/Trucks", "1.2", {"Hauler", "Tipper"});
             putText(u"Trucks", u"\\Program Files\\Trucks");
         },
         {u"Trucks,\\Program Files\\Trucks"},
         {},
         {1, 2}},
        {"a library without vehicles",
         [] {
             // A valid library with no vehicles is still listed, with a count of 0.
             putLibrary("Program Files/Empty", "1.2", {});
             putText(u"Empty", u"\\Program Files\\Empty");
         },
         {u"Empty,\\Program Files\\Empty"},
         {},
         {1, 0}},
        {"an old version, a longer version text and a descriptor without version",
         [] {
             // Version 1.1, version text 1.20 and a descriptor with no LibVer line are all
             // rejected, and each is warned about by its value name.
             putLibrary("Old", "1.1", {"Van"});
             putLibrary("Longer", "1.20", {"Van"});
             os::testing::put("Bare/vlib.txt", "Name=Bare\n");
             putText(u"Old", u"\\Old");
             putText(u"Longer", u"\\Longer");
             putText(u"Bare", u"\\Bare");
         },
         {},
         {u"Old", u"Longer", u"Bare"},
         {1}},
        {"a missing folder, then a good one",
         [] {
             // The missing folder is warned about, and the scan carries on to the Trucks value
             // after it.
             putText(u"Gone", u"\\Program Files\\Gone");
             putLibrary("Program Files/Trucks", "1.2", {"Hauler"});
             putText(u"Trucks", u"\\Program Files\\Trucks");
         },
         {u"Trucks,\\Program Files\\Trucks"},
         {u"Gone"},
         {1, 1}},
        {"a missing folder found on the second storage card",
         [] {
             putLibrary("Card Two/Program Files/Rally", "1.2", {"Buggy"});
             // The registry names the first card, but the folder exists only under Card Two, so
             // the entry is expected to point at Card Two.
             putText(u"Rally", u"\\Storage Card\\Program Files\\Rally");
         },
         {u"Rally,\\Card Two\\Program Files\\Rally"},
         {},
         {1, 1}},
        {"values that are not text, then a good one",
         [] {
             putLibrary("Program Files/Trucks", "1.2", {"Hauler"});
             std::u16string folder = u"\\Program Files\\Trucks";
             // A DWORD and a binary value are each warned about by name, even though the binary
             // bytes are a valid folder followed by a terminator.
             putDword(u"Number", 7);
             putBinary(u"Bytes", std::string(reinterpret_cast<const char*>(folder.c_str()),
                                              (folder.size() + 1) * sizeof(char16_t)));
             putText(u"Trucks", folder);
         },
         {u"Trucks,\\Program Files\\Trucks"},
         {u"Number", u"Bytes"},
         {1, 1}},
        {"one byte hit in the registry's line of the middle library: the libraries after it are still found",
         [] {
             for (const char* name : {"Alps", "Hills", "Trucks"})
             {
                 putLibrary(std::string("Program Files/") + name, "1.2", {"Hauler"});
                 putText(os::to_u16(name), u"\\Program Files\\" + os::to_u16(name));
             }
             // After the closing quote of Hills is broken, Hills is neither listed nor warned
             // about, and Alps and Trucks are still found with one vehicle each.
             hitRegistryLine("\"Hills\"=", 6, 'Z'); // its closing quote
         },
         {u"Alps,\\Program Files\\Alps", u"Trucks,\\Program Files\\Trucks"},
         {},
         {1, 1, 1}},
        {"a text stored without its terminator",
         [] {
             putLibrary("Program Files/Trucks", "1.2", {"Hauler"});
             // The stored text has no terminator, yet the full folder is expected to be read back.
             putText(u"Trucks", u"\\Program Files\\Trucks", false);
         },
         {u"Trucks,\\Program Files\\Trucks"},
         {},
         {1, 1}},
        {"a long name and a long folder do not end the enumeration",
         [] {
             putLibrary("Program Files/Trucks", "1.2", {"Hauler"});
             putText(kLongName, u"\\Program Files\\Trucks");
             // The folder is a backslash plus 140 characters; it is warned about under its name,
             // Deep.
             putText(u"Deep", u"\\" + std::u16string(140, u'd'));
             putText(u"Trucks", u"\\Program Files\\Trucks");
         },
         {u"Trucks,\\Program Files\\Trucks"},
         {kLongName, u"Deep"},
         {1, 1}},
        {"a name holding the separator",
         [] {
             putLibrary("Program Files/Trucks", "1.2", {"Hauler"});
             // A name that contains the comma separator is warned about and not listed, since
             // entries are split at their first comma.
             putText(u"Trucks, heavy", u"\\Program Files\\Trucks");
         },
         {},
         {u"Trucks, heavy"},
         {1}},
        {"an empty name is passed over without a word",
         [] {
             putLibrary("Program Files/Trucks", "1.2", {"Hauler"});
             // An empty value name is skipped with no box and no entry.
             putText(u"", u"\\Old");
             putText(u"Trucks", u"\\Program Files\\Trucks");
         },
         {u"Trucks,\\Program Files\\Trucks"},
         {},
         {1, 1}},
    };
}

tundrel::LibraryScan scan(bool restarted)
{
    // The lambda supplies the card names in place of a look at the device root; Card Two is where
    // the card libraries of the table live.
    return tundrel::scanVehicleLibraries(kProgram, nullptr, restarted, [] { return Names{u"Card One", u"Card Two"}; });
}

} // namespace

TEST(VehicleLibraries, ScanTable)
{
    // The scan runs before the program shows a window, which is when a damaged
    // registry's notice waits (a test before this one may have shown one).
    os::user::forget_shown_window();
    for (const ScanCase& c : scanCases())
    {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty key and a tree of its own files.
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, tundrel::kLibraryKey);
        for (const char* folder : {"Program Files", "Old", "Longer", "Bare", "Card Two"})
            std::filesystem::remove_all(os::testing::host(folder));
        // Put back after the removal above, since Program Files was just deleted.
        putBuiltIn();
        c.setUp();

        // Each setup is scanned twice: the restarted scan must give the same entries and counts,
        // but show no boxes.
        for (bool restarted : {false, true})
        {
            SCOPED_TRACE(restarted ? "restarted" : "fresh start");
            // Cleared before every scan so that warnedNames sees only this scan's boxes.
            os::host::headless::clear_boxes();
            tundrel::LibraryScan result = scan(restarted);
            Names expected{kBuiltIn};
            expected.insert(expected.end(), c.entries.begin(), c.entries.end());
            EXPECT_EQ(result.libraryEntries, expected);
            EXPECT_EQ(warnedNames(), restarted ? Names{} : c.warned);
            // The vehicle lists run parallel to the entries, one per entry; a length mismatch
            // stops the case before the counts are compared.
            ASSERT_EQ(result.vehicleNames.size(), result.libraryEntries.size());
            std::vector<size_t> counts;
            for (const Names& vehicles : result.vehicleNames)
                counts.push_back(vehicles.size());
            EXPECT_EQ(counts, c.vehicleCounts);
        }
    }
}

TEST(VehicleLibraries, EntriesSplitAtTheFirstSeparator)
{
    EXPECT_EQ(tundrel::libraryName(kBuiltIn), u"Zarar Azaruroz");
    EXPECT_EQ(tundrel::libraryFolder(kBuiltIn), u"\\Program Files\\Vasko-Tundrel\\resources\\vehicle");
    // The split is at the first comma only, so a comma inside the folder stays in the folder.
    EXPECT_EQ(tundrel::libraryFolder(u"Rally,\\My, Folder"), u"\\My, Folder");
    EXPECT_EQ(tundrel::libraryFolder(u"no separator"), u"");
}

TEST(VehicleLibraries, TracksVehiclesAndThePackOfAValidLibrary)
{
    putBuiltIn();
    os::testing::put("Program Files/Vasko-Tundrel/resources/vehicle/Roadster.properties", "body=Roadster.3ds\n");
    // Track names come from the scenes folder's .properties files, sorted; the extra Alps.3ds does
    // not add a second Alps.
    os::testing::put("Program Files/Vasko-Tundrel/resources/scenes/Harbour.properties", "x=1\n");
    os::testing::put("Program Files/Vasko-Tundrel/resources/scenes/Alps.properties", "x=1\n");
    os::testing::put("Program Files/Vasko-Tundrel/resources/scenes/Alps.3ds", "");
    // The vehicles are written as Tipper then Hauler, but the result is expected to be sorted.
    putLibrary("Program Files/Trucks", "1.2", {"Tipper", "Hauler"});
    // A pack at the library folder's vehicle.zip holding Hauler.3ds with the 5-byte content
    // "model".
    ASSERT_TRUE(media::writeZip(os::testing::host("Program Files/Trucks/vehicle.zip"), {{"Hauler.3ds", "model"}}));
    putText(u"Trucks", u"\\Program Files\\Trucks");

    const WCHAR* member = u"\\Program Files\\Trucks\\Hauler.3ds";
    ASSERT_EQ(openResourceFile(member, u"rb"), nullptr) << "no pack mounted yet";
    tundrel::LibraryScan result = scan(false);
    EXPECT_EQ(result.trackNames, (Names{u"Alps", u"Harbour"}));
    ASSERT_EQ(result.vehicleNames.size(), 2u);
    EXPECT_EQ(result.vehicleNames[0], (Names{u"Coupe", u"Roadster"}));
    EXPECT_EQ(result.vehicleNames[1], (Names{u"Hauler", u"Tipper"})) << "the descriptor is not a vehicle";
    // The library's pack is mounted on its folder.
    FILE* file = openResourceFile(member, u"rb");
    ASSERT_NE(file, nullptr);
    char text[8] = {};
    // The buffer is 8 zeroed bytes, so the 5 bytes read leave a terminated string for STREQ.
    EXPECT_EQ(fread(text, 1, sizeof text, file), 5u);
    EXPECT_STREQ(text, "model");
    closeResourceFile(file);
    // Unmounts the packs so that later tests do not see this library's files.
    closeResourcePacks();
}

TEST(VehicleLibraries, StorageCardsAreTheTemporaryFoldersOfTheRoot)
{
    constexpr DWORD dir = FILE_ATTRIBUTE_DIRECTORY;
    // A card is an entry with both the directory and the temporary attribute; temp.txt is
    // temporary but not a directory, so it is not a card.
    constexpr DWORD card = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_TEMPORARY;
    std::vector<tundrel::RootEntry> root{
        {u"Program Files", dir},
        {u"Storage Card", card},
        {u"temp.txt", FILE_ATTRIBUTE_TEMPORARY},
        {u"My Documents", dir},
    };
    // Many cards with long names all stay, and no empty name comes first.
    Names expected{u"Storage Card"};
    for (int i = 0; i < 40; ++i)
    {
        // Each name is 106 characters long; the letter cycles every 26 and the digit every 10, so
        // all 40 names are distinct and they stay in the order given.
        std::u16string name = u"Card " + std::u16string(100, char16_t(u'a' + i % 26)) + char16_t(u'0' + i % 10);
        root.push_back({name, card});
        expected.push_back(name);
    }
    EXPECT_EQ(tundrel::storageCardsIn(root), expected);
    EXPECT_TRUE(tundrel::storageCardsIn({{u"Program Files", dir}}).empty());
    // The device tree made here has no cards; a "Storage Card" folder of the
    // root is one (a folder of that name deeper down is not).
    EXPECT_TRUE(tundrel::findStorageCards().empty());
    os::testing::put("Storage Card/readme.txt", "card\n");
    os::testing::put("Program Files/Storage Card/readme.txt", "folder\n");
    os::testing::put("Storage Cards.txt", "file\n");
    // Only the root folder counts: the nested folder and the file whose name starts the same are
    // left out.
    EXPECT_EQ(tundrel::findStorageCards(), Names{u"Storage Card"});
}

TEST(VehicleLibraries, RaceCommandIndexesAreCheckedAgainstTheScan)
{
    tundrel::LibraryScan scanned;
    scanned.trackNames = {u"Alps", u"Harbour"};
    scanned.libraryEntries = {kBuiltIn, u"Trucks,\\Program Files\\Trucks", u"Empty,\\Empty"};
    // Library 0 has three vehicles, library 1 has one and library 2 has none, against two tracks.
    scanned.vehicleNames = {{u"Coupe", u"Roadster", u"Van"}, {u"Hauler"}, {}};
    // The first three numbers are the library, vehicle and track indexes: 0,2,1 is Van on Harbour,
    // while 0,0,2 names a third track, which does not exist.
    struct
    {
        const char16_t* command;
        bool inRange;
    } cases[] = {
        {u"goNow/0,2,1,1,0,Bob:", true},
        {u"exerciseNow/1,0,0,0,1,Bob:", true},
        {u"goNow/1,2,0,1,0,Bob:", false}, // a vehicle of the built-in library, not of this one
        {u"goNow/2,0,0,1,0,Bob:", false}, // a library without vehicles
        {u"goNow/3,0,0,1,0,Bob:", false}, // a library gone since the menu's scan
        {u"goNow/-1,0,0,1,0,Bob:", false},
        {u"goNow/0,-1,0,1,0,Bob:", false},
        {u"goNow/0,0,2,1,0,Bob:", false},
        {u"goNow/0,0,-1,1,0,Bob:", false},
    };
    for (const auto& c : cases)
    {
        racing::StartCommand command = racing::parseStartCommand(c.command, true);
        SCOPED_TRACE(racing::toAscii(c.command));
        ASSERT_TRUE(command.kind == racing::StartKind::Race || command.kind == racing::StartKind::Exercise);
        EXPECT_EQ(tundrel::raceChoiceInScan(command.race, scanned), c.inRange);
    }
    tundrel::LibraryScan nothing;
    // A default choice against an empty scan is out of range.
    EXPECT_FALSE(tundrel::raceChoiceInScan(racing::RaceChoice{}, nothing));
}
