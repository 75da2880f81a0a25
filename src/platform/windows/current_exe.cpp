#include "platform/current_exe.h"

#include <windows.h>

#include "platform/windows/error_text.h"
#include "platform/windows/wide_text.h"

namespace corvela {

Result<std::string> current_executable_path() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        SetLastError(ERROR_SUCCESS);
        const DWORD length =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return Err(last_error_text());
        // A full buffer means the path was cut short: try again with more room.
        if (length < buffer.size() && GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
            buffer.resize(length);
            return from_wide(buffer);
        }
        if (buffer.size() >= 32768) return Err("executable path too long");
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace corvela
