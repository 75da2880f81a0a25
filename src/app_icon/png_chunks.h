#pragma once
// Reading a PNG file's chunk structure directly, to describe what the decoding library only
// reports as an error code: which chunk, which checksum, which byte.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace corvela::app_icon::png {

using ChunkType = std::array<std::uint8_t, 4>;

inline constexpr ChunkType IHDR{'I', 'H', 'D', 'R'};
inline constexpr ChunkType PLTE{'P', 'L', 'T', 'E'};
inline constexpr ChunkType IDAT{'I', 'D', 'A', 'T'};
inline constexpr ChunkType IEND{'I', 'E', 'N', 'D'};

struct Chunk {
    std::size_t offset = 0;  // of its length field
    std::uint32_t length = 0;
    ChunkType type{};
    std::uint32_t stored_crc = 0;
    std::uint32_t computed_crc = 0;  // over type and data

    bool is_critical() const { return (type[0] & 0x20) == 0; }
};

// The complete chunks after the 8-byte signature, in file order; a chunk cut short by the end
// of the file, and everything after it, is left out.
std::vector<Chunk> list_chunks(std::span<const std::uint8_t> png);

// Index of the first chunk of the first run of IDAT chunks, if any.
std::optional<std::size_t> first_image_data(const std::vector<Chunk>& chunks);
// One past the last chunk of that run.
std::size_t end_of_first_image_data(const std::vector<Chunk>& chunks, std::size_t first);

// "tEXt {critical: no, private: no, reserved: no, safe to copy: yes}"
std::string describe_chunk_type(const ChunkType& type);
// "grey", "RGB", "palette", "grey with alpha", "RGBA", or the number.
std::string describe_colour_type(std::uint8_t colour_type);
// "1 bit", "8 bits", ...
std::string describe_bit_depth(std::uint8_t bit_depth);

// "CRC error: expected 0x{stored} have 0x{computed} while decoding {type} chunk." for the first
// of chunks[0, end) whose checksum does not match, if any.
std::optional<std::string> describe_first_crc_fault(const std::vector<Chunk>& chunks,
                                                    std::size_t end);

}  // namespace corvela::app_icon::png
