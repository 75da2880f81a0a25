#include "base/base64_strict.h"

#include <array>
#include <string>

namespace corvela {

namespace {

constexpr std::uint8_t NOT_A_SYMBOL = 0xFF;
constexpr unsigned char PAD = '=';

constexpr std::array<std::uint8_t, 256> make_symbol_values() {
    std::array<std::uint8_t, 256> values{};
    values.fill(NOT_A_SYMBOL);
    constexpr std::string_view alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < alphabet.size(); ++i) {
        values[static_cast<unsigned char>(alphabet[i])] = static_cast<std::uint8_t>(i);
    }
    return values;
}

constexpr std::array<std::uint8_t, 256> SYMBOL_VALUES = make_symbol_values();

bool is_symbol(unsigned char byte) {
    return SYMBOL_VALUES[byte] != NOT_A_SYMBOL;
}

Unexpected<std::string> invalid_symbol(unsigned char byte, std::size_t offset) {
    return Err("Invalid symbol " + std::to_string(byte) + ", offset " + std::to_string(offset) +
               ".");
}

unsigned char byte_at(std::string_view text, std::size_t offset) {
    return static_cast<unsigned char>(text[offset]);
}

}  // namespace

Result<std::vector<std::uint8_t>> decode_base64_strict(std::string_view text) {
    const std::size_t length = text.size();
    if (length == 0) return std::vector<std::uint8_t>{};

    // The text is read in groups of four; the last group holds the final (length mod 4) bytes,
    // or the final four when the length is a multiple of four. Only it may carry padding.
    const std::size_t last_group_size = length % 4 == 0 ? 4 : length % 4;
    const std::size_t last_group_start = length - last_group_size;

    // A lone stray byte at the very end is reported before anything else.
    if (last_group_size == 1 && byte_at(text, length - 1) != PAD &&
        !is_symbol(byte_at(text, length - 1))) {
        return invalid_symbol(byte_at(text, length - 1), length - 1);
    }

    for (std::size_t offset = 0; offset < last_group_start; ++offset) {
        if (!is_symbol(byte_at(text, offset))) return invalid_symbol(byte_at(text, offset), offset);
    }

    std::size_t symbols = 0;
    std::size_t pads = 0;
    std::size_t first_pad = 0;
    for (std::size_t place = 0; place < last_group_size; ++place) {
        const std::size_t offset = last_group_start + place;
        const unsigned char byte = byte_at(text, offset);
        if (byte == PAD) {
            if (place < 2) return invalid_symbol(byte, offset);
            if (pads == 0) first_pad = offset;
            ++pads;
        } else if (!is_symbol(byte)) {
            return invalid_symbol(byte, offset);
        } else if (pads > 0) {
            return invalid_symbol(PAD, first_pad);
        } else {
            ++symbols;
        }
    }
    if (last_group_size == 1) return Err("Invalid input length: " + std::to_string(length));
    if (symbols + pads != 4) return Err("Invalid padding");

    // Two symbols carry one byte and four spare bits, three symbols two bytes and two spare
    // bits; the spare bits of the last symbol must be zero.
    const std::size_t last_symbol_offset = last_group_start + symbols - 1;
    const std::uint8_t last_value = SYMBOL_VALUES[byte_at(text, last_symbol_offset)];
    const std::uint8_t spare_bits_mask = symbols == 2 ? 0x0F : symbols == 3 ? 0x03 : 0x00;
    if ((last_value & spare_bits_mask) != 0) {
        return Err("Invalid last symbol " + std::to_string(byte_at(text, last_symbol_offset)) +
                   ", offset " + std::to_string(last_symbol_offset) + ".");
    }

    std::vector<std::uint8_t> out;
    out.reserve(last_group_start / 4 * 3 + 3);
    std::uint32_t accumulator = 0;
    int bits = 0;
    for (std::size_t offset = 0; offset < last_group_start + symbols; ++offset) {
        accumulator = (accumulator << 6) | SYMBOL_VALUES[byte_at(text, offset)];
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>(accumulator >> bits));
            accumulator &= (1u << bits) - 1;
        }
    }
    return out;
}

}  // namespace corvela
