/*
 * Tests the platform-independent shortcut refresh against FakeStore, an in-memory ShortcutStore
 * that uses Windows path rules. FakeStore keeps links in a map keyed by full path, plus a map from
 * each folder to its direct subfolders. It records notices, the threads that entered a scope and
 * the saves made. Its Link applies a new icon location to the FakeLink only on save, and each
 * fail_ field makes the matching call fail with that text. The tests cover candidate paths, which
 * targets count as the running executable, when an icon is set or reset, failure reports, notice
 * order, and spawn_shortcut_refresh's threading.
 */
#include "app_icon/shortcut_refresh.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>
#include <thread>

namespace corvela {
namespace {

// Fake Windows paths. Nothing here reaches the disk, so these are only strings compared by the
// refresh.
constexpr const char* kExe = "C:\\Program Files\\Corvela\\Corvela.exe";
constexpr const char* kIcon = "C:\\Users\\u\\AppData\\Local\\app\\app-icon-00ff.ico";
constexpr const char* kDesktop = "C:\\Users\\u\\Desktop";
constexpr const char* kPrograms = "C:\\Users\\u\\Start Menu\\Programs";
constexpr const char* kTaskbar = "C:\\Users\\u\\Pinned\\TaskBar";

// One shortcut's stored state. Link objects opened on it read it and write it back on save.
struct FakeLink {
    std::string target;
    ShortcutIconLocation icon;
    // An empty string lets that call succeed. Any other text makes it fail, with that text as the
    // error the refresh reports.
    std::string fail_open, fail_target, fail_icon_read, fail_set, fail_save;
    // Counts successful saves, so a test can tell whether the refresh wrote the shortcut at all.
    int saves = 0;
};

// An in-memory store with Windows path rules; records what the refresh does to it.
class FakeStore : public ShortcutStore {
  public:
    // Three places in order. Only the programs folder has the flag set, and the candidate tests
    // show that its direct subfolders are searched while those of the other places are not.
    std::vector<ShortcutPlace> place_list{{kDesktop, false}, {kPrograms, true}, {kTaskbar, false}};
    std::map<std::string, std::vector<std::string>> folders;  // folder -> direct subfolders
    std::map<std::string, FakeLink> links;
    std::vector<std::string> notices;
    // Holds the ID of each thread that called enter_thread, so a test can check which thread did
    // the work.
    std::vector<std::thread::id> scope_threads;
    // Rises and falls with Scope objects. A nonzero count means an open shortcut is inside a
    // scope.
    int scopes_open = 0;
    bool opened_outside_scope = false;

    // Counts itself open for as long as it lives, standing in for the per-thread setup a real
    // store needs.
    class Scope : public ShortcutThreadScope {
      public:
        explicit Scope(FakeStore& store) : store_(store) { ++store_.scopes_open; }
        ~Scope() override { --store_.scopes_open; }

      private:
        FakeStore& store_;
    };

    class Link : public Shortcut {
      public:
        // The pending location starts as the stored one. set_icon_location changes only the
        // pending location, so a failing save leaves both the icon and the save count unchanged.
        explicit Link(FakeLink& link) : link_(link), pending_(link.icon) {}
        Result<std::string> target() override {
            if (!link_.fail_target.empty()) return Err(link_.fail_target);
            return link_.target;
        }
        Result<ShortcutIconLocation> icon_location() override {
            if (!link_.fail_icon_read.empty()) return Err(link_.fail_icon_read);
            return link_.icon;
        }
        Status set_icon_location(const std::string& path, int index) override {
            if (!link_.fail_set.empty()) return Err(link_.fail_set);
            pending_ = {path, index};
            return {};
        }
        Status save() override {
            if (!link_.fail_save.empty()) return Err(link_.fail_save);
            link_.icon = pending_;
            ++link_.saves;
            return {};
        }

      private:
        FakeLink& link_;
        ShortcutIconLocation pending_;
    };

    // Records the calling thread before handing out the scope.
    std::unique_ptr<ShortcutThreadScope> enter_thread() override {
        scope_threads.push_back(std::this_thread::get_id());
        return std::make_unique<Scope>(*this);
    }
    std::string shortcut_file_name(std::string_view display_name) const override {
        return std::string(display_name) + ".lnk";
    }
    std::vector<ShortcutPlace> places() override { return place_list; }
    std::vector<std::string> subfolders(const std::string& folder) override {
        auto it = folders.find(folder);
        return it == folders.end() ? std::vector<std::string>{} : it->second;
    }
    std::string join_path(const std::string& folder, const std::string& name) const override {
        return folder + "\\" + name;
    }
    // Only paths added to links exist as files. Any other candidate name is treated as missing.
    bool is_regular_file(const std::string& path) override { return links.contains(path); }
    PathComparison comparison = PathComparison::WindowsRule;
    PathComparison path_comparison() const override { return comparison; }
    Result<std::unique_ptr<Shortcut>> open(const std::string& path) override {
        // Opening with no scope open is remembered rather than refused, and the spawn test checks
        // this flag.
        if (scopes_open == 0) opened_outside_scope = true;
        FakeLink& link = links.at(path);
        if (!link.fail_open.empty()) return Err(link.fail_open);
        return std::unique_ptr<Shortcut>(std::make_unique<Link>(link));
    }
    // Per-shortcut notices are stored by path, and the notice that everything changed is stored as
    // "*", so tests can check the order of both kinds.
    void notify_item_updated(const std::string& path) override { notices.push_back(path); }
    void notify_all_changed() override { notices.push_back("*"); }

    // The file is always named with the job's name inside the given folder. By default it targets
    // the executable and has no icon location.
    FakeLink& add_link(const std::string& folder, std::string target = kExe,
                       ShortcutIconLocation icon = {}) {
        FakeLink& link = links[folder + "\\Corvela.lnk"];
        link.target = std::move(target);
        link.icon = std::move(icon);
        return link;
    }
    int total_saves() const {
        int n = 0;
        for (const auto& [path, link] : links) n += link.saves;
        return n;
    }
};

// The job the refresh runs. An absent icon means resetting shortcuts to the executable's own icon.
ShortcutRefreshJob job_for(std::optional<std::string> icon) {
    return {"Corvela.lnk", kExe, std::move(icon)};
}

std::string in(const std::string& folder) {
    return folder + "\\Corvela.lnk";
}

// Candidates follow the place order. The programs folder's subfolders come right after it, in the
// store's listing order, Zeta before Alpha. A second level, the desktop's subfolder and a shortcut
// with another name are all left out.
TEST(ShortcutRefresh, CandidatesFollowThePlacesAndOnlyOneSubfolderLevel) {
    FakeStore store;
    const std::string sub_a = std::string(kPrograms) + "\\Zeta";
    const std::string sub_b = std::string(kPrograms) + "\\Alpha";
    const std::string deep = sub_a + "\\Deeper";
    const std::string desktop_sub = std::string(kDesktop) + "\\Folder";
    store.folders[kPrograms] = {sub_a, sub_b};
    store.folders[sub_a] = {deep};
    store.folders[kDesktop] = {desktop_sub};
    for (const std::string& folder : {std::string(kTaskbar), sub_b, std::string(kPrograms), sub_a,
                                      deep, desktop_sub, std::string(kDesktop)}) {
        store.add_link(folder);
    }
    store.links[std::string(kPrograms) + "\\Other.lnk"].target = kExe;

    EXPECT_EQ(shortcut_candidates(store, "Corvela.lnk"),
              (std::vector<std::string>{in(kDesktop), in(kPrograms), in(sub_a), in(sub_b),
                                        in(kTaskbar)}));
}

// A place missing from the list is not searched even though its subfolders are known, and a place
// without the shortcut file adds nothing.
TEST(ShortcutRefresh, CandidatesSkipMissingFilesAndPlacesNotFound) {
    FakeStore store;
    const std::string sub = std::string(kPrograms) + "\\Sub";
    store.folders[kPrograms] = {sub};
    store.add_link(kTaskbar);
    store.place_list.erase(store.place_list.begin() + 1);  // programs folder not found
    EXPECT_EQ(shortcut_candidates(store, "Corvela.lnk"), std::vector<std::string>{in(kTaskbar)});
}

TEST(ShortcutRefresh, OnlyShortcutsToTheRunningExecutableAreChanged) {
    struct Case {
        std::string target;
        bool own;
    };
    const Case cases[] = {
        {kExe, true},
        {"C:/Program Files/Corvela/Corvela.exe", true},
        {"c:\\PROGRAM FILES\\corvela\\CORVELA.EXE", true},
        {std::string("\\\\?\\") + kExe, true},
        {"C:\\Program Files\\Other\\Other.exe", false},
        {"C:\\Program Files\\Corvela\\Corvela.exe.bak", false},
        {"", false},
    };
    for (const Case& c : cases) {
        FakeStore store;
        FakeLink& link = store.add_link(kDesktop, c.target);
        std::ostringstream report;
        refresh_shortcut_icons(store, job_for(kIcon), report);
        EXPECT_EQ(link.saves, c.own ? 1 : 0) << c.target;
        EXPECT_EQ(link.icon.path, c.own ? kIcon : "") << c.target;
        EXPECT_EQ(report.str(), "") << c.target;
    }
}

// With exact-byte comparison, only a byte-identical target matches. The wanted icon differs from
// the current one only in case, and that still counts as a change, so the matching shortcut is
// saved once.
TEST(ShortcutRefresh, AStoreComparingExactBytesMatchesOnlyTheSameBytes) {
    const std::string exe = "/opt/Corvela/corvela";
    for (const auto& [target, own] : std::vector<std::pair<std::string, bool>>{
             {exe, true}, {"/opt/corvela/corvela", false}, {"\\opt\\Corvela\\corvela", false}}) {
        FakeStore store;
        store.comparison = PathComparison::ExactBytes;
        FakeLink& link = store.add_link(kDesktop, target, {"/opt/Corvela/icon.png", 0});
        std::ostringstream report;
        refresh_shortcut_icons(store, {"Corvela.lnk", exe, "/OPT/Corvela/icon.png"}, report);
        EXPECT_EQ(link.saves, own ? 1 : 0) << target;
    }
}

// Setting an icon skips only a shortcut that already has the same path, compared by the path
// rules, at index 0. A location that cannot be read is simply overwritten. A reset leaves an empty
// location or the executable at index 0 alone, replaces an old icon file or a nonzero index, and
// skips a location it cannot read. Every write uses index 0 and notifies the shortcut and then
// everything.
TEST(ShortcutRefresh, IconIsUpdatedOnlyWhenItDiffers) {
    struct Case {
        const char* what;
        std::optional<std::string> wanted;
        ShortcutIconLocation current;
        bool unreadable;
        bool updated;
    };
    const std::string old_icon = "C:\\Users\\u\\AppData\\Local\\app\\app-icon-1234.ico";
    const Case cases[] = {
        {"same icon, other case",
         kIcon,
         {"C:/USERS/U/APPDATA/LOCAL/APP/APP-ICON-00FF.ICO", 0},
         false,
         false},
        {"same icon, index 3", kIcon, {kIcon, 3}, false, true},
        {"other icon", kIcon, {old_icon, 0}, false, true},
        {"no icon yet", kIcon, {"", 0}, false, true},
        {"unreadable location", kIcon, {kIcon, 0}, true, true},
        {"reset, no location", std::nullopt, {"", 0}, false, false},
        {"reset, executable", std::nullopt, {kExe, 0}, false, false},
        {"reset, old icon file", std::nullopt, {old_icon, 0}, false, true},
        {"reset, no location but index 2", std::nullopt, {"", 2}, false, true},
        {"reset, unreadable location", std::nullopt, {old_icon, 0}, true, false},
    };
    for (const Case& c : cases) {
        FakeStore store;
        FakeLink& link = store.add_link(kDesktop, kExe, c.current);
        if (c.unreadable) link.fail_icon_read = "unreadable";
        std::ostringstream report;
        refresh_shortcut_icons(store, job_for(c.wanted), report);
        EXPECT_EQ(link.saves, c.updated ? 1 : 0) << c.what;
        if (c.updated) {
            EXPECT_EQ(link.icon.path, c.wanted.value_or(kExe)) << c.what;
            EXPECT_EQ(link.icon.index, 0) << c.what;
            EXPECT_EQ(store.notices, (std::vector<std::string>{in(kDesktop), "*"})) << c.what;
        } else {
            EXPECT_TRUE(store.notices.empty()) << c.what;
        }
        EXPECT_EQ(report.str(), "") << c.what;
    }
}

// The first run updates the desktop shortcut and the taskbar shortcut, whose executable icon
// differs from the wanted one, and skips the program shortcut with another target. The second run
// changes nothing and sends no notices, since the icons already match. The reset then saves both
// again, which makes four saves in all.
TEST(ShortcutRefresh, NoticesPerShortcutThenOneForAllAndNothingOnASecondRun) {
    FakeStore store;
    store.add_link(kDesktop);
    store.add_link(kPrograms, "C:\\Other\\other.exe");
    store.add_link(kTaskbar, kExe, {kExe, 0});
    std::ostringstream report;

    refresh_shortcut_icons(store, job_for(kIcon), report);
    EXPECT_EQ(store.notices, (std::vector<std::string>{in(kDesktop), in(kTaskbar), "*"}));
    EXPECT_EQ(store.links[in(kPrograms)].icon.path, "");

    store.notices.clear();
    refresh_shortcut_icons(store, job_for(kIcon), report);
    EXPECT_EQ(store.total_saves(), 2);
    EXPECT_TRUE(store.notices.empty());

    refresh_shortcut_icons(store, job_for(std::nullopt), report);
    EXPECT_EQ(store.links[in(kDesktop)].icon.path, kExe);
    EXPECT_EQ(store.links[in(kTaskbar)].icon.path, kExe);
    EXPECT_EQ(store.total_saves(), 4);
    EXPECT_EQ(report.str(), "");
}

TEST(ShortcutRefresh, AFailingShortcutIsReportedAndTheOthersStillFollow) {
    struct Case {
        // A pointer to member picks which fail_ field each case sets, so one loop covers open,
        // target, set and save.
        std::string FakeLink::*failure;
        const char* what;
    };
    const Case cases[] = {
        {&FakeLink::fail_open, "open"},
        {&FakeLink::fail_target, "target"},
        {&FakeLink::fail_set, "set"},
        {&FakeLink::fail_save, "save"},
    };
    for (const Case& c : cases) {
        FakeStore store;
        FakeLink& broken = store.add_link(kDesktop);
        broken.*c.failure = "Access is denied. (0x80070005)";
        FakeLink& good = store.add_link(kTaskbar);
        std::ostringstream report;
        refresh_shortcut_icons(store, job_for(kIcon), report);
        // The report line is "app icon: path: error text". The broken shortcut is never saved,
        // while the healthy one is updated and is the only one notified before "*".
        EXPECT_EQ(report.str(), "app icon: " + in(kDesktop) + ": Access is denied. (0x80070005)\n")
            << c.what;
        EXPECT_EQ(broken.saves, 0) << c.what;
        EXPECT_EQ(good.icon.path, kIcon) << c.what;
        EXPECT_EQ(store.notices, (std::vector<std::string>{in(kTaskbar), "*"})) << c.what;
    }
}

// The refresh has finished when spawn returns. It entered exactly one scope, on a thread other
// than the caller's, and opened every shortcut inside that scope. The scope was closed again
// before returning.
TEST(ShortcutRefresh, SpawnRunsTheRefreshOnItsOwnThreadAndWaits) {
    FakeStore store;
    store.add_link(kDesktop);
    std::ostringstream report;
    spawn_shortcut_refresh(store, Result<std::string>(kExe), "Corvela", kIcon, report);

    EXPECT_EQ(store.links[in(kDesktop)].icon.path, kIcon);  // done once the call returns
    ASSERT_EQ(store.scope_threads.size(), 1u);
    EXPECT_NE(store.scope_threads[0], std::this_thread::get_id());
    EXPECT_FALSE(store.opened_outside_scope);
    EXPECT_EQ(store.scopes_open, 0);
}

// The shortcut file name is the display name plus .lnk, so a shortcut under the job's default name
// in the same folder is not touched.
TEST(ShortcutRefresh, SpawnUsesTheDisplayNameForTheFileName) {
    FakeStore store;
    FakeLink& named = store.links[std::string(kDesktop) + "\\Acme Institute.lnk"];
    named.target = kExe;
    FakeLink& other = store.add_link(kDesktop);
    std::ostringstream report;
    spawn_shortcut_refresh(store, Result<std::string>(kExe), "Acme Institute", kIcon, report);
    EXPECT_EQ(named.icon.path, kIcon);
    EXPECT_EQ(other.saves, 0);
}

// When the executable path could not be found, no thread scope is entered, nothing is saved and
// nothing is reported.
TEST(ShortcutRefresh, SpawnWithoutTheExecutablePathDoesNothing) {
    FakeStore store;
    store.add_link(kDesktop);
    std::ostringstream report;
    spawn_shortcut_refresh(store, Result<std::string>(Err("no such file")), "Corvela", kIcon,
                           report);
    EXPECT_TRUE(store.scope_threads.empty());
    EXPECT_EQ(store.total_saves(), 0);
    EXPECT_EQ(report.str(), "");
}

// An empty display name falls back to the second argument.
TEST(ShortcutRefresh, DisplayNameFallsBackToThePackageName) {
    EXPECT_EQ(shortcut_display_name("Corvela Institute", "Corvela"), "Corvela Institute");
    EXPECT_EQ(shortcut_display_name("", "Corvela"), "Corvela");
}

TEST(ShortcutRefresh, PathComparisonForm) {
    struct Case {
        const char* first;
        const char* second;
        bool same;
    };
    const Case cases[] = {
        {"C:\\A\\b.exe", "c:/a/B.EXE", true},
        {"\\\\?\\C:\\A\\b.exe", "C:\\A\\b.exe", true},
        {"\\\\?\\UNC\\srv\\x.exe", "\\\\srv\\x.exe", false},  // only the prefix goes
        {"C:\\ÄRGER\\İ.exe", "c:\\ärger\\i\xCC\x87.exe", true},
        {"C:\\A\\b.exe", "C:\\A\\b.exe ", false},
        {"", "", false},  // an empty first path never matches
        {"", "C:\\A", false},
        {"\\\\?\\", "", true},  // its comparison form is empty
        {"C:\\A", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(same_path(c.first, c.second), c.same) << c.first << " | " << c.second;
    }
    EXPECT_EQ(normalize_path_for_compare("\\\\?\\C:/Users/ÖL"), "c:\\users\\öl");
}

}  // namespace
}  // namespace corvela
