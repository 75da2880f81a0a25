// A stand-in installer: writes how it was started into "<its own path>.args" (the whole
// command line, then the arguments it reads back, one per line) and exits. With the single
// argument "--exit-for-installer" it instead ends itself the way the program does for an
// installer, while another thread is still running.
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/current_exe.h"
#include "platform/installer_launch.h"
#include "platform/windows/wide_text.h"

int main() {
    auto launcher = corvela::system_installer_launcher();
    const std::vector<std::string> arguments = launcher->own_arguments();
    if (arguments.size() == 1 && arguments[0] == "--exit-for-installer") {
        std::thread([] { Sleep(INFINITE); }).detach();
        launcher->exit_for_installer();
    }
    auto self = corvela::current_executable_path();
    if (!self) return 2;
    const std::wstring record = corvela::to_wide(*self + ".args");
    const std::wstring partial = record + L".partial";
    {
        std::ofstream out(std::filesystem::path(partial), std::ios::binary);
        out << corvela::from_wide(GetCommandLineW()) << '\n';
        for (const std::string& argument : arguments) out << argument << '\n';
        if (!out.flush()) return 2;
    }
    // Renamed into place, so the test never reads half a record.
    return MoveFileExW(partial.c_str(), record.c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : 2;
}
