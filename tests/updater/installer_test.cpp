/*
 * Checks the steps of installing an update that need no running installer. It covers telling the
 * package kind from its first bytes and building Windows and Linux installer command lines for
 * each install mode. It also covers quoting Windows arguments so they read back unchanged, and
 * taking the installer out of a zip package under a size limit. The zip cases compare the unpacked
 * bytes with the standalone installer fixtures from the shared fixture folder.
 */
#include "updater/installer.h"

#include <gtest/gtest.h>

#include "fixtures.h"
#include "platform/installer_launch.h"

namespace corvela::updater {
namespace {

using testing::fixture;
using testing::read_bytes;

// Takes ints so byte values and character literals can be mixed in one list. Each value is
// narrowed to a uint8_t.
std::vector<std::uint8_t> bytes(std::initializer_list<int> values) {
    return {values.begin(), values.end()};
}

TEST(InstallerTest, PackageKindFromTheFirstBytes) {
    struct Case {
        std::vector<std::uint8_t> start;
        std::optional<PackageKind> kind;
    };
    // Two bytes are enough for the Windows executable and zip cases, but the MsiPackage start
    // needs all eight bytes shown, since its seven-byte prefix is refused. Matching is
    // case-sensitive, as lowercase mz fails. An empty or one-byte input gives an error rather than
    // a kind.
    for (const Case& c : std::vector<Case>{
             {bytes({'M', 'Z', 0x90, 0}), PackageKind::WindowsExecutable},
             {bytes({'M', 'Z'}), PackageKind::WindowsExecutable},
             {bytes({0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1, 0}), PackageKind::MsiPackage},
             {bytes({0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A}), std::nullopt},
             {bytes({'P', 'K', 3, 4, 20}), PackageKind::ZipArchive},
             {bytes({'P', 'K', 5, 6}), PackageKind::ZipArchive},
             {bytes({0x7F, 'E', 'L', 'F', 2}), PackageKind::LinuxExecutable},
             {bytes({'#', '!', '/', 'b'}), PackageKind::LinuxExecutable},
             {bytes({'m', 'z'}), std::nullopt},
             {bytes({'M'}), std::nullopt},
             {bytes({}), std::nullopt},
             {bytes({'%', 'P', 'D', 'F'}), std::nullopt},
         }) {
        Result<PackageKind> kind = package_kind(c.start);
        // A failed result must line up with an expected nullopt. The kinds are compared only when
        // both sides hold one.
        EXPECT_EQ(kind.ok(), c.kind.has_value());
        if (kind.ok() && c.kind) {
            EXPECT_EQ(*kind, *c.kind);
        }
    }
}

// Every install mode and package kind, with and without the program's own and extra arguments.
TEST(InstallerTest, WindowsArgumentsForEveryModeAndKind) {
    // The spaced path checks that the MSI path is quoted after /i. An executable's own path goes
    // into program and never into the argument line.
    const std::string path = "C:\\Users\\Ann Lee\\AppData\\Local\\Temp\\u\\installer.msi";
    const std::string exe = "C:\\Temp\\u\\installer.exe";
    const std::vector<std::string> none, own{"--flag", "two words"}, extra{"/D=C:\\Apps"};
    struct Case {
        PackageKind kind;
        InstallMode mode;
        const std::vector<std::string>& own;
        const std::vector<std::string>& extra;
        std::string program;
        std::string line;
    };
    const std::string msiexec = "C:\\Windows\\System32\\msiexec.exe";
    const std::string quoted = "\"" + path + "\"";
    // For executables, Passive and Quiet put /P or /S and /R around /UPDATE, and BasicUi has
    // neither. Then come /ARGS, the own arguments and the extra ones. For MSI, msiexec gets /i,
    // the quoted path, /passive, /quiet or /qb+, /promptrestart and the extra arguments. The own
    // arguments go inside LAUNCHAPPARGS, where the inner quotes around two words are doubled.
    for (const Case& c : std::vector<Case>{
             {PackageKind::WindowsExecutable, InstallMode::Passive, none, none, exe,
              "/P /UPDATE /R /ARGS"},
             {PackageKind::WindowsExecutable, InstallMode::Quiet, none, none, exe,
              "/S /UPDATE /R /ARGS"},
             {PackageKind::WindowsExecutable, InstallMode::BasicUi, none, none, exe,
              "/UPDATE /ARGS"},
             {PackageKind::WindowsExecutable, InstallMode::Passive, own, extra, exe,
              "/P /UPDATE /R /ARGS --flag \"two words\" /D=C:\\Apps"},
             {PackageKind::WindowsExecutable, InstallMode::BasicUi, own, extra, exe,
              "/UPDATE /ARGS --flag \"two words\" /D=C:\\Apps"},
             {PackageKind::MsiPackage, InstallMode::Passive, none, none, msiexec,
              "/i " + quoted + " /passive /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS=\"\""},
             {PackageKind::MsiPackage, InstallMode::Quiet, none, none, msiexec,
              "/i " + quoted + " /quiet /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS=\"\""},
             {PackageKind::MsiPackage, InstallMode::BasicUi, none, none, msiexec,
              "/i " + quoted + " /qb+ /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS=\"\""},
             {PackageKind::MsiPackage, InstallMode::Passive, own, extra, msiexec,
              "/i " + quoted +
                  " /passive /promptrestart /D=C:\\Apps AUTOLAUNCHAPP=True "
                  "LAUNCHAPPARGS=\"--flag \"\"two words\"\"\""},
         }) {
        // The last argument is the Windows folder that msiexec is found under. The package path
        // only appears in the MSI line.
        const std::string& package = c.kind == PackageKind::MsiPackage ? path : exe;
        InstallerCommand command = windows_installer_command(c.kind, c.mode, package, c.own,
                                                             c.extra, std::string("C:\\Windows"));
        EXPECT_EQ(command.program, c.program);
        EXPECT_EQ(join_arguments(command.arguments), c.line);
    }
    // Without a Windows folder, the bare msiexec.exe name is used as the program.
    EXPECT_EQ(windows_installer_command(PackageKind::MsiPackage, InstallMode::Passive, path, none,
                                        none, std::nullopt)
                  .program,
              "msiexec.exe");
}

TEST(InstallerTest, LinuxInstallerTakesTheSameSwitchesAsAnArgumentVector) {
    // On Linux the same switches are passed as separate arguments, so two words and the embedded
    // quote stay exactly as given, with no quoting.
    InstallerCommand passive = linux_installer_command(InstallMode::Passive, "/tmp/u/installer",
                                                       {"two words", "a\"b"}, {"--extra"});
    EXPECT_EQ(passive.program, "/tmp/u/installer");
    EXPECT_EQ(passive.arguments, (std::vector<std::string>{"/P", "/UPDATE", "/R", "/ARGS",
                                                           "two words", "a\"b", "--extra"}));
    EXPECT_EQ(linux_installer_command(InstallMode::Quiet, "/i", {}, {}).arguments,
              (std::vector<std::string>{"/S", "/UPDATE", "/R", "/ARGS"}));
    EXPECT_EQ(linux_installer_command(InstallMode::BasicUi, "/i", {}, {}).arguments,
              (std::vector<std::string>{"/UPDATE", "/ARGS"}));
}

TEST(InstallerTest, WindowsQuotingReadsBackUnchanged) {
    struct Case {
        std::string argument;
        std::string quoted;
    };
    for (const Case& c : std::vector<Case>{
             {"plain", "plain"},
             {"C:\\dir\\file", "C:\\dir\\file"},
             {"", "\"\""},
             {"two words", "\"two words\""},
             {"tab\there", "\"tab\there\""},
             {"say \"hi\"", "\"say \\\"hi\\\"\""},
             {"C:\\dir with space\\", "\"C:\\dir with space\\\\\""},
             {"a\\\"b", "\"a\\\\\\\"b\""},
         }) {
        EXPECT_EQ(quote_windows_argument(c.argument), c.quoted) << c.argument;
    }
}

TEST(InstallerTest, ZipPackagesGiveTheirFirstInstaller) {
    struct Case {
        const char* archive;
        PackageKind kind;
        const char* expected;
    };
    for (const Case& c : std::vector<Case>{
             {"setup-deflated.zip", PackageKind::WindowsExecutable, "installer.exe.bin"},
             {"setup-stored.zip", PackageKind::MsiPackage, "installer.msi.bin"},
         }) {
        std::vector<std::uint8_t> archive = read_bytes(fixture(c.archive));
        // value_or turns a failed kind into LinuxExecutable, so a bad read fails this check
        // instead of dereferencing an error.
        ASSERT_EQ(package_kind(archive).value_or(PackageKind::LinuxExecutable),
                  PackageKind::ZipArchive);
        // 1 << 20 caps the unpacked size at 1048576 bytes, enough for both fixtures here.
        Result<UnpackedInstaller> installer = unpack_zip_installer(archive, 1 << 20);
        ASSERT_TRUE(installer.ok()) << c.archive << ": " << installer.error();
        // Each archive must give the kind and the exact bytes of the matching standalone installer
        // fixture.
        EXPECT_EQ(installer->kind, c.kind) << c.archive;
        EXPECT_EQ(installer->bytes, read_bytes(fixture(c.expected))) << c.archive;
    }
}

TEST(InstallerTest, BrokenOrUnfitZipPackagesAreRefused) {
    std::vector<std::uint8_t> good = read_bytes(fixture("setup-deflated.zip"));
    // An archive whose entries hold no wanted file gives exactly this message.
    EXPECT_EQ(unpack_zip_installer(read_bytes(fixture("no-installer.zip")), 1 << 20).error(),
              "the archive holds no wanted file");
    // Over the size limit once unpacked.
    EXPECT_FALSE(unpack_zip_installer(good, 1000).ok());

    // A flipped byte inside the compressed installer: inflating or the checksum fails.
    std::vector<std::uint8_t> corrupt = good;
    std::size_t entry = std::string(good.begin(), good.end()).find("bin/Setup.EXE");
    ASSERT_NE(entry, std::string::npos);
    // The 13 steps past the characters of bin/Setup.EXE itself, found by searching the archive as
    // text.
    corrupt[entry + 13 + 40] ^= 0xFF;
    EXPECT_FALSE(unpack_zip_installer(corrupt, 1 << 20).ok());

    // Cut short anywhere: every offset is checked against the archive's end.
    for (std::size_t size : {std::size_t{0}, std::size_t{10}, good.size() / 2, good.size() - 1}) {
        std::vector<std::uint8_t> cut(good.begin(), good.begin() + size);
        EXPECT_FALSE(unpack_zip_installer(cut, 1 << 20).ok()) << size;
    }
}

}  // namespace
}  // namespace corvela::updater
