#include "base/idna.h"

#include <idn2.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "base/url_text.h"

// libidn2 maps and checks names with the UTS #46 table, then checks each label again against
// IDNA2008 (RFC 5891/5892). The URL Standard wants UTS #46 alone with looser options, so three
// gaps are closed here:
//  1. All-ASCII names without "xn--" labels are only lower-cased, the standard's own shortcut.
//     It also keeps libidn2's hyphen and length limits away from plain names.
//  2. CheckHyphens is off: libidn2 always rejects a hyphen at the start or end of a label or
//     at positions 3 and 4. Hyphens are swapped for "+" (same bidi class, never composed,
//     valid when STD3 rules are off) for the conversion and swapped back in the result. In
//     Punycode the basic code points are copied as they are, so the encoding is unchanged.
//  3. IDNA2008 disallows many code points that UTS #46 keeps (symbols, emoji such as in
//     "xn--ls8h.com") and adds CONTEXTO rules that UTS #46 lacks. Transitional processing in
//     libidn2 skips that IDNA2008 pass, and it equals non-transitional processing unless the
//     name holds a deviation character (ß, ς, ZWJ, ZWNJ, or ẞ which maps to ß). Joiner rules
//     concern only ZWJ and ZWNJ; bidi rules are checked only in the IDNA2008 pass, so names
//     with right-to-left characters are not retried and keep failing.
//  4. A-labels whose decoded form breaks only the hyphen rules are checked by converting the
//     decoded form back (see a_labels_to_ascii).
// VerifyDnsLength is off in the standard too, but libidn2 has fixed 63/255-octet buffers:
// longer internationalised names fail here (no resolver could look them up anyway).

namespace corvela::idna {
namespace {

using url_text::is_forbidden_domain_code_point;
using url_text::to_ascii_lower;

int lookup(const std::string& domain, int flags, std::string& out) {
    uint8_t* raw = nullptr;
    const int rc = idn2_lookup_u8(reinterpret_cast<const uint8_t*>(domain.c_str()), &raw, flags);
    const std::unique_ptr<uint8_t, decltype(&idn2_free)> owner(raw, &idn2_free);
    if (rc == IDN2_OK && raw != nullptr) out = reinterpret_cast<const char*>(raw);
    return rc;
}

bool is_ascii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = to_ascii_lower(c);
    return out;
}

bool has_xn_label(std::string_view ascii_lowered) {
    std::size_t start = 0;
    while (true) {
        if (ascii_lowered.substr(start, 4) == "xn--") return true;
        const std::size_t dot = ascii_lowered.find('.', start);
        if (dot == std::string_view::npos) return false;
        start = dot + 1;
    }
}

bool contains_any(std::string_view text, std::initializer_list<std::string_view> needles) {
    return std::any_of(needles.begin(), needles.end(), [&](std::string_view needle) {
        return text.find(needle) != std::string_view::npos;
    });
}

// U+FE63 SMALL and U+FF0D FULLWIDTH HYPHEN-MINUS map to "-".
constexpr std::string_view kSmallHyphen = "\xEF\xB9\xA3";
constexpr std::string_view kFullwidthHyphen = "\xEF\xBC\x8D";

// The swap is reversible only when nothing in the name is or maps to "+", and it would break
// A-labels, so names with those keep libidn2's answer.
bool can_swap_hyphens(std::string_view domain) {
    return !has_xn_label(ascii_lower(domain)) &&
           !contains_any(domain, {"+", "\xE2\x81\xBA" /* U+207A */, "\xE2\x82\x8A" /* U+208A */,
                                  "\xEF\xAC\xA9" /* U+FB29 */, "\xEF\xB9\xA2" /* U+FE62 */,
                                  "\xEF\xBC\x8B" /* U+FF0B */});
}

std::string swap_hyphens(std::string_view domain) {
    std::string out;
    for (std::size_t i = 0; i < domain.size(); ++i) {
        const std::string_view rest = domain.substr(i);
        if (rest.starts_with(kSmallHyphen) || rest.starts_with(kFullwidthHyphen)) {
            out += '+';
            i += 2;
        } else {
            out += domain[i] == '-' ? '+' : domain[i];
        }
    }
    return out;
}

char32_t next_code_point(std::string_view text, std::size_t& i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const int extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
    char32_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int k = 0; k < extra && i + 1 < text.size(); ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(text[++i]) & 0x3F);
    ++i;
    return cp;
}

bool has_right_to_left(std::string_view domain) {
    for (std::size_t i = 0; i < domain.size();) {
        const char32_t cp = next_code_point(domain, i);
        if ((cp >= 0x0590 && cp <= 0x08FF) || (cp >= 0xFB1D && cp <= 0xFDFF) ||
            (cp >= 0xFE70 && cp <= 0xFEFF) || (cp >= 0x10800 && cp <= 0x10FFF) ||
            (cp >= 0x1E800 && cp <= 0x1EFFF))
            return true;
    }
    return false;
}

bool transitional_is_equivalent(std::string_view domain) {
    return !contains_any(domain, {"\xC3\x9F" /* ß */, "\xCF\x82" /* ς */, "\xE2\x80\x8C" /* ZWNJ */,
                                  "\xE2\x80\x8D" /* ZWJ */, "\xE1\xBA\x9E" /* ẞ */}) &&
           !has_right_to_left(domain);
}

bool is_hyphen_error(int rc) {
    return rc == IDN2_2HYPHEN || rc == IDN2_HYPHEN_STARTEND;
}

bool is_idna2008_only_error(int rc) {
    return rc == IDN2_DISALLOWED || rc == IDN2_CONTEXTO || rc == IDN2_CONTEXTO_NO_RULE ||
           rc == IDN2_UNASSIGNED;
}

// Punycode decoding only (libidn2 checks nothing here); labels without "xn--" pass through.
std::optional<std::string> decode_a_labels(const std::string& domain) {
    char* raw = nullptr;
    const int rc = idn2_to_unicode_8z8z(domain.c_str(), &raw, 0);
    const std::unique_ptr<char, decltype(&idn2_free)> owner(raw, &idn2_free);
    if (rc != IDN2_OK || raw == nullptr) return std::nullopt;
    return std::string(raw);
}

std::optional<std::string> unicode_to_ascii(std::string_view domain);

// An A-label such as "xn----eha" (for "-ü") fails libidn2's hyphen checks after decoding, and
// the hyphen swap cannot apply to its encoded form. Such a name is valid when its decoded form
// converts back to the same text.
std::optional<std::string> a_labels_to_ascii(std::string_view domain) {
    const auto decoded = decode_a_labels(std::string(domain));
    if (!decoded || has_xn_label(ascii_lower(*decoded))) return std::nullopt;
    auto ascii = unicode_to_ascii(*decoded);
    if (!ascii || *ascii != ascii_lower(domain)) return std::nullopt;
    return ascii;
}

std::optional<std::string> unicode_to_ascii(std::string_view domain) {
    std::string input(domain);
    std::string out;
    int flags = IDN2_NONTRANSITIONAL;
    int rc = lookup(input, flags, out);
    if (is_hyphen_error(rc) && is_ascii(input) && has_xn_label(ascii_lower(input)))
        return a_labels_to_ascii(input);
    bool swapped = false;
    if (is_hyphen_error(rc) && can_swap_hyphens(input)) {
        input = swap_hyphens(input);
        swapped = true;
        // Our own "+" labels cannot pass libidn2's A-label round trip; none came from input.
        flags |= IDN2_NO_ALABEL_ROUNDTRIP;
        rc = lookup(input, flags, out);
    }
    if (is_idna2008_only_error(rc) && transitional_is_equivalent(input)) {
        flags = (flags & ~IDN2_NONTRANSITIONAL) | IDN2_TRANSITIONAL;
        rc = lookup(input, flags, out);
    }
    if (rc != IDN2_OK) return std::nullopt;
    if (swapped) std::replace(out.begin(), out.end(), '+', '-');
    return out;
}

}  // namespace

std::optional<std::string> domain_to_ascii(std::string_view domain) {
    // An ASCII code point keeps its forbidden status through mapping, so rejecting it first
    // changes no answer and keeps NULs away from libidn2's C strings.
    if (std::any_of(domain.begin(), domain.end(), [](char c) {
            const auto byte = static_cast<unsigned char>(c);
            return byte < 0x80 && is_forbidden_domain_code_point(byte);
        }))
        return std::nullopt;

    std::optional<std::string> ascii;
    if (is_ascii(domain) && !has_xn_label(ascii_lower(domain))) {
        ascii = ascii_lower(domain);
    } else {
        ascii = unicode_to_ascii(domain);
    }
    if (!ascii || ascii->empty()) return std::nullopt;
    if (std::any_of(ascii->begin(), ascii->end(), [](char c) {
            return is_forbidden_domain_code_point(static_cast<unsigned char>(c));
        }))
        return std::nullopt;
    return ascii;
}

}  // namespace corvela::idna
