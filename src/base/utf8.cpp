/*
 * Decodes, checks, encodes and trims UTF-8 text one code point at a time. decode_at is the only
 * decoder, and is_valid and trim_white_space rely on its rule that a broken sequence yields U+FFFD
 * of length 1, so each walk moves forward by at least one byte. append is its inverse for scalar
 * values, while drop_cut_character looks only at the last few bytes without decoding.
 */
#include "base/utf8.h"

namespace corvela::utf8 {

namespace {

bool is_continuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

}  // namespace

CodePoint decode_at(std::string_view text, std::size_t offset) {
    const CodePoint invalid{REPLACEMENT_CHARACTER, 1};
    const auto lead = static_cast<unsigned char>(text[offset]);
    if (lead < 0x80) return {lead, 1};

    std::size_t length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    // 0xC0 and 0xC1 are left out because they could only start overlong two-byte forms, and leads
    // above 0xF4 could only encode values above U+10FFFF; a stray continuation byte also lands in
    // the else branch.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        return invalid;
    }
    // A sequence cut short counts as one bad byte: "\xE2\x82" at the end gives 2 < 3, so each of
    // its bytes is then judged alone.
    if (text.size() - offset < length) return invalid;
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[offset + i]);
        if (!is_continuation(byte)) return invalid;
        value = (value << 6) | (byte & 0x3F);
    }
    // minimum catches the overlong forms the lead check lets through: E0 80 80 builds 0, which is
    // below 0x800. ED A0 80 builds a surrogate, and F4 90 80 80 builds 0x110000.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return invalid;
    }
    return {value, length};
}

bool is_valid(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const CodePoint point = decode_at(text, at);
        // A well-formed U+FFFD takes three bytes; one byte means a broken sequence.
        if (point.value == REPLACEMENT_CHARACTER && point.length == 1) return false;
        at += point.length;
    }
    return true;
}

// The branch is chosen by range. For example, U+00E9 gives 0xC0|(0xE9>>6) = 0xC3, then
// 0x80|(0xE9&0x3F) = 0xA9, so the output is C3 A9.
void append(std::string& out, char32_t code_point) {
    if (code_point < 0x80) {
        out += static_cast<char>(code_point);
    } else if (code_point < 0x800) {
        out += static_cast<char>(0xC0 | (code_point >> 6));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else if (code_point < 0x10000) {
        out += static_cast<char>(0xE0 | (code_point >> 12));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code_point >> 18));
        out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    }
}

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

std::string_view trim_white_space(std::string_view text) {
    // begin == size means that no non-white code point has been seen yet. end is one past the last
    // one seen, so trailing white space is never included.
    std::size_t begin = text.size();
    std::size_t end = 0;
    for (std::size_t offset = 0; offset < text.size();) {
        // Broken bytes decode as U+FFFD, which is not white space, so they stay in the result.
        const CodePoint cp = decode_at(text, offset);
        if (!is_white_space(cp.value)) {
            if (begin == text.size()) begin = offset;
            end = offset + cp.length;
        }
        offset += cp.length;
    }
    // Empty or all-white text gives an empty view at the start of the text.
    if (begin == text.size()) return text.substr(0, 0);
    return text.substr(begin, end - begin);
}

std::string_view drop_cut_character(std::string_view text) {
    // A character is at most four bytes: look back over up to three continuation bytes.
    std::size_t lead = text.size();
    for (int back = 0;
         back < 3 && lead > 0 && (static_cast<unsigned char>(text[lead - 1]) & 0xC0) == 0x80;
         ++back) {
        --lead;
    }
    // Text that is empty or made only of continuation bytes has no lead byte to judge and is
    // returned unchanged.
    if (lead == 0) return text;
    --lead;
    const auto byte = static_cast<unsigned char>(text[lead]);
    // For "a\xE2\x82" the lead is 0xE2 at index 1: length 3 against 2 bytes present, so "a" is
    // returned. With "\xAC" added, 3 bytes are present and the text is kept.
    const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    return text.size() - lead < length ? text.substr(0, lead) : text;
}

}  // namespace corvela::utf8
