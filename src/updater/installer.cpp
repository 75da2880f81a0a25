/*
 * Finds out what kind of update package some bytes hold and builds the command line that installs
 * it. package_kind matches leading signatures. windows_installer_command quotes the program's own
 * arguments by Windows rules. It then either passes them as switches to an installer executable or
 * packs them into msiexec properties. unpack_zip_installer takes the first .exe or .msi entry from
 * a zip.
 */
#include "updater/installer.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "platform/installer_launch.h"
#include "updater/zip_reader.h"

namespace corvela::updater {
namespace {

bool starts_with(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> prefix) {
    return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

// The installer executable's switches: the mode's own, "/UPDATE", "/R" (restart the program
// afterwards, not in basic-UI mode), "/ARGS" and the program's own arguments, then the
// configured extra arguments.
std::vector<std::string> executable_arguments(InstallMode mode,
                                              const std::vector<std::string>& own_arguments,
                                              const std::vector<std::string>& installer_args) {
    std::vector<std::string> arguments;
    // E.g. Quiet with own arguments ["--x"] gives /S /UPDATE /R /ARGS --x, followed by the extra
    // arguments. BasicUi adds neither a mode switch nor /R.
    if (mode == InstallMode::Passive) arguments.push_back("/P");
    if (mode == InstallMode::Quiet) arguments.push_back("/S");
    arguments.push_back("/UPDATE");
    if (mode != InstallMode::BasicUi) arguments.push_back("/R");
    arguments.push_back("/ARGS");
    arguments.insert(arguments.end(), own_arguments.begin(), own_arguments.end());
    arguments.insert(arguments.end(), installer_args.begin(), installer_args.end());
    return arguments;
}

std::string msi_mode_switch(InstallMode mode) {
    switch (mode) {
        case InstallMode::BasicUi:
            return "/qb+";
        case InstallMode::Quiet:
            return "/quiet";
        case InstallMode::Passive:
            // Passive, and any value outside the listed ones, reaches the return below.
            break;
    }
    return "/passive";
}

bool has_extension(std::string_view name, std::string_view extension) {
    // Needs a dot right before the extension, and the comparison lowercases only the name, so the
    // extension must be given in lower case. E.g. "setup.EXE" matches "exe", but "setupexe" and
    // "exe" do not.
    if (name.size() <= extension.size() || name[name.size() - extension.size() - 1] != '.') {
        return false;
    }
    std::string_view tail = name.substr(name.size() - extension.size());
    return std::equal(tail.begin(), tail.end(), extension.begin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == b;
    });
}

}  // namespace

Result<PackageKind> package_kind(std::span<const std::uint8_t> bytes) {
    static constexpr std::array<std::uint8_t, 2> exe{'M', 'Z'};
    static constexpr std::array<std::uint8_t, 8> msi{0xD0, 0xCF, 0x11, 0xE0,
                                                     0xA1, 0xB1, 0x1A, 0xE1};
    static constexpr std::array<std::uint8_t, 4> zip{'P', 'K', 0x03, 0x04};
    static constexpr std::array<std::uint8_t, 4> empty_zip{'P', 'K', 0x05, 0x06};
    static constexpr std::array<std::uint8_t, 4> elf{0x7F, 'E', 'L', 'F'};
    static constexpr std::array<std::uint8_t, 2> script{'#', '!'};
    // Tested in this order. Input shorter than a signature never matches it, and unmatched input,
    // including empty input, is an error.
    if (starts_with(bytes, exe)) return PackageKind::WindowsExecutable;
    if (starts_with(bytes, msi)) return PackageKind::MsiPackage;
    if (starts_with(bytes, zip) || starts_with(bytes, empty_zip)) return PackageKind::ZipArchive;
    if (starts_with(bytes, elf) || starts_with(bytes, script)) return PackageKind::LinuxExecutable;
    return Err("the update package is of an unknown kind");
}

std::string quote_windows_argument(std::string_view argument) {
    // Returned as is only when non-empty and free of whitespace and quotes. An empty argument
    // becomes "" so it still counts as one argument.
    if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string_view::npos) {
        return std::string(argument);
    }
    // Backslashes are literal except before a quote, where each one must be doubled.
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    // Backslashes are counted until the next character decides their fate. Before a quote they are
    // doubled, plus one more to escape the quote, so a\"b becomes "a\\\"b". Before anything else
    // they stay as they are.
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            quoted.append(backslashes * 2 + 1, '\\');
        } else {
            quoted.append(backslashes, '\\');
        }
        backslashes = 0;
        quoted.push_back(c);
    }
    quoted.append(backslashes * 2, '\\');
    quoted.push_back('"');
    return quoted;
}

std::string msiexec_path(const std::optional<std::string>& system_root) {
    if (!system_root) return "msiexec.exe";
    return *system_root + "\\System32\\msiexec.exe";
}

InstallerCommand windows_installer_command(PackageKind kind, InstallMode mode,
                                           const std::string& package_path,
                                           const std::vector<std::string>& own_arguments,
                                           const std::vector<std::string>& installer_args,
                                           const std::optional<std::string>& system_root) {
    std::vector<std::string> own_tokens;
    // Quoted once here, so the same tokens serve both the executable's switches and the MSI
    // property below.
    for (const std::string& argument : own_arguments) {
        own_tokens.push_back(quote_windows_argument(argument));
    }
    if (kind != PackageKind::MsiPackage) {
        return {package_path, executable_arguments(mode, own_tokens, installer_args)};
    }

    std::vector<std::string> arguments{"/i", quote_windows_argument(package_path),
                                       msi_mode_switch(mode), "/promptrestart"};
    arguments.insert(arguments.end(), installer_args.begin(), installer_args.end());
    arguments.push_back("AUTOLAUNCHAPP=True");
    // A property value in double quotes writes a quote of its own as two.
    std::string launch_args;
    // Each quote in the joined tokens is doubled, so the token "a b" becomes ""a b"" inside the
    // property's own quotes.
    for (char c : join_arguments(own_tokens)) {
        launch_args += c == '"' ? std::string("\"\"") : std::string(1, c);
    }
    arguments.push_back("LAUNCHAPPARGS=\"" + launch_args + "\"");
    return {msiexec_path(system_root), std::move(arguments)};
}

InstallerCommand linux_installer_command(InstallMode mode, const std::string& package_path,
                                         const std::vector<std::string>& own_arguments,
                                         const std::vector<std::string>& installer_args) {
    return {package_path, executable_arguments(mode, own_arguments, installer_args)};
}

Result<UnpackedInstaller> unpack_zip_installer(std::span<const std::uint8_t> archive,
                                               std::size_t max_bytes) {
    auto is_installer = [](std::string_view name) {
        return has_extension(name, "exe") || has_extension(name, "msi");
    };
    Result<ZipFile> file = unzip_first(archive, is_installer, max_bytes);
    if (!file) return Err(file.error());
    PackageKind kind =
        has_extension(file->name, "msi") ? PackageKind::MsiPackage : PackageKind::WindowsExecutable;
    return UnpackedInstaller{kind, std::move(file->bytes)};
}

}  // namespace corvela::updater
