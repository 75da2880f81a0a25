#pragma once
// Handing an address to the system's own handler for its scheme: the default browser for
// web links, the mail program for mailto, the telephony program for tel.

#include <string>

#include "base/result.h"

namespace corvela {

// Starts the default handler for the address's scheme with the address as one argument
// and returns without waiting for it. Fails when no handler could be started.
Status open_with_system(const std::string& address);

}  // namespace corvela
