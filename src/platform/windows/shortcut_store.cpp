/*
 * Reads and rewrites .lnk shortcuts for the shared shortcut logic. WindowsShortcutStore lists the
 * places to search (desktop, programs menu, pinned taskbar), walks their subfolders and opens
 * shortcut files as ShellLinkShortcut objects, which wrap the shell-link COM object together with
 * its IPersistFile. enter_thread must be called on a thread before open there, because creating
 * the COM object needs an apartment. Changes are written back with save and announced to the shell
 * through the notify methods. Texts cross the API as UTF-8 and are converted to UTF-16 at each
 * call.
 */
#include "platform/windows/shortcut_store.h"

#include <objbase.h>
#include <shlobj.h>
#include <wrl/client.h>

#include <memory>

#include "platform/windows/error_text.h"
#include "platform/windows/known_folders.h"
#include "platform/windows/scoped_handle.h"
#include "platform/windows/wide_text.h"

namespace corvela {
namespace {

using Microsoft::WRL::ComPtr;

// A single-threaded COM apartment for the refresh thread. COM is left as it was when it
// could not be entered (another apartment model already chosen on this thread, say).
class ComApartment final : public ShortcutThreadScope {
  public:
    ComApartment() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~ComApartment() override {
        // S_FALSE (already entered with the same model) also succeeds and must be balanced as
        // well; a failure such as a changed mode is left untouched.
        if (SUCCEEDED(result_)) CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

  private:
    HRESULT result_;
};

class ShellLinkShortcut final : public Shortcut {
  public:
    // Holds two interfaces of the same shell-link object and the path it was loaded from, which
    // save writes back to.
    ShellLinkShortcut(ComPtr<IShellLinkW> link, ComPtr<IPersistFile> file, std::wstring path)
        : link_(std::move(link)), file_(std::move(file)), path_(std::move(path)) {}

    Result<std::string> target() override {
        // The buffer is zeroed so that wide_buffer_to_string finds an end even if the call writes
        // nothing.
        std::array<wchar_t, LINK_BUFFER_UNITS> buffer{};
        const HRESULT result =
            link_->GetPath(buffer.data(), static_cast<int>(buffer.size()), nullptr, 0);
        if (FAILED(result)) return Err(com_error_text(result));
        return wide_buffer_to_string(buffer);
    }

    Result<ShortcutIconLocation> icon_location() override {
        std::array<wchar_t, LINK_BUFFER_UNITS> buffer{};
        int index = 0;
        // The icon's index within the file comes back through `index` beside the path.
        const HRESULT result =
            link_->GetIconLocation(buffer.data(), static_cast<int>(buffer.size()), &index);
        if (FAILED(result)) return Err(com_error_text(result));
        return ShortcutIconLocation{wide_buffer_to_string(buffer), index};
    }

    Status set_icon_location(const std::string& path, int index) override {
        const HRESULT result = link_->SetIconLocation(to_wide(path).c_str(), index);
        if (FAILED(result)) return Err(com_error_text(result));
        return {};
    }

    Status save() override {
        // TRUE makes the saved path the object's current file.
        const HRESULT result = file_->Save(path_.c_str(), TRUE);
        if (FAILED(result)) return Err(com_error_text(result));
        return {};
    }

  private:
    ComPtr<IShellLinkW> link_;
    ComPtr<IPersistFile> file_;
    std::wstring path_;
};

}  // namespace

std::string wide_buffer_to_string(const std::array<wchar_t, LINK_BUFFER_UNITS>& buffer) {
    // Without a zero unit, all LINK_BUFFER_UNITS units are taken.
    std::wstring_view text(buffer.data(), buffer.size());
    if (const auto end = text.find(L'\0'); end != std::wstring_view::npos)
        text = text.substr(0, end);
    return from_wide(text);
}

bool is_searchable_subfolder(DWORD attributes, DWORD reparse_tag) {
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
    // The reparse tag is only checked when the entry is a reparse point; a reparse-point folder
    // whose tag is no name surrogate is still searched, while symbolic links and junctions are
    // skipped so the search cannot loop.
    return !((attributes & FILE_ATTRIBUTE_REPARSE_POINT) && IsReparseTagNameSurrogate(reparse_tag));
}

std::unique_ptr<ShortcutThreadScope> WindowsShortcutStore::enter_thread() {
    return std::make_unique<ComApartment>();
}

std::string WindowsShortcutStore::shortcut_file_name(std::string_view display_name) const {
    return std::string(display_name) + ".lnk";
}

std::vector<ShortcutPlace> WindowsShortcutStore::places() {
    std::vector<ShortcutPlace> places;
    // A folder that cannot be resolved is left out, so the list may be shorter or empty; the
    // second member is true only for the programs folder.
    if (auto desktop = known_folder_path(FOLDERID_Desktop)) places.push_back({*desktop, false});
    if (auto programs = known_folder_path(FOLDERID_Programs)) places.push_back({*programs, true});
    if (auto roaming = known_folder_path(FOLDERID_RoamingAppData)) {
        places.push_back({join_path(*roaming, PINNED_TASKBAR_SUBPATH), false});
    }
    return places;
}

std::vector<std::string> WindowsShortcutStore::subfolders(const std::string& folder) {
    std::vector<std::string> found;
    WIN32_FIND_DATAW entry{};
    // An unreadable or missing folder gives an empty list; only direct subfolders are listed, so
    // the caller has to walk deeper.
    FindHandle listing(FindFirstFileW(to_wide(join_path(folder, "*")).c_str(), &entry));
    if (!listing.valid()) return found;
    do {
        const std::wstring_view name = entry.cFileName;
        // The listing includes the "." and ".." entries of the folder itself.
        if (name == L"." || name == L"..") continue;
        // For an entry with the reparse-point attribute, dwReserved0 holds its reparse tag.
        if (!is_searchable_subfolder(entry.dwFileAttributes, entry.dwReserved0)) continue;
        // A name that is not well-formed UTF-16 cannot be named in our texts: skip it.
        if (auto text = from_wide_strict(name)) found.push_back(join_path(folder, *text));
    } while (FindNextFileW(listing.get(), &entry));
    return found;
}

std::string WindowsShortcutStore::join_path(const std::string& folder,
                                            const std::string& name) const {
    // "C:\\a" with "x" gives "C:\\a\\x"; "C:\\" with "x" gives "C:\\x"; an empty folder gives "x".
    if (folder.empty() || folder.back() == '\\' || folder.back() == '/') return folder + name;
    return folder + "\\" + name;
}

bool WindowsShortcutStore::is_regular_file(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(to_wide(path).c_str());
    // Anything that exists and is not a directory counts, while a missing path gives false.
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

Result<std::unique_ptr<Shortcut>> WindowsShortcutStore::open(const std::string& path) {
    ComPtr<IShellLinkW> link;
    HRESULT result =
        CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                         reinterpret_cast<void**>(link.GetAddressOf()));
    // A success without an object is treated like one without an interface.
    if (SUCCEEDED(result) && !link) result = E_POINTER;
    if (FAILED(result)) return Err(com_error_text(result));

    ComPtr<IPersistFile> file;
    result = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.GetAddressOf()));
    if (SUCCEEDED(result) && !file) result = E_POINTER;
    if (FAILED(result)) return Err(com_error_text(result));

    std::wstring wide_path = to_wide(path);
    // STGM_READWRITE is needed so that a later save can write the shortcut back.
    result = file->Load(wide_path.c_str(), STGM_READWRITE);
    if (FAILED(result)) return Err(com_error_text(result));
    // The interfaces and the path move into the shortcut, which owns them from then on.
    return std::unique_ptr<Shortcut>(std::make_unique<ShellLinkShortcut>(
        std::move(link), std::move(file), std::move(wide_path)));
}

void WindowsShortcutStore::notify_item_updated(const std::string& path) {
    const std::wstring wide_path = to_wide(path);
    SHChangeNotify(SHCNE_UPDATEITEM, SHCNF_PATHW, wide_path.c_str(), nullptr);
}

void WindowsShortcutStore::notify_all_changed() {
    // Tells the shell that associations changed in general, so every item may be refreshed.
    SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
}

std::unique_ptr<ShortcutStore> system_shortcut_store() {
    return std::make_unique<WindowsShortcutStore>();
}

}  // namespace corvela
