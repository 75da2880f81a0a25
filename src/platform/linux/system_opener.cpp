// The desktop's default application for a URI scheme, as recorded in mimeapps.list, is
// started through GIO. GIO passes the address to the handler as a single argument vector
// entry (no shell is involved) and spawns it detached, so nothing waits for it and no
// zombie is left behind.

#include "platform/system_opener.h"

#include <gio/gio.h>

#include <memory>

namespace corvela {
namespace {

struct GErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};

}  // namespace

Status open_with_system(const std::string& address) {
    GError* raw_error = nullptr;
    const gboolean started =
        g_app_info_launch_default_for_uri(address.c_str(), nullptr, &raw_error);
    std::unique_ptr<GError, GErrorFree> error(raw_error);
    if (started) return {};
    return Err("cannot open " + address + ": " +
               (error ? std::string(error->message) : std::string("no handler")));
}

}  // namespace corvela
