// Starts real handlers: a recorder script registered as the default application for a few
// schemes in a private XDG configuration, so nothing on the machine is opened.

#include "platform/system_opener.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace corvela {
namespace {

namespace fs = std::filesystem;

void write_file(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Children of this process that have exited but were never reaped.
std::vector<int> zombie_children() {
    std::vector<int> zombies;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string stat = read_file(entry.path() / "stat");
        const auto close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(stat.substr(close + 2));
        char state = 0;
        int parent = 0;
        rest >> state >> parent;
        if (parent == getpid() && state == 'Z') zombies.push_back(std::stoi(stat));
    }
    return zombies;
}

class SystemOpenerTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        char pattern[] = "/tmp/corvela-opener-XXXXXX";
        root_ = new fs::path(mkdtemp(pattern));
        const fs::path recorder = *root_ / "recorder.sh";
        // Writes each argument NUL-terminated, then stays until the test lets it go (or a
        // minute passes), so a caller that waited for the handler would not come back.
        write_file(recorder,
                   "#!/bin/sh\n"
                   "out=\"$CORVELA_TEST_ROOT/args.$$\"\n"
                   "printf '%s\\0' \"$@\" > \"$out.tmp\" && mv \"$out.tmp\" \"$out\"\n"
                   "i=0\n"
                   "while [ ! -e \"$CORVELA_TEST_ROOT/go.$$\" ] && [ $i -lt 1200 ]; do\n"
                   "  sleep 0.05; i=$((i + 1))\n"
                   "done\n"
                   "rm -f \"$CORVELA_TEST_ROOT/go.$$\"\n");
        fs::permissions(recorder, fs::perms::owner_all);
        write_file(*root_ / "data/applications/corvela-recorder.desktop",
                   "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" + recorder.string() +
                       " %u\nMimeType=x-scheme-handler/https;x-scheme-handler/mailto;\n");
        write_file(*root_ / "config/mimeapps.list",
                   "[Default Applications]\n"
                   "x-scheme-handler/https=corvela-recorder.desktop\n"
                   "x-scheme-handler/mailto=corvela-recorder.desktop\n");
        setenv("CORVELA_TEST_ROOT", root_->c_str(), 1);
        setenv("XDG_DATA_HOME", (*root_ / "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (*root_ / "config").c_str(), 1);
        setenv("XDG_DATA_DIRS", (*root_ / "none").c_str(), 1);
    }

    static void TearDownTestSuite() {
        fs::remove_all(*root_);
        delete root_;
    }

    // Runs open_with_system, which must come back while the handler is still blocked.
    static Status open_without_waiting(const std::string& address) {
        auto call = std::async(std::launch::async, [&] { return open_with_system(address); });
        EXPECT_EQ(call.wait_for(std::chrono::seconds(20)), std::future_status::ready)
            << "open_with_system waited for the handler";
        return call.get();
    }

    // The arguments of the one handler started since the last call; lets that handler end.
    static std::vector<std::string> recorded_arguments() {
        for (int i = 0; i < 200; ++i) {
            for (const auto& entry : fs::directory_iterator(*root_)) {
                const auto name = entry.path().filename().string();
                if (name.rfind("args.", 0) != 0 || name.ends_with(".tmp")) continue;
                const std::string raw = read_file(entry.path());
                fs::remove(entry.path());
                const fs::path gate = *root_ / ("go." + name.substr(5));
                write_file(gate, "");
                for (int j = 0; j < 200 && fs::exists(gate); ++j) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                }
                std::vector<std::string> args;
                std::string::size_type start = 0;
                for (auto end = raw.find('\0'); end != std::string::npos;
                     end = raw.find('\0', start = end + 1)) {
                    args.push_back(raw.substr(start, end - start));
                }
                return args;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return {};
    }

    static fs::path* root_;
};

fs::path* SystemOpenerTest::root_ = nullptr;

TEST_F(SystemOpenerTest, HandsTheAddressOverAsOneUntouchedArgument) {
    // Quotes, a command substitution and spaces must reach the handler verbatim and run
    // nothing on the way.
    const std::vector<std::string> addresses = {
        "https://example.test/a%20b?q='x'&r=\"y\"#$(touch pwned)",
        "mailto:\"a b\"$(touch pwned)`touch pwned`@x.test?subject=it's;touch pwned",
    };
    for (const auto& address : addresses) {
        SCOPED_TRACE(address);
        const Status started = open_without_waiting(address);
        ASSERT_TRUE(started.ok()) << started.error();
        EXPECT_EQ(recorded_arguments(), std::vector<std::string>{address});
    }
    EXPECT_FALSE(fs::exists("pwned"));
    EXPECT_FALSE(fs::exists(*root_ / "pwned"));
}

TEST_F(SystemOpenerTest, LeavesNoZombieBehind) {
    const Status started = open_without_waiting("https://example.test/");
    ASSERT_TRUE(started.ok()) << started.error();
    ASSERT_EQ(recorded_arguments(), std::vector<std::string>{"https://example.test/"});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(zombie_children().empty());
}

TEST_F(SystemOpenerTest, FailsWhenNoHandlerExists) {
    EXPECT_FALSE(open_with_system("tel:+4930123456").ok());
    EXPECT_FALSE(open_with_system("corvela-unknown-scheme:x").ok());
}

}  // namespace
}  // namespace corvela
