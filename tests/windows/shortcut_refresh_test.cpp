// The shortcut icon refresh on real .lnk files in the known folders of the Wine prefix.
#include <windows.h>

#include <shlobj.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

#include "app_icon/shortcut_refresh.h"
#include "platform/current_exe.h"
#include "platform/windows/known_folders.h"
#include "platform/windows/shortcut_store.h"
#include "platform/windows/wide_text.h"

namespace corvela {
namespace {

namespace fs = std::filesystem;
using Microsoft::WRL::ComPtr;

// Target path, icon path and icon index read back from a link. The defaulted == compares all
// three.
struct LinkState {
    std::string target;
    std::string icon;
    int index = 0;
    friend bool operator==(const LinkState&, const LinkState&) = default;
};

// Lets gtest print both sides of a failed LinkState comparison.
std::ostream& operator<<(std::ostream& out, const LinkState& link) {
    return out << link.target << " | " << link.icon << "," << link.index;
}

// Creates a shell link through COM with the given target. An icon location is set only if an icon
// or a non-zero index is given. Each ASSERT returns early from this void function on failure.
void write_link(const std::string& path, const std::string& target, const std::string& icon = "",
                int index = 0) {
    ComPtr<IShellLinkW> link;
    ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                               reinterpret_cast<void**>(link.GetAddressOf())),
              S_OK);
    ASSERT_EQ(link->SetPath(to_wide(target).c_str()), S_OK);
    if (!icon.empty() || index != 0) link->SetIconLocation(to_wide(icon).c_str(), index);
    ComPtr<IPersistFile> file;
    ASSERT_EQ(link.As(&file), S_OK);
    ASSERT_EQ(file->Save(to_wide(path).c_str(), TRUE), S_OK) << path;
}

// Only Load is checked; a file it cannot load reads back as target "unreadable".
LinkState read_link(const std::string& path) {
    ComPtr<IShellLinkW> link;
    CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                     reinterpret_cast<void**>(link.GetAddressOf()));
    ComPtr<IPersistFile> file;
    link.As(&file);
    if (FAILED(file->Load(to_wide(path).c_str(), STGM_READ))) return {"unreadable", "", 0};
    std::array<wchar_t, LINK_BUFFER_UNITS> target{}, icon{};
    LinkState state;
    link->GetPath(target.data(), LINK_BUFFER_UNITS, nullptr, 0);
    link->GetIconLocation(icon.data(), LINK_BUFFER_UNITS, &state.index);
    // Both buffers are converted to UTF-8 strings for comparison.
    state.target = wide_buffer_to_string(target);
    state.icon = wide_buffer_to_string(icon);
    return state;
}

// Raw file bytes, used to prove a link file was neither rewritten nor re-saved.
std::string file_bytes(const std::string& path) {
    std::ifstream file(fs::path(to_wide(path)), std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The system's store, with the desktop notices written down as well as sent.
class RecordingStore : public WindowsShortcutStore {
  public:
    // Every notice in call order: a path for each updated item, "*" for a change to all items.
    // Each override still forwards to the real store.
    std::vector<std::string> notices;
    void notify_item_updated(const std::string& path) override {
        notices.push_back(path);
        WindowsShortcutStore::notify_item_updated(path);
    }
    void notify_all_changed() override {
        notices.push_back("*");
        WindowsShortcutStore::notify_all_changed();
    }
};

class WindowsShortcutRefresh : public ::testing::Test {
  protected:
    // Each dereference assumes that the path or folder was found.
    std::string exe = *current_executable_path();
    std::string desktop = *known_folder_path(FOLDERID_Desktop);
    std::string programs = *known_folder_path(FOLDERID_Programs);
    std::string taskbar =
        *known_folder_path(FOLDERID_RoamingAppData) + "\\" + PINNED_TASKBAR_SUBPATH;
    // sub is one folder below the programs folder, deeper is two folders below, and other_sub
    // belongs to another vendor.
    std::string sub = programs + "\\Corvela Test Group";
    std::string deeper = sub + "\\Two Levels Down";
    std::string other_sub = programs + "\\Another Vendor";
    // The icon location expected on refreshed links.
    std::string icon = *known_folder_path(FOLDERID_LocalAppData) +
                       "\\com.corvela.institute\\app-icon-0123456789abcdef.ico";
    std::vector<std::string> created;
    RecordingStore store;
    std::ostringstream report;

    // COM is set up in a single-threaded apartment for each test. Creating deeper also creates
    // sub.
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        for (const std::string& folder : {taskbar, deeper, other_sub}) {
            fs::create_directories(fs::path(to_wide(folder)));
        }
    }
    // Removes each created link, then the test's own folders. The desktop and programs folders
    // themselves stay.
    void TearDown() override {
        for (const std::string& path : created) fs::remove(fs::path(to_wide(path)));
        for (const std::string& folder : {sub, other_sub, taskbar}) {
            fs::remove_all(fs::path(to_wide(folder)));
        }
        CoUninitialize();
    }
    // Registers the path for removal before anything is written there.
    std::string link_in(const std::string& folder, const std::string& name = "Corvela.lnk") {
        created.push_back(folder + "\\" + name);
        return created.back();
    }
    void refresh(std::optional<std::string> icon_path) {
        // Cleared before each run, so each refresh's notices are checked alone. report keeps
        // accumulating across runs.
        store.notices.clear();
        spawn_shortcut_refresh(store, current_executable_path(), "Corvela", icon_path, report);
    }
};

TEST_F(WindowsShortcutRefresh, OwnShortcutsTakeTheIconAndGetTheExecutableBackOnReset) {
    // Links to the executable on the desktop, in programs, one folder below programs and on the
    // taskbar must all be refreshed.
    const std::vector<std::string> own = {link_in(desktop), link_in(programs), link_in(sub),
                                          link_in(taskbar)};
    for (const std::string& path : own) write_link(path, exe);
    // Not refreshed: a link two folders down, a link to another program, and a link with another
    // name.
    const std::string too_deep = link_in(deeper);
    const std::string other_program = link_in(other_sub);
    const std::string other_name = link_in(desktop, "Corvela Notes.lnk");
    write_link(too_deep, exe);
    write_link(other_program, "C:\\windows\\notepad.exe");
    write_link(other_name, exe);
    const std::vector<std::string> untouched = {too_deep, other_program, other_name};
    std::vector<std::string> before;
    for (const std::string& path : untouched) before.push_back(file_bytes(path));

    refresh(icon);
    for (const std::string& path : own) {
        // The target is kept; the icon becomes the given file at index 0.
        EXPECT_EQ(read_link(path), (LinkState{exe, icon, 0})) << path;
    }
    std::vector<std::string> expected_notices = own;
    expected_notices.push_back("*");
    // One notice per changed link in the order of own, then one "*" after all of them.
    EXPECT_EQ(store.notices, expected_notices);

    // Unchanged: a second run with the same icon saves nothing and tells nobody.
    std::vector<std::string> saved;
    for (const std::string& path : own) saved.push_back(file_bytes(path));
    refresh(icon);
    EXPECT_TRUE(store.notices.empty());
    for (std::size_t i = 0; i < own.size(); ++i) EXPECT_EQ(file_bytes(own[i]), saved[i]) << own[i];

    // Resetting with no icon points each link's icon back at the executable itself, at index 0.
    refresh(std::nullopt);
    for (const std::string& path : own) {
        EXPECT_EQ(read_link(path), (LinkState{exe, exe, 0})) << path;
    }
    EXPECT_EQ(store.notices, expected_notices);
    // A second reset changes nothing and sends no notices.
    refresh(std::nullopt);
    EXPECT_TRUE(store.notices.empty());

    for (std::size_t i = 0; i < untouched.size(); ++i) {
        EXPECT_EQ(file_bytes(untouched[i]), before[i]) << untouched[i];
    }
    // No shortcut was reported as a problem.
    EXPECT_EQ(report.str(), "");
}

TEST_F(WindowsShortcutRefresh, AnIconAtAnotherIndexIsMovedToTheFirst) {
    const std::string path = link_in(desktop);
    // The icon path is already right but its index is 3, so the refresh must still rewrite the
    // link and notify.
    write_link(path, exe, icon, 3);
    refresh(icon);
    EXPECT_EQ(read_link(path), (LinkState{exe, icon, 0}));
    EXPECT_EQ(store.notices, (std::vector<std::string>{path, "*"}));
}

TEST_F(WindowsShortcutRefresh, AnUnreadableShortcutIsReportedAndTheOthersStillFollow) {
    const std::string broken = link_in(desktop);
    // A file with the link's name and extension but no shell link inside.
    std::ofstream(fs::path(to_wide(broken)), std::ios::binary) << "not a shell link";
    const std::string good = link_in(taskbar);
    write_link(good, exe);

    refresh(icon);
    EXPECT_EQ(read_link(good), (LinkState{exe, icon, 0}));
    EXPECT_EQ(store.notices, (std::vector<std::string>{good, "*"}));
    // The path is escaped so its backslashes and dots match literally. regex_match requires the
    // report to be exactly one line: the path, then an 8-digit hex code, optionally preceded by
    // text and wrapped in parentheses.
    const std::regex line(
        "app icon: " + std::regex_replace(broken, std::regex(R"([\\.^$|()\[\]{}*+?])"), R"(\$&)") +
        ": (.+ \\()?0x[0-9A-F]{8}\\)?\n");
    EXPECT_TRUE(std::regex_match(report.str(), line)) << report.str();
    // The unreadable file must be left exactly as it was.
    EXPECT_EQ(file_bytes(broken), "not a shell link");
}

}  // namespace
}  // namespace corvela
