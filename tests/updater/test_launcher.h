#pragma once
// The system's installer hand-over for tests: the installer is really written and started,
// but ending the process is counted and thrown instead, and the own arguments are fixed.

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/installer_launch.h"

namespace corvela::updater::testing {

struct ExitedForInstaller {};

class TestLauncher final : public InstallerLauncher {
  public:
    explicit TestLauncher(std::vector<std::string> own = {}, std::atomic<int>* exits = nullptr)
        : own_(std::move(own)), exits_(exits) {}

    Result<std::filesystem::path> write_installer(std::string_view name,
                                                  std::span<const std::uint8_t> bytes) override {
        Result<std::filesystem::path> path = system_->write_installer(name, bytes);
        if (path) written = *path;
        return path;
    }
    Status launch(const std::string& program, const std::vector<std::string>& arguments) override {
        ++launches;
        return system_->launch(program, arguments);
    }
    std::vector<std::string> own_arguments() override { return own_; }
    [[noreturn]] void exit_for_installer() override {
        if (exits_) ++*exits_;
        throw ExitedForInstaller{};
    }

    std::filesystem::path written;
    int launches = 0;

  private:
    std::vector<std::string> own_;
    std::atomic<int>* exits_;
    std::unique_ptr<InstallerLauncher> system_ = system_installer_launcher();
};

}  // namespace corvela::updater::testing
