// The freedesktop launcher store, on launchers in temporary folders, driven through the
// same shortcut refresh the program runs.
#include "platform/linux/shortcut_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "app_icon/shortcut_refresh.h"
#include "fake_branding_shell.h"
#include "platform/linux/desktop_entry.h"

namespace corvela {
namespace {

// A home with an empty desktop folder and applications folder.
struct TempHome {
    // Creates the desktop folder and share/applications under the temporary root, so the store
    // starts from two empty folders that exist.
    TempHome()
        : root(folder.path()),
          desktop(root / "Desktop"),
          applications(root / "share" / "applications") {
        std::filesystem::create_directories(desktop);
        std::filesystem::create_directories(applications);
    }
    // The folder is declared before the paths. Members are initialised in declaration order, so
    // the temporary folder exists before root reads its path.
    app_icon::testing::TempFolder folder;
    std::filesystem::path root, desktop, applications;
};

// Only these strings are compared with the Exec and Icon values. Neither file needs to exist.
constexpr const char* kExe = "/opt/corvela/corvela-institute";
constexpr const char* kIcon = "/home/u/.local/share/com.corvela.institute/app-icon-0a.ico";

// Returns an empty string for a missing file, so a comparison against expected text still fails
// cleanly.
std::string read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Creates any missing parent folders first, so tests can place launchers in subfolders that were
// never made.
void write(const std::filesystem::path& path, std::string_view text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A hand-written launcher with a comment line and a second action group whose Icon must never
// change. Passing an empty icon_line gives a launcher with no Icon key at all.
std::string launcher(std::string_view exec, std::string_view icon_line = "Icon=corvela\n") {
    return "# made by hand\n[Desktop Entry]\nType=Application\nName=Corvela\nExec=" +
           std::string(exec) + "\n" + std::string(icon_line) + "Terminal=false\n\n" +
           "[Desktop Action New]\nName=New\nExec=other\nIcon=keep-me\n";
}

struct Refresh {
    std::string report;
};

// Runs the same refresh the program runs, on a store rooted at the temporary home. The file name
// comes from the store's own naming of the display name, and an absent icon means a reset to the
// executable. The report collects one line per launcher that failed, so an empty report means
// every write succeeded.
Refresh refresh(TempHome& home, std::optional<std::string> icon) {
    LinuxShortcutStore store(home.desktop.string(), home.applications.string());
    std::ostringstream report;
    refresh_shortcut_icons(store, {store.shortcut_file_name("Corvela"), kExe, std::move(icon)},
                           report);
    return {report.str()};
}

// Covers the desktop, the menu folder and one subfolder level of the menu, all pointing at the
// executable. Only the Icon line of the entry group changes, and the action group keeps its own
// icon.
TEST(LinuxShortcutStore, PointsTheProgramsLaunchersAtTheIconFile) {
    TempHome home;
    const auto on_desktop = home.desktop / "Corvela.desktop";
    const auto in_menu = home.applications / "Corvela.desktop";
    const auto in_subfolder = home.applications / "Education" / "Corvela.desktop";
    for (const auto& path : {on_desktop, in_menu, in_subfolder}) write(path, launcher(kExe));

    auto done = refresh(home, kIcon);
    EXPECT_EQ(done.report, "");
    for (const auto& path : {on_desktop, in_menu, in_subfolder}) {
        EXPECT_EQ(read(path), launcher(kExe, std::string("Icon=") + kIcon + "\n")) << path;
    }
    // A reset points them back at the executable.
    refresh(home, std::nullopt);
    EXPECT_EQ(read(on_desktop), launcher(kExe, std::string("Icon=") + kExe + "\n"));
}

// Each launcher fails exactly one condition. It starts another program, names the executable
// without a path, sits two levels deep, sits in a desktop subfolder, has another file name, or is
// a link entry with no Exec. None of these is touched or reported.
TEST(LinuxShortcutStore, LeavesOtherProgramsAndOtherPlacesAlone) {
    TempHome home;
    const std::vector<std::pair<std::filesystem::path, std::string>> untouched{
        {home.desktop / "Corvela.desktop", launcher("/usr/bin/firefox")},
        {home.applications / "Corvela.desktop", launcher("corvela-institute")},  // not a path
        {home.applications / "a" / "b" / "Corvela.desktop", launcher(kExe)},     // too deep
        {home.desktop / "Sub" / "Corvela.desktop", launcher(kExe)},  // desktop: no subfolders
        {home.applications / "corvela.desktop", launcher(kExe)},     // another name
        {home.applications / "Other" / "Corvela.desktop", "[Desktop Entry]\nType=Link\n"},
    };
    for (const auto& [path, text] : untouched) write(path, text);
    auto done = refresh(home, kIcon);
    EXPECT_EQ(done.report, "");
    for (const auto& [path, text] : untouched) EXPECT_EQ(read(path), text) << path;
}

// Compares inode numbers before and after. A rewrite puts a new file in place, so an unchanged
// inode shows the store did not write a launcher whose Icon already matches.
TEST(LinuxShortcutStore, ALauncherAlreadyShowingTheWantedIconIsNotRewritten) {
    TempHome home;
    const auto path = home.applications / "Corvela.desktop";
    write(path, launcher(kExe, std::string("Icon=") + kIcon + "\n"));
    struct stat before {};
    ::stat(path.c_str(), &before);
    refresh(home, kIcon);
    struct stat after {};
    ::stat(path.c_str(), &after);
    EXPECT_EQ(before.st_ino, after.st_ino) << "the file was replaced";
}

// A reset only rewrites an Icon key that points somewhere else. It does not add a key to a
// launcher that has none.
TEST(LinuxShortcutStore, AResetLeavesALauncherWithoutIconAlone) {
    TempHome home;
    const auto path = home.applications / "Corvela.desktop";
    const std::string text = launcher(kExe, "");
    write(path, text);
    refresh(home, std::nullopt);
    EXPECT_EQ(read(path), text);
}

// The launcher uses CRLF line endings and a quoted Exec with a field code, and it still counts as
// the program's own. The missing key is inserted directly after the group header with the file's
// own CRLF ending, and every other line is kept byte for byte.
TEST(LinuxShortcutStore, AddsAMissingIconKeyAndKeepsEveryOtherLine) {
    TempHome home;
    const auto path = home.applications / "Corvela.desktop";
    const std::string text = "[Desktop Entry]\r\nName=Corvela\r\nExec=\"" + std::string(kExe) +
                             "\" %u\r\nName[de]=Corvela\r\n";
    write(path, text);
    refresh(home, kIcon);
    EXPECT_EQ(read(path), "[Desktop Entry]\r\nIcon=" + std::string(kIcon) +
                              "\r\nName=Corvela\r\nExec=\"" + kExe +
                              "\" %u\r\nName[de]=Corvela\r\n");
}

// The rewritten launcher keeps its 0754 mode. The 0444 launcher gets a report line carrying the OS
// error text and number, and its content is unchanged. The writable launcher is still updated
// after the other one fails.
TEST(LinuxShortcutStore, KeepsTheLaunchersModeAndRefusesAReadOnlyOne) {
    TempHome home;
    const auto runnable = home.desktop / "Corvela.desktop";
    const auto read_only = home.applications / "Corvela.desktop";
    write(runnable, launcher(kExe));
    write(read_only, launcher(kExe));
    ::chmod(runnable.c_str(), 0754);
    ::chmod(read_only.c_str(), 0444);

    auto done = refresh(home, kIcon);
    EXPECT_EQ(done.report,
              "app icon: " + read_only.string() + ": Permission denied (os error 13)\n");
    struct stat info {};
    ::stat(runnable.c_str(), &info);
    EXPECT_EQ(info.st_mode & 07777, 0754u);
    EXPECT_NE(read(runnable).find(std::string("Icon=") + kIcon), std::string::npos);
    EXPECT_EQ(read(read_only), launcher(kExe));
}

// A launcher that is a symbolic link is skipped. The link stays a link and the file it points to
// keeps its text.
TEST(LinuxShortcutStore, ALinkedLauncherIsLeftAlone) {
    TempHome home;
    const auto real = home.root / "elsewhere.desktop";
    write(real, launcher(kExe));
    std::filesystem::create_symlink(real, home.applications / "Corvela.desktop");
    refresh(home, kIcon);
    EXPECT_TRUE(std::filesystem::is_symlink(home.applications / "Corvela.desktop"));
    EXPECT_EQ(read(real), launcher(kExe));
}

// A file with the launcher's name but no [Desktop Entry] group is reported with that reason and
// left as it was.
TEST(LinuxShortcutStore, AFileThatIsNoLauncherIsReported) {
    TempHome home;
    const auto path = home.desktop / "Corvela.desktop";
    write(path, "just some text\n");
    auto done = refresh(home, kIcon);
    EXPECT_EQ(done.report,
              "app icon: " + path.string() + ": not a launcher: no [Desktop Entry] group\n");
    EXPECT_EQ(read(path), "just some text\n");
}

// Exec names a symbolic link, and the job names the real program the link points to. The launcher
// still counts as the program's own, so links in Exec are resolved before comparing. The job is
// built by hand here so that it can carry the real program path.
TEST(LinuxShortcutStore, ALauncherStartingTheProgramThroughALinkIsItsOwn) {
    TempHome home;
    const auto program = home.root / "bin" / "corvela-institute";
    write(program, "");
    std::filesystem::create_symlink(program, home.root / "corvela-link");
    const auto path = home.applications / "Corvela.desktop";
    write(path, launcher((home.root / "corvela-link").string()));
    LinuxShortcutStore store(home.desktop.string(), home.applications.string());
    std::ostringstream report;
    refresh_shortcut_icons(store, {"Corvela.desktop", program.string(), kIcon}, report);
    EXPECT_NE(read(path).find(std::string("Icon=") + kIcon), std::string::npos);
}

// Only real directories directly inside the folder are listed. A symbolic link to a directory and
// a plain file are both left out. A folder that does not exist gives an empty list rather than an
// error.
TEST(LinuxShortcutStore, SubfoldersAreDirectFoldersInListingOrderWithoutLinks) {
    TempHome home;
    std::filesystem::create_directories(home.applications / "A");
    std::filesystem::create_directories(home.root / "target");
    std::filesystem::create_directory_symlink(home.root / "target", home.applications / "L");
    write(home.applications / "file.desktop", "");
    LinuxShortcutStore store(home.desktop.string(), home.applications.string());
    EXPECT_EQ(store.subfolders(home.applications.string()),
              std::vector<std::string>{(home.applications / "A").string()});
    EXPECT_TRUE(store.subfolders((home.root / "missing").string()).empty());
}

// exec_program returns the first argument of an Exec value. It skips leading spaces, removes
// surrounding quotes, and undoes backslash escapes of quote, backslash and dollar inside quotes.
// An empty value gives an empty program.
TEST(DesktopEntry, ExecProgramFollowsTheQuotingRules) {
    using desktop_entry::exec_program;
    using desktop_entry::unescape_value;
    EXPECT_EQ(exec_program("/usr/bin/prog %U"), "/usr/bin/prog");
    EXPECT_EQ(exec_program("  /usr/bin/prog"), "/usr/bin/prog");
    EXPECT_EQ(exec_program("\"/opt/My App/prog\" --x"), "/opt/My App/prog");
    EXPECT_EQ(exec_program(R"("/opt/a\"b\\c\$d" %f)"), R"(/opt/a"b\c$d)");
    EXPECT_EQ(exec_program(""), "");
    // In the file, a backslash inside a quoted argument is written four times.
    EXPECT_EQ(exec_program(unescape_value(R"("/opt/a\\\\b")")), R"(/opt/a\b)");
}

// escape_value must escape leading spaces, backslashes, newlines, tabs and carriage returns so
// that unescape_value restores each value exactly.
TEST(DesktopEntry, ValuesRoundTripThroughTheirEscapes) {
    using desktop_entry::escape_value;
    using desktop_entry::unescape_value;
    for (std::string value :
         {std::string("/plain/path.ico"), std::string(" lead"), std::string("a\\b\nc\td\re f")}) {
        EXPECT_EQ(unescape_value(escape_value(value)), value);
    }
    // An unknown escape such as \q is kept as a backslash followed by the letter, not dropped.
    EXPECT_EQ(unescape_value(R"(\s\n\t\r\\\q)"), " \n\t\r\\\\q");
}

// Keys outside the entry group, localised keys and comment lines are ignored, and spaces around
// the equals sign are allowed. When a key appears twice, reading returns the last value. Setting
// rewrites every plain Icon line in the group in the form Icon=value.
TEST(DesktopEntry, ReadsOnlyTheDesktopEntryGroup) {
    desktop_entry::DesktopEntryText entry(
        "[Other]\nIcon=no\n[Desktop Entry]\nIcon = first\nIcon[de]=de\n#Icon=comment\n"
        "Icon=last\n[Desktop Action X]\nIcon=action\n");
    EXPECT_EQ(entry.raw_value("Icon"), "last");
    entry.set_raw_value("Icon", "new");
    EXPECT_EQ(entry.text(),
              "[Other]\nIcon=no\n[Desktop Entry]\nIcon=new\nIcon[de]=de\n#Icon=comment\n"
              "Icon=new\n[Desktop Action X]\nIcon=action\n");
    // A group header with no trailing newline gets one before the new key is appended.
    desktop_entry::DesktopEntryText no_end("[Desktop Entry]");
    no_end.set_raw_value("Icon", "x");
    EXPECT_EQ(no_end.text(), "[Desktop Entry]\nIcon=x\n");
}

}  // namespace
}  // namespace corvela
