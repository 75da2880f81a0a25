#pragma once
// Text helpers of the URL parser: percent-encoding sets, percent-decoding and UTF-8 clean-up.
// Internal to src/base; callers use corvela::Url.

#include <string>
#include <string_view>

namespace corvela::url_text {

// The percent-encode sets of the URL Standard. Fragment and query extend the C0-control set,
// special-query and path extend query, userinfo extends path.
enum class EncodeSet { C0Control, Fragment, Query, SpecialQuery, Path, Userinfo };

bool in_encode_set(unsigned char byte, EncodeSet set);

// Appends `byte` to `out`, as "%XX" when it is in `set`. Bytes of 0x80 and above are always
// encoded, so feeding the UTF-8 bytes of a code point one by one encodes it as the standard does.
void append_encoded(std::string& out, unsigned char byte, EncodeSet set);
std::string percent_encode(std::string_view text, EncodeSet set);

// "%XX" sequences become bytes; a "%" not followed by two hex digits stays as it is.
std::string percent_decode(std::string_view text);

// Replaces each ill-formed UTF-8 sequence with U+FFFD (one per maximal subpart), as decoding
// bytes or converting a script string to a USVString does before parsing.
std::string to_valid_utf8(std::string_view bytes);

inline bool is_ascii_alpha(int c) {
    return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
}
inline bool is_ascii_digit(int c) {
    return c >= '0' && c <= '9';
}
inline bool is_ascii_hex_digit(int c) {
    return is_ascii_digit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
}
inline bool is_ascii_alphanumeric(int c) {
    return is_ascii_alpha(c) || is_ascii_digit(c);
}
inline char to_ascii_lower(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c + 0x20) : c;
}
int hex_value(int c);  // -1 unless `c` is an ASCII hex digit

// Code points that may not appear in any host, and the larger set barred from domains.
bool is_forbidden_host_code_point(unsigned char c);
bool is_forbidden_domain_code_point(unsigned char c);

}  // namespace corvela::url_text
