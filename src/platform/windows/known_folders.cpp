/*
 * Resolves the current user's known folders to UTF-8 paths through SHGetKnownFolderPath, freeing
 * its buffer with CoTaskMemFree, and derives the local application-data folder from them.
 */
#include "platform/windows/known_folders.h"

#include <memory>

#include "platform/windows/wide_text.h"

namespace corvela {
namespace {

struct CoTaskMemDeleter {
    void operator()(wchar_t* p) const { CoTaskMemFree(p); }
};

}  // namespace

std::optional<std::string> known_folder_path(REFKNOWNFOLDERID folder) {
    wchar_t* raw = nullptr;
    const HRESULT result = SHGetKnownFolderPath(folder, KF_FLAG_DEFAULT, nullptr, &raw);
    std::unique_ptr<wchar_t, CoTaskMemDeleter> path(raw);  // released even after a failure
    if (FAILED(result) || !path) return std::nullopt;
    return from_wide_strict(path.get());
}

Result<std::filesystem::path> local_app_data_folder() {
    auto folder = known_folder_path(FOLDERID_LocalAppData);
    if (!folder) return Err("unknown path");
    // The strict conversion guarantees a lossless round trip, so converting back to UTF-16 gives
    // the folder's exact path.
    return std::filesystem::path(to_wide(*folder));
}

}  // namespace corvela
