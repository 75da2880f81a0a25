/*
 * Byte-level text helpers for the URL parser: percent-encoding by encode set, percent-decoding,
 * hex digit values, forbidden host and domain characters, and repair of invalid UTF-8. The
 * functions keep no state. Encoding writes uppercase hex, while decoding accepts either case and
 * ignores encode sets.
 */
#include "base/url_text.h"

namespace corvela::url_text {

// Controls, DEL and every non-ASCII byte belong to all sets, so multi-byte UTF-8 is always escaped
// byte by byte. Userinfo contains all of Path, which contains all of Query; SpecialQuery is Query
// plus the apostrophe.
bool in_encode_set(unsigned char byte, EncodeSet set) {
    if (byte < 0x20 || byte > 0x7E) return true;
    std::string_view members;  // the printable ASCII members of the set
    switch (set) {
        case EncodeSet::C0Control:
            return false;
        case EncodeSet::Fragment:
            members = " \"<>`";
            break;
        case EncodeSet::Query:
            members = " \"#<>";
            break;
        case EncodeSet::SpecialQuery:
            members = " \"#<>'";
            break;
        case EncodeSet::Path:
            members = " \"#<>?`{}";
            break;
        case EncodeSet::Userinfo:
            members = " \"#<>?`{}/:;=@[\\]^|";
            break;
    }
    return members.find(char(byte)) != std::string_view::npos;
}

void append_encoded(std::string& out, unsigned char byte, EncodeSet set) {
    if (!in_encode_set(byte, set)) {
        out += char(byte);
        return;
    }
    // The high nibble comes first: byte 0xE9 becomes "%E9".
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += '%';
    out += kHex[byte >> 4];
    out += kHex[byte & 0xF];
}

std::string percent_encode(std::string_view text, EncodeSet set) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) append_encoded(out, static_cast<unsigned char>(c), set);
    return out;
}

// OR-ing 0x20 folds ASCII upper case to lower, so 'F' (0x46) becomes 'f' and yields 15. The -1 end
// marker from parse_ipv6 also yields -1.
int hex_value(int c) {
    if (is_ascii_digit(c)) return c - '0';
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f') return (c | 0x20) - 'a' + 10;
    return -1;
}

bool is_forbidden_host_code_point(unsigned char c) {
    return c == 0 ||
           std::string_view("\t\n\r #/:<>?@[\\]^|").find(char(c)) != std::string_view::npos;
}

bool is_forbidden_domain_code_point(unsigned char c) {
    return is_forbidden_host_code_point(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

std::string percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // A '%' not followed by two hex digits stays literal: "%41" becomes "A", while "%4G" is
    // unchanged.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
            hex_value(text[i + 2]) >= 0) {
            out += char(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string to_valid_utf8(std::string_view bytes) {
    static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            out += char(lead);
            ++i;
            continue;
        }
        // Expected length and the allowed range of the second byte (excludes overlong forms,
        // surrogates and values above U+10FFFF).
        int needed = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            needed = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            needed = 2;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            needed = 3;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            out += kReplacement;
            ++i;
            continue;
        }
        // Only the first continuation byte uses the narrowed range; after it the limits reset to
        // 0x80..0xBF.
        std::size_t j = i + 1;
        int seen = 0;
        while (seen < needed && j < bytes.size()) {
            const auto next = static_cast<unsigned char>(bytes[j]);
            if (next < low || next > high) break;
            low = 0x80;
            high = 0xBF;
            ++j;
            ++seen;
        }
        if (seen == needed) {
            out.append(bytes.substr(i, j - i));
        } else {
            out += kReplacement;  // the maximal subpart i..j becomes one replacement
        }
        // The byte that broke a sequence is not consumed, so it is read again as a lead.
        // "\xE0\x80" gives two replacements: 0x80 is below E0's lower bound 0xA0, then is itself
        // an invalid lead.
        i = j;
    }
    return out;
}

}  // namespace corvela::url_text
