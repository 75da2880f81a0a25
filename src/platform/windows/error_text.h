#pragma once
// Texts of Windows failures: a message, then the HRESULT as " (0x8007xxxx)".

#include <windows.h>

#include <string>

namespace corvela {

// The system's message for `code`; an HRESULT with the NT facility bit takes the message of
// that NT status from ntdll. Trailing white space and line ends are removed.
std::string system_message(HRESULT code);

// "{message} (0x{code})", or "0x{code}" alone when the message is empty.
std::string hresult_text(const std::string& message, HRESULT code);

// The text of a failed COM call: the description of the thread's COM error object when there
// is one (taking it), otherwise the system's message.
std::string com_error_text(HRESULT code);

// The text of the thread's last system error, without any COM error object.
std::string last_error_text();

}  // namespace corvela
