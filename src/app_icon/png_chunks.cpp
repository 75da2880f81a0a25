/*
 * Walks a PNG's chunks after the 8-byte signature and records each chunk's offset, length, type,
 * stored checksum and recomputed checksum. list_chunks builds the vector, and first_image_data,
 * end_of_first_image_data and describe_first_crc_fault only read it. The describe functions turn
 * chunk types, colour types, bit depths and checksum mismatches into the wording used in error
 * messages.
 */
#include "app_icon/png_chunks.h"

#include <zlib.h>

#include <cstdio>

namespace corvela::app_icon::png {

namespace {

constexpr std::size_t SIGNATURE_SIZE = 8;

// Reads four bytes as a big-endian value; the caller must make sure that offset + 4 is within the
// span.
std::uint32_t read_u32(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return std::uint32_t{bytes[offset]} << 24 | std::uint32_t{bytes[offset + 1]} << 16 |
           std::uint32_t{bytes[offset + 2]} << 8 | std::uint32_t{bytes[offset + 3]};
}

std::string hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%x", static_cast<unsigned>(value));
    return text;
}

const char* yes_no(bool value) {
    return value ? "yes" : "no";
}

}  // namespace

std::vector<Chunk> list_chunks(std::span<const std::uint8_t> png) {
    std::vector<Chunk> chunks;
    std::size_t offset = SIGNATURE_SIZE;
    // Every chunk needs 12 bytes besides its data: length, type and CRC. The first test stops the
    // subtraction from wrapping when the file is shorter than the signature; a 20-byte file leaves
    // 20 - 8 = 12 bytes, just enough for one empty chunk.
    while (png.size() >= offset && png.size() - offset >= 12) {
        Chunk chunk;
        chunk.offset = offset;
        chunk.length = read_u32(png, offset);
        // Written as a subtraction so that a declared length near 2^32 cannot overflow offset + 12
        // + length. A chunk whose data runs past the end of the file ends the walk.
        if (png.size() - offset - 12 < chunk.length) break;
        for (std::size_t i = 0; i < 4; ++i) chunk.type[i] = png[offset + 4 + i];
        chunk.stored_crc = read_u32(png, offset + 8 + chunk.length);
        // zlib's crc32, started from its own initial value, runs over the 4 type bytes plus the
        // data, which is the span the PNG checksum covers.
        chunk.computed_crc = static_cast<std::uint32_t>(
            crc32(crc32(0, nullptr, 0), png.data() + offset + 4, chunk.length + 4));
        chunks.push_back(chunk);
        // The length is widened before it is added, so a huge length cannot wrap the offset.
        offset += 12 + std::size_t{chunk.length};
    }
    return chunks;
}

std::optional<std::size_t> first_image_data(const std::vector<Chunk>& chunks) {
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        if (chunks[i].type == IDAT) return i;
    }
    return std::nullopt;
}

std::size_t end_of_first_image_data(const std::vector<Chunk>& chunks, std::size_t first) {
    std::size_t end = first;
    while (end < chunks.size() && chunks[end].type == IDAT) ++end;
    return end;
}

std::string describe_chunk_type(const ChunkType& type) {
    std::string letters;
    for (std::uint8_t byte : type) {
        // Printable ASCII other than space is shown as it is; any other byte is shown as \xNN.
        if (byte >= 0x21 && byte <= 0x7E) {
            letters += static_cast<char>(byte);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            letters += escaped;
        }
    }
    // The case bit (0x20) of each letter carries one property of the chunk.
    return letters + " {critical: " + yes_no((type[0] & 0x20) == 0) +
           ", private: " + yes_no((type[1] & 0x20) != 0) +
           ", reserved: " + yes_no((type[2] & 0x20) != 0) +
           ", safe to copy: " + yes_no((type[3] & 0x20) != 0) + "}";
}

std::string describe_colour_type(std::uint8_t colour_type) {
    switch (colour_type) {
        case 0:
            return "grey";
        case 2:
            return "RGB";
        case 3:
            return "palette";
        case 4:
            return "grey with alpha";
        case 6:
            return "RGBA";
        default:
            return std::to_string(colour_type);
    }
}

std::string describe_bit_depth(std::uint8_t bit_depth) {
    return std::to_string(bit_depth) + (bit_depth == 1 ? " bit" : " bits");
}

std::optional<std::string> describe_first_crc_fault(const std::vector<Chunk>& chunks,
                                                    std::size_t end) {
    // end may be larger than chunks.size(); the second bound keeps the index in range.
    for (std::size_t i = 0; i < end && i < chunks.size(); ++i) {
        const Chunk& chunk = chunks[i];
        if (chunk.stored_crc != chunk.computed_crc) {
            return "CRC error: expected 0x" + hex(chunk.stored_crc) + " have 0x" +
                   hex(chunk.computed_crc) + " while decoding " + describe_chunk_type(chunk.type) +
                   " chunk.";
        }
    }
    return std::nullopt;
}

}  // namespace corvela::app_icon::png
