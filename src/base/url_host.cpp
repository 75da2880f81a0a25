/*
 * Turns the host part of a URL into its canonical serialised form. `parse` sends bracketed text to
 * the IPv6 parser and opaque hosts to a forbidden-character check plus percent-encoding. Any other
 * host is percent-decoded, repaired to valid UTF-8 and passed to idna::domain_to_ascii, then
 * reparsed as IPv4 when its last label looks numeric. `split_dots` and `parse_ipv4_number` serve
 * both the numeric-label test and the IPv4 parser. Every helper returns nothing on failure, which
 * fails the whole host.
 */
#include "base/url_host.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "base/idna.h"
#include "base/url_text.h"

namespace corvela::url_host {
namespace {

using namespace url_text;

// Reads up to eight 16-bit pieces, with `compress` recording where "::" appeared, then moves the
// later pieces to the end and prints the shortest form. `at` yields -1 past the end, so end of
// input never matches a character test.
std::optional<std::string> parse_ipv6(std::string_view input) {
    std::array<std::uint16_t, 8> address{};
    int piece = 0;
    std::optional<int> compress;
    std::size_t p = 0;
    const auto at = [&](std::size_t i) -> int {
        return i < input.size() ? static_cast<unsigned char>(input[i]) : -1;
    };

    // A leading colon must begin "::". The "::" itself uses one piece, so `piece` advances and
    // `compress` records the index after it, as the swap below expects.
    if (at(p) == ':') {
        if (at(p + 1) != ':') return std::nullopt;
        p += 2;
        compress = ++piece;
    }
    while (at(p) != -1) {
        if (piece == 8) return std::nullopt;
        if (at(p) == ':') {
            if (compress) return std::nullopt;
            ++p;
            compress = ++piece;
            continue;
        }
        unsigned value = 0;
        int length = 0;
        while (length < 4 && is_ascii_hex_digit(at(p))) {
            value = value * 16 + unsigned(hex_value(at(p)));
            ++p;
            ++length;
        }
        if (at(p) == '.') {
            // An embedded IPv4 address fills the last two pieces.
            if (length == 0) return std::nullopt;
            // Rewinds over the digits just read as hex, since they were the first decimal number.
            // Only pieces 6 and 7 can hold the address.
            p -= std::size_t(length);
            if (piece > 6) return std::nullopt;
            int numbers_seen = 0;
            while (at(p) != -1) {
                std::optional<unsigned> ipv4_piece;
                if (numbers_seen > 0) {
                    if (at(p) == '.' && numbers_seen < 4)
                        ++p;
                    else
                        return std::nullopt;
                }
                if (!is_ascii_digit(at(p))) return std::nullopt;
                while (is_ascii_digit(at(p))) {
                    const unsigned number = unsigned(at(p) - '0');
                    if (!ipv4_piece)
                        ipv4_piece = number;
                    else if (*ipv4_piece == 0)
                        return std::nullopt;  // no leading zeros
                    else
                        ipv4_piece = *ipv4_piece * 10 + number;
                    if (*ipv4_piece > 255) return std::nullopt;
                    ++p;
                }
                address[piece] = std::uint16_t(address[piece] * 0x100 + *ipv4_piece);
                ++numbers_seen;
                if (numbers_seen == 2 || numbers_seen == 4) ++piece;
            }
            if (numbers_seen != 4) return std::nullopt;
            break;
        }
        // A colon after a piece must be followed by more text, so a trailing colon fails, as does
        // any other character.
        if (at(p) == ':') {
            ++p;
            if (at(p) == -1) return std::nullopt;
        } else if (at(p) != -1) {
            return std::nullopt;
        }
        address[piece++] = std::uint16_t(value);
    }
    // Without "::" all eight pieces are required. With it, pieces written after `compress` move to
    // the end, walking from the back: "1::2" stores 1 at 0 and 2 at 2, and one swap moves 2 to
    // index 7.
    if (compress) {
        int swaps = piece - *compress;
        piece = 7;
        while (piece != 0 && swaps > 0) {
            std::swap(address[piece], address[*compress + swaps - 1]);
            --piece;
            --swaps;
        }
    } else if (piece != 8) {
        return std::nullopt;
    }

    // Serialise: the first longest run of two or more zero pieces becomes "::".
    int best_start = -1, best_length = 1;
    // With `best_length` starting at 1 only runs of two or more zeros qualify, and the strict
    // comparison keeps the first of equal runs.
    for (int i = 0; i < 8;) {
        int j = i;
        while (j < 8 && address[j] == 0) ++j;
        if (j - i > best_length) {
            best_start = i;
            best_length = j - i;
        }
        i = j == i ? i + 1 : j;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "[";
    bool ignore0 = false;
    for (int i = 0; i < 8; ++i) {
        if (ignore0 && address[i] == 0) continue;
        ignore0 = false;
        // The previous piece already wrote ':', so one colon suffices except at index 0. `ignore0`
        // then skips the run's other zeros: 1:0:0:2:0:0:0:3 prints "[1:0:0:2::3]".
        if (i == best_start) {
            out += i == 0 ? "::" : ":";
            ignore0 = true;
            continue;
        }
        bool leading = true;
        for (int shift = 12; shift >= 0; shift -= 4) {
            const int digit = (address[i] >> shift) & 0xF;
            // Drops leading zero digits but always prints the last, so a zero piece prints "0".
            if (leading && digit == 0 && shift != 0) continue;
            leading = false;
            out += kHex[digit];
        }
        if (i != 7) out += ':';
    }
    out += ']';
    return out;
}

// Decimal, "0x" hexadecimal or "0" octal; values saturate above 2^32 so callers reject them.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
    // A lone "0" stays decimal; "0x" with no digits after it yields 0.
    if (input.empty()) return std::nullopt;
    unsigned radix = 10;
    if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
        input.remove_prefix(2);
        radix = 16;
    } else if (input.size() >= 2 && input[0] == '0') {
        input.remove_prefix(1);
        radix = 8;
    }
    std::uint64_t value = 0;
    for (char c : input) {
        const int digit = hex_value(static_cast<unsigned char>(c));
        if (digit < 0 || unsigned(digit) >= radix) return std::nullopt;
        // The cap stops multiplication overflowing on long digit strings, and a capped value still
        // fails every range check in parse_ipv4.
        value = std::min<std::uint64_t>(value * radix + unsigned(digit), std::uint64_t(1) << 33);
    }
    return value;
}

// Always returns at least one part: "a..b." gives "a", "", "b", "".
std::vector<std::string_view> split_dots(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = text.find('.', start);
        parts.push_back(text.substr(start, dot == std::string_view::npos ? dot : dot - start));
        if (dot == std::string_view::npos) return parts;
        start = dot + 1;
    }
}

// Ignores one trailing dot. "1.2.3.4." and "example.0x1F" end in a number; "example.com" does not.
bool ends_in_a_number(std::string_view domain) {
    auto parts = split_dots(domain);
    if (parts.back().empty()) {
        if (parts.size() == 1) return false;
        parts.pop_back();
    }
    const std::string_view last = parts.back();
    if (!last.empty() &&
        std::all_of(last.begin(), last.end(), [](char c) { return is_ascii_digit(c); }))
        return true;
    return parse_ipv4_number(last).has_value();
}

std::optional<std::string> parse_ipv4(std::string_view input) {
    auto parts = split_dots(input);
    // Empty inner labels fail inside parse_ipv4_number, as does any label that isn't a valid
    // number.
    if (parts.back().empty() && parts.size() > 1) parts.pop_back();
    if (parts.size() > 4) return std::nullopt;
    std::vector<std::uint64_t> numbers;
    for (std::string_view part : parts) {
        const auto number = parse_ipv4_number(part);
        if (!number) return std::nullopt;
        numbers.push_back(*number);
    }
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
        if (numbers[i] > 255) return std::nullopt;
    if (numbers.back() >= (std::uint64_t(1) << (8 * (5 - numbers.size())))) return std::nullopt;
    std::uint64_t ipv4 = numbers.back();
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) ipv4 += numbers[i] << (8 * (3 - i));

    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += std::to_string((ipv4 >> shift) & 0xFF);
        if (shift != 0) out += '.';
    }
    return out;
}

// '%' is not forbidden, so existing escapes pass through; only bytes outside printable ASCII are
// encoded.
std::optional<std::string> parse_opaque(std::string_view input) {
    for (char c : input)
        if (is_forbidden_host_code_point(static_cast<unsigned char>(c))) return std::nullopt;
    return percent_encode(input, EncodeSet::C0Control);
}

}  // namespace

std::optional<std::string> parse(std::string_view input, bool is_opaque) {
    // Bracketed text always goes to the IPv6 parser, even when `is_opaque` is set.
    if (!input.empty() && input.front() == '[') {
        if (input.back() != ']' || input.size() < 2) return std::nullopt;
        return parse_ipv6(input.substr(1, input.size() - 2));
    }
    if (is_opaque) return parse_opaque(input);
    // Decoding can produce any bytes, e.g. from "%FF", so the text is repaired to valid UTF-8
    // before IDNA conversion.
    const std::string domain = to_valid_utf8(percent_decode(input));
    auto ascii = idna::domain_to_ascii(domain);
    if (!ascii) return std::nullopt;
    // Once the last label looks numeric the IPv4 result is final: if it fails, the host is
    // rejected instead of being kept as a domain.
    if (ends_in_a_number(*ascii)) return parse_ipv4(*ascii);
    return ascii;
}

}  // namespace corvela::url_host
