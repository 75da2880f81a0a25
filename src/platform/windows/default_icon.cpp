/*
 * Loads the executable's icon group at the system icon size and turns it into an RGBA picture.
 * load_default_window_icon picks the sides from the system metrics and hands them to
 * load_icon_group_image, which splits the icon into its colour and mask bitmaps and reads each
 * through read_bitmap_pixels as 32-bit top-down BGRA. When the colour bitmap carries no alpha,
 * alpha is taken from the mask, and then red and blue are swapped. Every handle is owned by a
 * unique_ptr with its own deleter, so each early return frees what was acquired so far.
 */
#include <algorithm>
#include <memory>
#include <string>
#include <type_traits>

#include "platform/default_icon.h"
#include "platform/windows/error_text.h"
#include "platform/windows/window_icon.h"

namespace corvela {
namespace {

// Deleters for unique_ptr, so each handle is released on every return path; unique_ptr calls them
// only for a non-null handle.
struct IconDeleter {
    void operator()(HICON icon) const { DestroyIcon(icon); }
};
struct GdiObjectDeleter {
    void operator()(HGDIOBJ object) const { DeleteObject(object); }
};
struct DcDeleter {
    void operator()(HDC dc) const { DeleteDC(dc); }
};
using IconHandle = std::unique_ptr<std::remove_pointer_t<HICON>, IconDeleter>;
using BitmapHandle = std::unique_ptr<std::remove_pointer_t<HBITMAP>, GdiObjectDeleter>;
using DcHandle = std::unique_ptr<std::remove_pointer_t<HDC>, DcDeleter>;

// ERROR_NOT_SUPPORTED as an HRESULT.
constexpr HRESULT kNotSupported = static_cast<HRESULT>(0x80070032);

// Both the null handle and INVALID_HANDLE_VALUE count as missing.
bool valid(HANDLE handle) {
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

}  // namespace

// For example, a metric of 48 gives 48, while 0 or -1 gives FALLBACK_ICON_SIDE, 32.
int icon_side(int metric) {
    return metric > 0 ? metric : FALLBACK_ICON_SIDE;
}

Result<std::vector<std::uint8_t>> read_bitmap_pixels(HBITMAP bitmap, int width, int height) {
    // Four bytes per pixel, multiplied in 64 bits so the product cannot overflow int; a 32 x 32
    // icon needs 4096 bytes.
    std::vector<std::uint8_t> buffer(static_cast<std::uint64_t>(width) *
                                     static_cast<std::uint64_t>(height) * 4);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    // GetDIBits converts the bitmap to 32-bit BI_RGB, so each pixel arrives as blue, green, red
    // and a fourth byte, whatever the bitmap's own format.
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;

    DcHandle dc(CreateCompatibleDC(nullptr));
    // Clears the thread's error first, so an error read after a short copy can only come from this
    // call.
    SetLastError(ERROR_SUCCESS);
    const int lines = GetDIBits(dc.get(), bitmap, 0, static_cast<UINT>(height), buffer.data(),
                                &info, DIB_RGB_COLORS);
    // Success needs every requested scan line; a partial copy is a failure.
    if (lines == height) return buffer;
    if (const DWORD error = GetLastError(); error != ERROR_SUCCESS) {
        const HRESULT code = HRESULT_FROM_WIN32(error);
        return Err(hresult_text(system_message(code), code));
    }
    // A short copy that set no system error still fails with E_FAIL, e.g. "GetDIBits copied 16 of
    // 32 scan lines (0x80004005)".
    return Err(hresult_text("GetDIBits copied " + std::to_string(lines) + " of " +
                                std::to_string(height) + " scan lines",
                            E_FAIL));
}

Result<IconImage> load_icon_group_image(HMODULE module, int width, int height) {
    IconHandle icon(static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(DEFAULT_ICON_RESOURCE),
                                                  IMAGE_ICON, width, height, LR_DEFAULTCOLOR)));
    if (!valid(icon.get())) {
        icon.release();  // nothing to destroy
        return Err(last_error_text());
    }
    ICONINFO parts{};
    // GetIconInfo hands back bitmaps that the caller must delete, which is why both go into
    // BitmapHandles.
    if (!GetIconInfo(icon.get(), &parts)) return Err(last_error_text());
    // Declared so that they are released colour first, then mask, then the icon.
    BitmapHandle mask(valid(parts.hbmMask) ? parts.hbmMask : nullptr);
    BitmapHandle color(valid(parts.hbmColor) ? parts.hbmColor : nullptr);
    // A monochrome icon has no colour bitmap, only the mask.
    if (!color) return Err(hresult_text("monochrome icons are not supported", kNotSupported));

    auto pixels = read_bitmap_pixels(color.get(), width, height);
    if (!pixels) return Err(pixels.error());
    std::vector<std::uint8_t>& rgba = *pixels;
    const std::size_t whole_pixels = rgba.size() / 4;

    bool any_alpha = false;
    // The scan stops at the first non-zero alpha byte; one is enough to keep the colour bitmap's
    // own alpha.
    for (std::size_t k = 0; k < whole_pixels && !any_alpha; ++k) any_alpha = rgba[k * 4 + 3] != 0;
    if (!any_alpha) {
        // An icon without alpha shows through where its AND mask is set.
        auto mask_pixels = read_bitmap_pixels(mask.get(), width, height);
        if (!mask_pixels) return Err(mask_pixels.error());
        // The mask buffer has the same size here, but the bound keeps the loop inside both
        // buffers.
        const std::size_t count = std::min(whole_pixels, mask_pixels->size() / 4);
        for (std::size_t k = 0; k < count; ++k) {
            // The first byte of each converted mask pixel decides: 0 makes the pixel opaque (255),
            // anything else fully transparent (0).
            rgba[k * 4 + 3] = (*mask_pixels)[k * 4] == 0 ? 255 : 0;
        }
    }
    // Swapping bytes 0 and 2 of each pixel turns BGRA into RGBA.
    for (std::size_t k = 0; k < whole_pixels; ++k) std::swap(rgba[k * 4], rgba[k * 4 + 2]);
    return IconImage{std::move(rgba), static_cast<std::uint32_t>(width),
                     static_cast<std::uint32_t>(height)};
}

Result<IconImage> load_default_window_icon() {
    const int width = icon_side(GetSystemMetrics(SM_CXICON));
    const int height = icon_side(GetSystemMetrics(SM_CYICON));
    // A null module name gives the running executable, whose resources hold the icon group.
    const HMODULE module = GetModuleHandleW(nullptr);
    if (!module) return Err(last_error_text());
    return load_icon_group_image(module, width, height);
}

}  // namespace corvela
