#pragma once
// What an update package is and how its installer is started, as plain functions: the
// package's kind from its first bytes, and the installer's arguments for each install mode.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "config/updater_settings.h"

namespace corvela::updater {

enum class PackageKind {
    WindowsExecutable,  // "MZ"
    MsiPackage,         // compound file: D0 CF 11 E0 A1 B1 1A E1
    ZipArchive,         // holds an installer executable or MSI package
    LinuxExecutable,    // an ELF program or a "#!" script
};

Result<PackageKind> package_kind(std::span<const std::uint8_t> bytes);

// A program and its arguments. For Windows the arguments are command-line tokens, quoted
// where they must be, that are joined with single spaces; for Linux they are the argument
// vector itself.
struct InstallerCommand {
    std::string program;
    std::vector<std::string> arguments;
};

// Quotes one argument so that the Windows command-line rules read it back unchanged.
std::string quote_windows_argument(std::string_view argument);

// The system's MSI installer under the Windows folder, or plain "msiexec.exe" without one.
std::string msiexec_path(const std::optional<std::string>& system_root);

// The Windows installer for an executable or MSI package stored at `package_path`.
// `own_arguments` are this program's command-line arguments, for the restarted program.
InstallerCommand windows_installer_command(PackageKind kind, InstallMode mode,
                                           const std::string& package_path,
                                           const std::vector<std::string>& own_arguments,
                                           const std::vector<std::string>& installer_args,
                                           const std::optional<std::string>& system_root);

// The Linux build's package is itself an installer executable; it takes the same switches
// as the Windows installer executable, as separate arguments.
InstallerCommand linux_installer_command(InstallMode mode, const std::string& package_path,
                                         const std::vector<std::string>& own_arguments,
                                         const std::vector<std::string>& installer_args);

// Takes the installer out of a ZIP package: its first entry whose extension is "exe" or
// "msi", in any letter case. Entries over `max_bytes` unpacked are refused.
struct UnpackedInstaller {
    PackageKind kind;  // WindowsExecutable or MsiPackage
    std::vector<std::uint8_t> bytes;
};
Result<UnpackedInstaller> unpack_zip_installer(std::span<const std::uint8_t> archive,
                                               std::size_t max_bytes);

}  // namespace corvela::updater
