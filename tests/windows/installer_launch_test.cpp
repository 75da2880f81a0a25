// The update installer's launch: written into a private folder, started with the argument
// lists of each package kind, and read back by a stand-in installer that records them.
#include <windows.h>

#include <shellapi.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "platform/installer_launch.h"
#include "platform/windows/wide_text.h"
#include "updater/installer.h"

namespace corvela {
namespace {

namespace fs = std::filesystem;
using updater::PackageKind;

// Gives an empty vector when the file cannot be opened.
std::vector<std::uint8_t> read_file(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

struct Record {
    std::string arguments_text;          // the command line after the program
    std::vector<std::string> arguments;  // as the installer reads them back
};

// Waits for the stand-in installer at `program` to write down how it was started.
Record wait_for_record(const fs::path& program) {
    // Matches the recorder's naming: its own full path with ".args" appended.
    const fs::path path = program.wstring() + L".args";
    // Polls every 50 ms for up to 30 s. The recorder renames a finished file into place, so once
    // the file exists it is complete. On timeout the stream fails to open and the record stays
    // empty, so the test's expectations fail instead of hanging.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!fs::exists(path) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::ifstream file(path, std::ios::binary);
    Record record;
    std::string command_line;
    std::getline(file, command_line);
    // The program comes first, quoted or not.
    std::size_t end =
        command_line.starts_with('"') ? command_line.find('"', 1) + 1 : command_line.find(' ');
    // find returns npos when no space follows an unquoted program; this clamps it to the line's
    // end.
    end = std::min(end, command_line.size());
    // Skips the spaces after the program. If nothing follows, arguments_text is empty.
    const std::size_t start = command_line.find_first_not_of(' ', end);
    record.arguments_text = start == std::string::npos ? "" : command_line.substr(start);
    // Every line after the first is one argument, as the recorder read it.
    for (std::string line; std::getline(file, line);) record.arguments.push_back(line);
    return record;
}

std::string env(const wchar_t* name) {
    wchar_t buffer[1024];
    const DWORD length = GetEnvironmentVariableW(name, buffer, 1024);
    // A result of 0 (unset) or at least 1024 (buffer too small) both give an empty string.
    return length > 0 && length < 1024 ? from_wide(std::wstring_view(buffer, length)) : "";
}

class InstallerLaunch : public ::testing::Test {
  protected:
    // Each test gets its own launcher and a copy of the recorder's bytes, read from the path given
    // by CORVELA_RECORDER.
    std::unique_ptr<InstallerLauncher> launcher = system_installer_launcher();
    std::vector<std::uint8_t> recorder = read_file(fs::path(to_wide(CORVELA_RECORDER)));
    std::vector<fs::path> cleanup;

    void TearDown() override {
        // Removes each remembered installer folder with all its contents.
        for (const fs::path& path : cleanup) fs::remove_all(path);
    }
    // On failure the test is marked failed and an empty path is returned. On success the parent
    // folder is remembered for TearDown, since each call creates its own folder.
    fs::path write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        auto path = launcher->write_installer(name, bytes);
        EXPECT_TRUE(path.ok()) << path.error();
        if (!path.ok()) return {};
        cleanup.push_back(path->parent_path());
        return *path;
    }
};

TEST_F(InstallerLaunch, WritesEachInstallerIntoANewPrivateFolder) {
    // With no recorder bytes, the later comparisons would prove nothing.
    ASSERT_FALSE(recorder.empty());
    const fs::path first = write("CorvelaSetup.exe", recorder);
    const fs::path second = write("CorvelaSetup.exe", recorder);
    EXPECT_NE(first.parent_path(), second.parent_path());
    EXPECT_EQ(read_file(first), recorder);
    EXPECT_EQ(first.filename(), L"CorvelaSetup.exe");
    // Empty names, parent references, separators of either kind and drive-relative names must all
    // be refused.
    for (const char* bad : {"", "..", "..\\evil.exe", "sub/evil.exe", "C:evil.exe"}) {
        EXPECT_FALSE(launcher->write_installer(bad, recorder).ok()) << bad;
    }
}

TEST_F(InstallerLaunch, AnInstallerExecutableGetsTheUpdateSwitches) {
    // The recorder executable must itself be classified as an installer executable.
    ASSERT_EQ(*updater::package_kind(recorder), PackageKind::WindowsExecutable);
    const fs::path path = write("CorvelaSetup.exe", recorder);
    const auto command =
        updater::windows_installer_command(PackageKind::WindowsExecutable, InstallMode::Passive,
                                           from_wide(path.wstring()), {}, {}, std::nullopt);
    EXPECT_EQ(command.program, from_wide(path.wstring()));

    ASSERT_TRUE(launcher->launch(command.program, command.arguments).ok());
    const Record record = wait_for_record(path);
    EXPECT_EQ(record.arguments_text, "/P /UPDATE /R /ARGS");
    EXPECT_EQ(record.arguments, (std::vector<std::string>{"/P", "/UPDATE", "/R", "/ARGS"}));
}

TEST_F(InstallerLaunch, TheProgramsOwnArgumentsReachTheInstallerIntact) {
    const fs::path path = write("CorvelaSetup.exe", recorder);
    // A space and an embedded quote check that quoting survives the round trip through one command
    // line.
    const std::vector<std::string> own = {"--profile", "two words", "quote\"d"};
    const auto command =
        updater::windows_installer_command(PackageKind::WindowsExecutable, InstallMode::Passive,
                                           from_wide(path.wstring()), own, {}, std::nullopt);
    ASSERT_TRUE(launcher->launch(command.program, command.arguments).ok());
    EXPECT_EQ(wait_for_record(path).arguments,
              (std::vector<std::string>{"/P", "/UPDATE", "/R", "/ARGS", "--profile", "two words",
                                        "quote\"d"}));
}

TEST_F(InstallerLaunch, AnMsiPackageGoesToTheSystemsMsiInstaller) {
    // A Windows folder of our own whose MSI installer is the stand-in.
    wchar_t temp[MAX_PATH + 1];
    // GetTempPathW returns the length it wrote, which bounds the wstring built from the buffer.
    const fs::path system_root = fs::path(std::wstring(temp, GetTempPathW(MAX_PATH + 1, temp))) /
                                 L"corvela-test-windows-folder";
    // Registered before creation, so TearDown removes the folder even if a later assertion stops
    // the test.
    cleanup.push_back(system_root);
    fs::create_directories(system_root / L"System32");
    // The recorder stands under the name the MSI command is expected to start.
    fs::copy_file(to_wide(CORVELA_RECORDER), system_root / L"System32" / L"msiexec.exe",
                  fs::copy_options::overwrite_existing);
    // Saved so the real value can be put back after launching.
    const std::string saved_root = env(L"SYSTEMROOT");
    ASSERT_TRUE(SetEnvironmentVariableW(L"SYSTEMROOT", system_root.c_str()));

    // Leading bytes that package_kind reports as an MSI package, as asserted below, padded with
    // zeros to 4096 bytes.
    std::vector<std::uint8_t> package = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    package.resize(4096, 0);
    ASSERT_EQ(*updater::package_kind(package), PackageKind::MsiPackage);
    const fs::path path = write("CorvelaSetup.msi", package);
    const std::string package_path = from_wide(path.wstring());
    const auto command = updater::windows_installer_command(
        PackageKind::MsiPackage, InstallMode::Passive, package_path, {}, {}, env(L"SYSTEMROOT"));
    const Status launched = launcher->launch(command.program, command.arguments);
    // Restored before the assertion, so a failed launch cannot leave the variable changed for
    // later tests.
    SetEnvironmentVariableW(L"SYSTEMROOT", to_wide(saved_root).c_str());
    ASSERT_TRUE(launched.ok()) << launched.error();

    EXPECT_EQ(command.program, from_wide((system_root / L"System32\\msiexec.exe").wstring()));
    const Record record = wait_for_record(system_root / L"System32" / L"msiexec.exe");
    // With no own arguments, LAUNCHAPPARGS is an empty quoted value.
    EXPECT_EQ(record.arguments_text, "/i " + package_path +
                                         " /passive /promptrestart AUTOLAUNCHAPP=True "
                                         "LAUNCHAPPARGS=\"\"");
}

TEST_F(InstallerLaunch, AProgramThatCannotStartIsAFailure) {
    const Status launched = launcher->launch("C:\\no\\such\\installer.exe", {"/P"});
    ASSERT_FALSE(launched.ok());
    EXPECT_TRUE(launched.error().starts_with("cannot start the installer: ")) << launched.error();
}

TEST_F(InstallerLaunch, ExitForInstallerEndsTheProcessWithStatusZero) {
    // Starts the recorder directly, not through the launcher. With this single argument it starts
    // a thread that sleeps forever and then calls exit_for_installer, so the process must end with
    // status 0 despite that thread.
    std::wstring command_line = L"\"" + to_wide(CORVELA_RECORDER) + L"\" --exit-for-installer";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &process));
    ASSERT_EQ(WaitForSingleObject(process.hProcess, 30000), WAIT_OBJECT_0);
    // Starts at 99, so a failed GetExitCodeProcess cannot pass as 0.
    DWORD status = 99;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    EXPECT_EQ(status, 0u);
}

}  // namespace
}  // namespace corvela
