#pragma once
// The program's icon file: a Windows ICO file with seven images, named after a hash of its bytes.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "app_icon/rgba_picture.h"
#include "base/result.h"

namespace corvela::app_icon {

// Sides of the file's images, in file order.
inline constexpr std::array<std::uint32_t, 7> ICON_SIZES{16, 24, 32, 48, 64, 128, 256};

// One image of the file: its directory fields and its data.
struct IconEntry {
    std::uint8_t width = 0;  // the side, or 0 for 256
    std::uint8_t height = 0;
    std::uint8_t colour_count = 0;
    std::uint16_t planes = 0;
    std::uint16_t bits_per_pixel = 0;
    std::vector<std::uint8_t> data;
};

// A PNG stream where the picture has alpha other than 0 and 255 or more than 4096 pixels
// (RGBA if any alpha is below 255, else RGB); otherwise a bitmap with an AND mask, of 1, 4, 8
// or 24 bits per pixel by its number of distinct colours, with the colours in ascending
// (R, G, B) order as its palette. Fails only when the PNG encoder does.
Result<IconEntry> encode_icon_entry(const RgbaPicture& picture);

// The 6-byte header, one 16-byte directory entry per image and then the images' data.
std::vector<std::uint8_t> write_icon_file(std::span<const IconEntry> entries);

// The whole icon file for a picture: it is resampled to each side of ICON_SIZES and encoded,
// one side at a time, so only one resampled picture is held at once.
Result<std::vector<std::uint8_t>> build_icon_file(const RgbaPicture& picture);

// FNV-1a, 64-bit.
std::uint64_t fnv1a_64(std::span<const std::uint8_t> bytes);

// "app-icon-" + the FNV-1a 64 of the file's bytes as 16 lower-case hex digits + ".ico".
std::string icon_file_name(std::span<const std::uint8_t> icon_file);

}  // namespace corvela::app_icon
