/*
 * Puts a downloaded installer into a fresh folder under the user's temporary folder and starts it
 * through the shell; it also returns the program's own command-line arguments. write_installer
 * checks the file name, creates a randomly named folder, writes the bytes with CREATE_NEW, and
 * flushes and closes before returning the path. launch opens a program with ShellExecuteW. Each
 * failure text joins what was being attempted with the thread's last error, so failure must run
 * straight after the call that failed.
 */
#include "platform/installer_launch.h"

#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <memory>
#include <random>

#include "platform/windows/error_text.h"
#include "platform/windows/scoped_handle.h"
#include "platform/windows/wide_text.h"

namespace corvela {
namespace {

struct LocalFreeDeleter {
    void operator()(wchar_t** p) const { LocalFree(p); }
};

std::string failure(const std::string& what) {
    return what + ": " + last_error_text();
}

// A single name component: "setup.exe" passes, while "", "..", "a\\b.exe", "a/b.exe" and "C:x.exe"
// are refused, so the file cannot land outside the new folder.
bool is_plain_file_name(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("\\/:") == std::string_view::npos;
}

// A folder of our own under the user's temporary folder, which only this user can reach.
Result<std::wstring> create_private_folder() {
    std::wstring base(MAX_PATH + 1, L'\0');
    const DWORD length = GetTempPathW(static_cast<DWORD>(base.size()), base.data());
    // GetTempPathW returns the needed size when the buffer is too small, and 0 on failure.
    if (length == 0 || length > base.size())
        return Err(failure("cannot find the temporary folder"));
    base.resize(length);
    std::random_device random;
    for (int attempt = 0; attempt < 16; ++attempt) {
        wchar_t name[32];
        // Two random 32-bit values give 16 hex digits; the temporary path already ends with a
        // backslash, so the name is appended directly.
        std::swprintf(name, 32, L"corvela-update-%08x%08x", random(), random());
        std::wstring folder = base + name;
        if (CreateDirectoryW(folder.c_str(), nullptr)) return folder;
        // Only a name clash leads to another try; any other error ends at once.
        if (GetLastError() != ERROR_ALREADY_EXISTS) {
            return Err(failure("cannot create a folder for the installer"));
        }
    }
    // After 16 names that all existed, the search gives up.
    return Err("cannot create a folder for the installer: every name was taken");
}

class WindowsInstallerLauncher final : public InstallerLauncher {
  public:
    Result<std::filesystem::path> write_installer(std::string_view file_name,
                                                  std::span<const std::uint8_t> bytes) override {
        if (!is_plain_file_name(file_name)) return Err("invalid installer file name");
        auto folder = create_private_folder();
        if (!folder) return Err(folder.error());
        const std::wstring path = *folder + L"\\" + to_wide(file_name);
        // CREATE_NEW refuses an existing file, and share mode 0 keeps other openers out while the
        // bytes are written.
        FileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.valid()) return Err(failure("cannot write the installer"));
        std::size_t written = 0;
        while (written < bytes.size()) {
            // Chunks of at most 1 << 20 bytes (1 MiB) keep each length within a DWORD.
            const DWORD chunk =
                static_cast<DWORD>(std::min<std::size_t>(bytes.size() - written, 1 << 20));
            DWORD done = 0;
            if (!WriteFile(file.get(), bytes.data() + written, chunk, &done, nullptr)) {
                return Err(failure("cannot write the installer"));
            }
            written += done;
        }
        // The data is flushed, and a failed close is reported too, so a returned path means the
        // whole file was written.
        if (!FlushFileBuffers(file.get()) || !file.close()) {
            return Err(failure("cannot write the installer"));
        }
        return std::filesystem::path(path);
    }

    Status launch(const std::string& program, const std::vector<std::string>& arguments) override {
        const std::wstring wide_program = to_wide(program);
        const std::wstring wide_arguments = to_wide(join_arguments(arguments));
        // The error is cleared first so that a failure report does not show an error left from an
        // earlier call.
        SetLastError(ERROR_SUCCESS);
        const auto result = reinterpret_cast<INT_PTR>(
            ShellExecuteW(nullptr, L"open", wide_program.c_str(), wide_arguments.c_str(), nullptr,
                          SW_SHOWNORMAL));
        // Values above 32 mean the program was started.
        if (result > 32) return {};
        // When ShellExecuteW set no error, its return code (32 or below) is stored as the last
        // error so the text still shows a code.
        if (GetLastError() == ERROR_SUCCESS) SetLastError(static_cast<DWORD>(result));
        return Err(failure("cannot start the installer"));
    }

    std::vector<std::string> own_arguments() override {
        int count = 0;
        std::unique_ptr<wchar_t*, LocalFreeDeleter> argv(
            CommandLineToArgvW(GetCommandLineW(), &count));
        std::vector<std::string> arguments;
        // Index 0, the program itself, is skipped; if the command line cannot be split, the result
        // is empty.
        for (int i = 1; argv && i < count; ++i) arguments.push_back(from_wide(argv.get()[i]));
        return arguments;
    }
};

}  // namespace

std::unique_ptr<InstallerLauncher> system_installer_launcher() {
    return std::make_unique<WindowsInstallerLauncher>();
}

}  // namespace corvela
