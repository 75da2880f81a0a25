#pragma once
// Walking UTF-8 text one code point at a time, and Unicode White_Space.

#include <cstddef>
#include <string>
#include <string_view>

namespace corvela::utf8 {

// Stands in for bytes that do not form a well-formed UTF-8 sequence.
inline constexpr char32_t REPLACEMENT_CHARACTER = U'\uFFFD';

struct CodePoint {
    char32_t value = 0;
    std::size_t length = 0;  // bytes taken from the text
};

// The code point that starts at `offset` (which must be inside the text). A byte that does not
// begin a well-formed sequence (overlong, surrogate, above U+10FFFF or cut short) counts as one
// U+FFFD of length 1, so walking never stops early and never skips valid text.
CodePoint decode_at(std::string_view text, std::size_t offset);

// Whether every byte of the text belongs to a well-formed UTF-8 sequence.
bool is_valid(std::string_view text);

// Appends the UTF-8 form of `code_point` (which must be a Unicode scalar value).
void append(std::string& out, char32_t code_point);

// True for the characters with the Unicode White_Space property.
bool is_white_space(char32_t code_point);

// The text without leading and trailing White_Space characters.
std::string_view trim_white_space(std::string_view text);

// For text cut after a number of bytes: the text without its last character when that one is
// cut short (a lead byte with fewer of its continuation bytes than it announces). Any other
// ill-formed bytes stay for the caller to judge.
std::string_view drop_cut_character(std::string_view text);

}  // namespace corvela::utf8
