/*
 * Builds a Windows ICO file from one square RGBA picture and names it by a 64-bit FNV-1a hash of
 * its bytes. build_icon_file resamples the picture to each side in ICON_SIZES. encode_icon_entry
 * turns each resampled picture into either an uncompressed bitmap with an AND mask or a PNG
 * stream. write_icon_file then lays out the header, the directory and the image data, with every
 * multi-byte field little-endian through put_u16 and put_u32.
 */
#include "app_icon/icon_file.h"

#include <algorithm>
#include <cstdio>

#include "app_icon/branding_files.h"
#include "app_icon/png_encode.h"
#include "app_icon/resample.h"

namespace corvela::app_icon {

namespace {

constexpr std::size_t HEADER_SIZE = 6;
constexpr std::size_t DIRECTORY_ENTRY_SIZE = 16;
constexpr std::size_t BITMAP_INFO_HEADER_SIZE = 40;
// Of the sides in ICON_SIZES, only 16 to 64 can therefore become bitmaps.
constexpr std::size_t LARGEST_BITMAP_PIXELS = 4096;  // 64 x 64; larger images are always PNG

// Low byte first; the casts drop higher bits, e.g. 0x1234 is written as 0x34, 0x12.
void put_u16(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    put_u16(out, value & 0xFFFF);
    put_u16(out, value >> 16);
}

std::uint32_t rgb_key(const std::uint8_t* pixel) {
    // Packs R, G, B as 0xRRGGBB, so ascending keys sort by red, then green, then blue; alpha plays
    // no part.
    return std::uint32_t{pixel[0]} << 16 | std::uint32_t{pixel[1]} << 8 | pixel[2];
}

struct AlphaStats {
    bool some_alpha = false;     // any alpha below 255
    bool partial_alpha = false;  // any alpha other than 0 and 255
};

AlphaStats scan_alpha(const RgbaPicture& picture) {
    AlphaStats stats;
    // Starts at byte 3, the first pixel's alpha, and steps one whole pixel at a time.
    for (std::size_t i = 3; i < picture.bytes.size(); i += 4) {
        const std::uint8_t alpha = picture.bytes[i];
        stats.some_alpha |= alpha < 255;
        stats.partial_alpha |= alpha != 0 && alpha != 255;
    }
    return stats;
}

// The distinct (R, G, B) triples in ascending order, fully transparent pixels included.
std::vector<std::uint32_t> distinct_colours(const RgbaPicture& picture) {
    std::vector<std::uint32_t> colours;
    // Reserves one key per pixel, the worst case, before sort and unique shrink the list to the
    // distinct colours.
    colours.reserve(picture.bytes.size() / 4);
    for (std::size_t i = 0; i + 3 < picture.bytes.size(); i += 4) {
        colours.push_back(rgb_key(&picture.bytes[i]));
    }
    std::sort(colours.begin(), colours.end());
    colours.erase(std::unique(colours.begin(), colours.end()), colours.end());
    return colours;
}

std::uint8_t directory_side(std::uint32_t side) {
    // The directory field is one byte, so a side of 256 or more is written as 0.
    return side >= 256 ? 0 : static_cast<std::uint8_t>(side);
}

struct BitmapDepth {
    std::uint16_t bits_per_pixel;
    std::size_t palette_entries;
};

// Picks the smallest depth whose palette holds every colour. 8 bits also needs at least 512
// pixels: with 40 colours, a 16x16 picture (256 pixels) gets 24 bits, while a 24x24 one (576
// pixels) gets an 8-bit palette.
BitmapDepth bitmap_depth(std::size_t colours, std::size_t pixels) {
    if (colours <= 2) return {1, 2};
    if (colours <= 16) return {4, 16};
    if (colours <= 256 && pixels >= 512) return {8, 256};
    return {24, 0};
}

std::size_t padded_row_bytes(std::size_t bits) {
    // Rows are padded to whole 32-bit words: a 24-pixel mask row is 24 bits, so 4 bytes, and a
    // 24-pixel 24-bit row is 576 bits, so 72 bytes.
    return (bits + 31) / 32 * 4;
}

// A device-independent bitmap with its AND mask, rows bottom first, as icon files hold them.
IconEntry encode_bitmap_entry(const RgbaPicture& picture) {
    const std::size_t side = picture.side;
    const std::vector<std::uint32_t> colours = distinct_colours(picture);
    const BitmapDepth depth = bitmap_depth(colours.size(), side * side);

    IconEntry entry;
    entry.width = entry.height = directory_side(picture.side);
    // The colour count is 2 or 16 for 1- and 4-bit images and 0 for 8 and 24 bits.
    entry.colour_count = depth.bits_per_pixel == 1 ? 2 : depth.bits_per_pixel == 4 ? 16 : 0;
    entry.planes = 1;
    entry.bits_per_pixel = depth.bits_per_pixel;

    const std::size_t colour_row_bytes = padded_row_bytes(side * depth.bits_per_pixel);
    const std::size_t mask_row_bytes = padded_row_bytes(side);
    std::vector<std::uint8_t>& out = entry.data;
    out.reserve(BITMAP_INFO_HEADER_SIZE + 4 * depth.palette_entries +
                (colour_row_bytes + mask_row_bytes) * side);

    put_u32(out, BITMAP_INFO_HEADER_SIZE);
    put_u32(out, picture.side);
    put_u32(out, 2 * picture.side);  // colour rows and mask rows
    put_u16(out, 1);                 // planes
    put_u16(out, depth.bits_per_pixel);
    for (int field = 0; field < 6; ++field) put_u32(out, 0);  // compression .. colours important

    // Entries are stored as B, G, R, 0; slots past the distinct colours are zero-filled, e.g. 3
    // colours fill 3 of 16 entries.
    for (std::size_t i = 0; i < depth.palette_entries; ++i) {
        const std::uint32_t colour = i < colours.size() ? colours[i] : 0;
        out.insert(out.end(),
                   {static_cast<std::uint8_t>(colour), static_cast<std::uint8_t>(colour >> 8),
                    static_cast<std::uint8_t>(colour >> 16), 0});
    }

    auto pixel_at = [&](std::size_t x, std::size_t y) {
        return &picture.bytes[(y * side + x) * 4];
    };
    auto palette_index = [&](const std::uint8_t* pixel) {
        // Every pixel's key is in colours, so lower_bound lands on its exact index, and that index
        // fits the chosen depth because the palette holds all colours.
        const auto found = std::lower_bound(colours.begin(), colours.end(), rgb_key(pixel));
        return static_cast<std::uint8_t>(found - colours.begin());
    };

    for (std::size_t row = 0; row < side; ++row) {
        // Rows are written bottom first, so output row 0 is the picture's last row.
        const std::size_t y = side - 1 - row;
        const std::size_t row_start = out.size();
        out.resize(row_start + colour_row_bytes, 0);
        std::uint8_t* bytes = &out[row_start];
        for (std::size_t x = 0; x < side; ++x) {
            const std::uint8_t* pixel = pixel_at(x, y);
            switch (depth.bits_per_pixel) {
                case 1:
                    // The leftmost pixel takes the byte's highest bit: x = 10 sets bit 5 of byte
                    // 1.
                    bytes[x / 8] |= palette_index(pixel) << (7 - x % 8);
                    break;
                case 4:
                    // Even x goes in the high nibble and odd x in the low one.
                    bytes[x / 2] |= palette_index(pixel) << (x % 2 == 0 ? 4 : 0);
                    break;
                case 8:
                    bytes[x] = palette_index(pixel);
                    break;
                default:
                    // Each pixel is written as B, G, R; alpha is dropped here because the mask
                    // below carries it.
                    bytes[3 * x] = pixel[2];
                    bytes[3 * x + 1] = pixel[1];
                    bytes[3 * x + 2] = pixel[0];
                    break;
            }
        }
    }
    for (std::size_t row = 0; row < side; ++row) {
        const std::size_t y = side - 1 - row;
        const std::size_t row_start = out.size();
        out.resize(row_start + mask_row_bytes, 0);
        for (std::size_t x = 0; x < side; ++x) {
            // A set bit marks a fully transparent pixel; partial alpha never reaches here, since
            // encode_icon_entry sends it to PNG.
            if (pixel_at(x, y)[3] == 0) out[row_start + x / 8] |= 0x80 >> (x % 8);
        }
    }
    return entry;
}

}  // namespace

Result<IconEntry> encode_icon_entry(const RgbaPicture& picture) {
    const AlphaStats stats = scan_alpha(picture);
    const std::size_t pixels = std::size_t{picture.side} * picture.side;
    // A bitmap is chosen only when every alpha is 0 or 255, which the AND mask can express, and
    // the picture is at most 64 by 64.
    if (!stats.partial_alpha && pixels <= LARGEST_BITMAP_PIXELS)
        return encode_bitmap_entry(picture);
    auto png = encode_png(picture, stats.some_alpha);
    if (!png) return Err(std::move(png).error());
    IconEntry entry;
    entry.width = entry.height = directory_side(picture.side);
    entry.colour_count = 0;
    // PNG entries carry 0 planes, where bitmaps carry 1; the bit depth reflects whether the PNG
    // has an alpha channel.
    entry.planes = 0;
    entry.bits_per_pixel = stats.some_alpha ? 32 : 24;
    entry.data = std::move(png).value();
    return entry;
}

std::vector<std::uint8_t> write_icon_file(std::span<const IconEntry> entries) {
    std::size_t total = HEADER_SIZE + DIRECTORY_ENTRY_SIZE * entries.size();
    for (const IconEntry& entry : entries) total += entry.data.size();
    std::vector<std::uint8_t> out;
    out.reserve(total);

    put_u16(out, 0);  // reserved
    put_u16(out, 1);  // icon
    // The count field is 16 bits; build_icon_file passes seven entries.
    put_u16(out, static_cast<std::uint32_t>(entries.size()));
    // Image data starts right after the directory: with seven entries, at 6 + 7 * 16 = 118 bytes,
    // and each later offset adds the previous image's size.
    std::size_t offset = HEADER_SIZE + DIRECTORY_ENTRY_SIZE * entries.size();
    for (const IconEntry& entry : entries) {
        // The fourth byte is reserved and stays 0.
        out.insert(out.end(), {entry.width, entry.height, entry.colour_count, 0});
        put_u16(out, entry.planes);
        put_u16(out, entry.bits_per_pixel);
        put_u32(out, static_cast<std::uint32_t>(entry.data.size()));
        put_u32(out, static_cast<std::uint32_t>(offset));
        offset += entry.data.size();
    }
    for (const IconEntry& entry : entries)
        out.insert(out.end(), entry.data.begin(), entry.data.end());
    return out;
}

Result<std::vector<std::uint8_t>> build_icon_file(const RgbaPicture& picture) {
    std::vector<IconEntry> entries;
    entries.reserve(ICON_SIZES.size());
    for (const std::uint32_t side : ICON_SIZES) {
        auto entry = encode_icon_entry(resample_rgba(picture, side));
        // The first encoding failure ends the build, and no file bytes are returned.
        if (!entry) return Err(std::move(entry).error());
        entries.push_back(std::move(entry).value());
    }
    return write_icon_file(entries);
}

std::uint64_t fnv1a_64(std::span<const std::uint8_t> bytes) {
    // The published FNV-1a 64-bit offset basis and prime; xor before multiply is what makes the
    // variant 1a.
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const std::uint8_t byte : bytes) {
        hash ^= byte;
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

std::string icon_file_name(std::span<const std::uint8_t> icon_file) {
    // 16 hex digits plus the terminating null; %016llx zero-pads, so a hash of 0xabc gives
    // 0000000000000abc and every name has the same length.
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx",
                  static_cast<unsigned long long>(fnv1a_64(icon_file)));
    return std::string(ICON_FILE_PREFIX) + digits + std::string(ICON_FILE_SUFFIX);
}

}  // namespace corvela::app_icon
