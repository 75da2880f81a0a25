// Handing over to a Linux installer: the private folder, the detached start with the
// installer's arguments, and the refusals that leave the program running.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "fixtures.h"
#include "platform/installer_launch.h"
#include "test_launcher.h"
#include "updater/updater.h"

namespace corvela::updater {
namespace {

using testing::read_text;

std::filesystem::perms permissions(const std::filesystem::path& path) {
    return std::filesystem::status(path).permissions();
}

// Waits for a file that a started program writes, and gives its text.
std::string wait_for_file(const std::filesystem::path& path) {
    // Polls up to 200 times at 25 ms, about five seconds, because the installer runs detached and
    // may write its marker after install_update has already thrown.
    for (int i = 0; i < 200 && !std::filesystem::exists(path); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // let it finish writing
    return read_text(path);
}

// An installer script that writes its arguments, one a line, to `marker`.
std::vector<std::uint8_t> recording_installer(const std::filesystem::path& marker) {
    // The script writes to a .tmp name and then renames it, so the marker path appears only once
    // its text is complete.
    std::string script = "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + marker.string() + ".tmp'\n" +
                         "mv '" + marker.string() + ".tmp' '" + marker.string() + "'\n";
    return {script.begin(), script.end()};
}

using testing::ExitedForInstaller;

// Each test gets its own mkdtemp folder for markers. TearDown also removes the folder the launcher
// last wrote an installer into.
class InstallUpdateTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char folder[] = "/tmp/corvela-install-test-XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        folder_ = folder;
    }
    void TearDown() override {
        std::filesystem::remove_all(folder_);
        if (!launcher_.written.empty())
            std::filesystem::remove_all(launcher_.written.parent_path());
    }

    // Builds an updater with the fixture public key and current version 1.0.0. It sets the given
    // install mode and one extra argument, --extra, which comes last in every expected argument
    // list.
    Updater updater(InstallMode mode) {
        UpdaterSettings settings;
        settings.pubkey = read_text(testing::fixture("test.pub.b64"));
        settings.windows = WindowsUpdaterSettings{{"--extra"}, mode};
        return *Updater::create(settings, PackageIdentity{"Corvela", *parse_version("1.0.0")});
    }

    std::filesystem::path folder_;
    // The launcher gives these as the program's own arguments. They follow /ARGS in the expected
    // lines, with a b kept as one argument.
    testing::TestLauncher launcher_{{"--profile", "a b"}};
    ReleaseOffer offer_{*parse_version("1.2.3"), "1.2.3", {}, {}, "https://h/p", "sig"};
};

TEST_F(InstallUpdateTest, TheInstallerIsWrittenPrivatelyStartedWithItsArgumentsAndTheProcessEnds) {
    struct Case {
        InstallMode mode;
        std::string arguments;  // as the installer received them, one a line
    };
    // Passive and Quiet add their own switch and /R before /ARGS, while BasicUi adds neither. Each
    // case writes to a marker named by the mode's number, so the results of different modes cannot
    // mix.
    for (const Case& c : std::vector<Case>{
             {InstallMode::Passive, "/P\n/UPDATE\n/R\n/ARGS\n--profile\na b\n--extra\n"},
             {InstallMode::Quiet, "/S\n/UPDATE\n/R\n/ARGS\n--profile\na b\n--extra\n"},
             {InstallMode::BasicUi, "/UPDATE\n/ARGS\n--profile\na b\n--extra\n"},
         }) {
        std::filesystem::path marker = folder_ / ("installed-" + std::to_string(int(c.mode)));
        // A successful hand-over ends the process, and with the test launcher that end arrives as
        // the ExitedForInstaller exception, so the loop can go on.
        EXPECT_THROW(updater(c.mode).install_update(offer_, recording_installer(marker), launcher_),
                     ExitedForInstaller);
        EXPECT_EQ(wait_for_file(marker), c.arguments);

        using std::filesystem::perms;
        EXPECT_EQ(launcher_.written.filename(), "installer");
        // Both the folder and the installer must carry exactly owner read, write and execute,
        // 0700, with no group or other bits.
        EXPECT_EQ(permissions(launcher_.written.parent_path()) & perms::all, perms::owner_all);
        EXPECT_EQ(permissions(launcher_.written) & perms::all, perms::owner_all);
        // Removed for each case because TearDown cleans only the folder that was written last.
        std::filesystem::remove_all(launcher_.written.parent_path());
    }
}

TEST_F(InstallUpdateTest, PackagesThatCannotRunHereAreRefusedAndTheProcessGoesOn) {
    // Windows executables, MSI packages, zip archives and package.bin are all refused on this
    // platform. Because launches stays zero, none of them reached the launcher.
    for (const char* name : {"installer.exe.bin", "installer.msi.bin", "setup-deflated.zip",
                             "no-installer.zip", "package.bin"}) {
        std::vector<std::uint8_t> package = testing::read_bytes(testing::fixture(name));
        Status status = updater(InstallMode::Passive).install_update(offer_, package, launcher_);
        EXPECT_FALSE(status.ok()) << name;
    }
    EXPECT_EQ(launcher_.launches, 0);
}

TEST_F(InstallUpdateTest, AFailedStartIsReturned) {
    // The script is written and launched, so launches counts one. Its interpreter line names a
    // path that does not exist, so the start fails and the error is returned instead of the
    // process ending.
    std::string script = "#!/nonexistent/interpreter\n";
    Status status = updater(InstallMode::Passive)
                        .install_update(offer_, {script.begin(), script.end()}, launcher_);
    EXPECT_FALSE(status.ok());
    EXPECT_NE(status.error().find("cannot start the installer"), std::string::npos)
        << status.error();
    EXPECT_EQ(launcher_.launches, 1);
}

TEST(InstallerLaunchTest, InstallerNamesCannotLeaveTheirFolder) {
    std::unique_ptr<InstallerLauncher> launcher = system_installer_launcher();
    // An empty name, the dot names and any name with a slash would leave or name the launcher's
    // own folder, so each write must be refused.
    for (const char* name : {"", ".", "..", "../x", "a/b"}) {
        EXPECT_FALSE(launcher->write_installer(name, {}).ok()) << name;
    }
}

TEST(InstallerLaunchTest, OwnArgumentsLeaveOutTheProgram) {
    std::vector<std::string> arguments = system_installer_launcher()->own_arguments();
    // ctest and a plain run both start this test with gtest options, never with its own path.
    for (const std::string& argument : arguments) {
        EXPECT_EQ(argument.find("install_update_test"), std::string::npos) << argument;
    }
}

}  // namespace
}  // namespace corvela::updater
