#pragma once
// Handing the process over to an update's installer: the installer file is written into a
// private temporary folder, started detached, and then this process ends.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace corvela {

class InstallerLauncher {
  public:
    virtual ~InstallerLauncher() = default;

    // Writes `bytes` as `file_name` into a new temporary folder that only this user can
    // enter, and makes the file executable by its owner. Returns the file's path.
    virtual Result<std::filesystem::path> write_installer(std::string_view file_name,
                                                          std::span<const std::uint8_t> bytes) = 0;

    // Starts `program` detached from this process and returns once it has started. On Linux
    // `arguments` are its argument vector; on Windows they are command-line tokens, joined
    // with single spaces and opened with the "open" verb.
    virtual Status launch(const std::string& program,
                          const std::vector<std::string>& arguments) = 0;

    // The arguments this process was started with, without the program itself.
    virtual std::vector<std::string> own_arguments() = 0;

    // Ends this process with status 0, without running further code of the program.
    [[noreturn]] virtual void exit_for_installer();
};

// Command-line tokens joined with single spaces: the Windows command line after the program.
std::string join_arguments(const std::vector<std::string>& arguments);

// The running system's launcher.
std::unique_ptr<InstallerLauncher> system_installer_launcher();

}  // namespace corvela
