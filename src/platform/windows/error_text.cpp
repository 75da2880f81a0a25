/*
 * Builds the error texts of the Windows layer. system_message fetches a message through
 * FormatMessageW, from ntdll for codes with the NT facility bit, and trims trailing white space.
 * hresult_text appends the code in hex. com_error_text and last_error_text feed either the COM
 * error object's description or the system message into it. Buffers from the system are owned by
 * unique_ptrs whose deleters call LocalFree or SysFreeString.
 */
#include "platform/windows/error_text.h"

#include <oleauto.h>
#include <wrl/client.h>

#include <cstdio>
#include <memory>

#include "platform/windows/wide_text.h"

namespace corvela {
namespace {

constexpr HRESULT kFacilityNtBit = 0x10000000;

std::string trim_end(std::wstring text) {
    // 0x09 to 0x0D are tab, line feed, vertical tab, form feed and carriage return, so the CR LF
    // that system messages end with is removed.
    while (!text.empty() && (text.back() == L' ' || (text.back() >= 0x09 && text.back() <= 0x0D))) {
        text.pop_back();
    }
    return from_wide(text);
}

struct LocalFreeDeleter {
    void operator()(wchar_t* p) const { LocalFree(p); }
};

struct BstrDeleter {
    void operator()(wchar_t* p) const { SysFreeString(p); }
};

}  // namespace

std::string system_message(HRESULT code) {
    DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS;
    HMODULE source = nullptr;
    DWORD id = static_cast<DWORD>(code);
    if (code & kFacilityNtBit) {
        source = GetModuleHandleW(L"ntdll.dll");
        flags |= FORMAT_MESSAGE_FROM_HMODULE;
        // The NT bit is cleared so the remaining value matches the NT status's message ID in
        // ntdll.
        id &= ~static_cast<DWORD>(kFacilityNtBit);
    } else {
        flags |= FORMAT_MESSAGE_FROM_SYSTEM;
    }
    wchar_t* buffer = nullptr;
    const DWORD length =
        FormatMessageW(flags, source, id, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::unique_ptr<wchar_t, LocalFreeDeleter> owned(buffer);
    // When no message is found the result is empty, so hresult_text then gives the hex code alone.
    if (length == 0 || !buffer) return std::string();
    return trim_end(std::wstring(buffer, length));
}

std::string hresult_text(const std::string& message, HRESULT code) {
    char hex[16];
    // "0x" plus eight upper-case hex digits and the terminator fit in 16 chars;
    // HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED) prints as "0x80070005".
    std::snprintf(hex, sizeof hex, "0x%08lX", static_cast<unsigned long>(code));
    return message.empty() ? std::string(hex) : message + " (" + hex + ")";
}

std::string com_error_text(HRESULT code) {
    Microsoft::WRL::ComPtr<IErrorInfo> info;
    // GetErrorInfo returns S_FALSE when the thread has no error object, so only S_OK counts.
    if (GetErrorInfo(0, info.GetAddressOf()) == S_OK && info) {
        BSTR description = nullptr;
        if (SUCCEEDED(info->GetDescription(&description)) && description) {
            std::unique_ptr<wchar_t, BstrDeleter> owned(description);
            return hresult_text(trim_end(std::wstring(description, SysStringLen(description))),
                                code);
        }
    }
    return hresult_text(system_message(code), code);
}

std::string last_error_text() {
    const HRESULT code = HRESULT_FROM_WIN32(GetLastError());
    return hresult_text(system_message(code), code);
}

}  // namespace corvela
