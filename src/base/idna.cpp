#include "base/idna.h"

#include <idn2.h>
#include <unictype.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "base/url_text.h"
#include "base/utf8.h"

// libidn2 maps and checks a name with the UTS #46 table, then checks each label again against
// IDNA2008 (RFC 5891/5892). The URL Standard wants UTS #46 alone with looser options, so the
// gaps are closed here:
//  1. All-ASCII names without "xn--" labels are only lower-cased, the standard's own shortcut.
//     It also keeps libidn2's hyphen and length limits away from plain names.
//  2. CheckHyphens is off, but libidn2 always rejects a hyphen at the start or end of a label
//     or at positions 3 and 4. Hyphens are swapped for a stand-in ASCII character that the
//     name lacks (valid when STD3 rules are off, never composed) and swapped back in the
//     result: Punycode copies ASCII characters as they are, so the encoding is unchanged. The
//     stand-ins and "-" fare alike under every bidi rule.
//  3. IDNA2008 disallows many code points that UTS #46 keeps (symbols, emoji as in
//     "xn--ls8h.com") and adds CONTEXTO rules that UTS #46 lacks. Transitional processing in
//     libidn2 skips that IDNA2008 pass, and it equals non-transitional processing unless the
//     label holds a deviation character (ß, ς, ZWJ or ZWNJ). Joiner rules concern only ZWJ
//     and ZWNJ; the bidi rules are checked afterwards (5).
//  4. libidn2's A-label round trip cannot decode labels holding ASCII other than letters,
//     digits and hyphens, which UTS #46 allows when STD3 rules are off. It is switched off;
//     instead an A-label is decoded, converted like any other label, and valid when it comes
//     back unchanged (so the decoded label held only valid code points). libidn2's
//     decoder has the same limit, so decoding is done here.
//  5. CheckBidi applies to every label of a name with right-to-left text; libidn2 checks less
//     (see passes_bidi_rules), so the result is checked again with libunistring's bidi classes.
// VerifyDnsLength is off in the standard too, but libidn2 has fixed 63/255-octet buffers:
// longer internationalised names fail here (no resolver could look them up anyway).

namespace corvela::idna {
namespace {

using url_text::is_forbidden_domain_code_point;
using url_text::to_ascii_lower;

constexpr int kNonTransitional = IDN2_NONTRANSITIONAL | IDN2_NO_ALABEL_ROUNDTRIP;
constexpr int kTransitional = IDN2_TRANSITIONAL | IDN2_NO_ALABEL_ROUNDTRIP;

int lookup(const std::string& domain, int flags, std::string& out) {
    uint8_t* raw = nullptr;
    const int rc = idn2_lookup_u8(reinterpret_cast<const uint8_t*>(domain.c_str()), &raw, flags);
    const std::unique_ptr<uint8_t, decltype(&idn2_free)> owner(raw, &idn2_free);
    if (rc == IDN2_OK && raw != nullptr) out = reinterpret_cast<const char*>(raw);
    return rc;
}

// Punycode (RFC 3492) decoding of an A-label's text after "xn--". libidn2's own decoder
// refuses ASCII other than letters, digits and hyphens, which labels may hold here.
std::optional<std::u32string> decode_punycode(std::string_view text) {
    constexpr std::uint32_t kBase = 36, kTMin = 1, kTMax = 26, kSkew = 38, kDamp = 700;
    constexpr std::uint32_t kMax = 0x7FFFFFFF;
    const auto adapt = [&](std::uint32_t delta, std::uint32_t points, bool first) {
        delta = first ? delta / kDamp : delta / 2;
        delta += delta / points;
        std::uint32_t k = 0;
        while (delta > ((kBase - kTMin) * kTMax) / 2) {
            delta /= kBase - kTMin;
            k += kBase;
        }
        return k + (kBase - kTMin + 1) * delta / (delta + kSkew);
    };
    const auto digit_value = [&](char c) -> std::uint32_t {
        if (c >= '0' && c <= '9') return std::uint32_t(c - '0' + 26);
        if (c >= 'a' && c <= 'z') return std::uint32_t(c - 'a');
        if (c >= 'A' && c <= 'Z') return std::uint32_t(c - 'A');
        return kBase;
    };

    std::u32string decoded;
    const std::size_t delimiter = text.rfind('-');
    std::size_t in = 0;
    if (delimiter != std::string_view::npos && delimiter > 0) {
        for (char c : text.substr(0, delimiter)) {
            if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
            decoded += char32_t(c);
        }
        in = delimiter + 1;
    }
    std::uint32_t n = 0x80, i = 0, bias = 72;
    while (in < text.size()) {
        const std::uint32_t old_i = i;
        std::uint32_t w = 1;
        for (std::uint32_t k = kBase;; k += kBase) {
            if (in >= text.size()) return std::nullopt;
            const std::uint32_t digit = digit_value(text[in++]);
            if (digit >= kBase || digit > (kMax - i) / w) return std::nullopt;
            i += digit * w;
            const std::uint32_t t = k <= bias ? kTMin : k >= bias + kTMax ? kTMax : k - bias;
            if (digit < t) break;
            if (w > kMax / (kBase - t)) return std::nullopt;
            w *= kBase - t;
        }
        const auto points = std::uint32_t(decoded.size() + 1);
        bias = adapt(i - old_i, points, old_i == 0);
        if (i / points > kMax - n) return std::nullopt;
        n += i / points;
        i %= points;
        if (n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF)) return std::nullopt;
        decoded.insert(decoded.begin() + i, char32_t(n));
        ++i;
    }

    return decoded;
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

std::vector<std::string_view> labels(std::string_view domain) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = domain.find('.', start);
        out.push_back(domain.substr(start, dot == std::string_view::npos ? dot : dot - start));
        if (dot == std::string_view::npos) return out;
        start = dot + 1;
    }
}

bool is_a_label(std::string_view label) {
    return ascii_lower(label.substr(0, 4)) == "xn--";
}

bool transitional_is_equivalent(std::string_view domain) {
    static constexpr std::string_view kDeviations[] = {"\xC3\x9F" /* ß */, "\xCF\x82" /* ς */,
                                                       "\xE2\x80\x8C" /* ZWNJ */,
                                                       "\xE2\x80\x8D" /* ZWJ */};
    return std::none_of(std::begin(kDeviations), std::end(kDeviations),
                        [&](std::string_view d) { return domain.find(d) != d.npos; });
}

bool is_idna2008_only_error(int rc) {
    return rc == IDN2_DISALLOWED || rc == IDN2_CONTEXTO || rc == IDN2_CONTEXTO_NO_RULE ||
           rc == IDN2_UNASSIGNED;
}

int convert(const std::string& domain, std::string& out) {
    const int rc = lookup(domain, kNonTransitional, out);
    if (is_idna2008_only_error(rc) && transitional_is_equivalent(domain))
        return lookup(domain, kTransitional, out);
    return rc;
}

// Replaces "-" and the two characters that map to it (U+FE63 SMALL and U+FF0D FULLWIDTH
// HYPHEN-MINUS) with `stand_in`; counts them in `swapped`.
std::string swap_hyphens(std::string_view domain, char stand_in, std::size_t& swapped) {
    std::string out;
    swapped = 0;
    for (std::size_t i = 0; i < domain.size(); ++i) {
        const std::string_view rest = domain.substr(i);
        if (rest.starts_with("\xEF\xB9\xA3") || rest.starts_with("\xEF\xBC\x8D")) {
            i += 2;
        } else if (domain[i] != '-') {
            out += domain[i];
            continue;
        }
        out += stand_in;
        ++swapped;
    }
    return out;
}

std::optional<std::string> unicode_to_ascii(const std::string& label) {
    std::string out;
    const int rc = convert(label, out);
    if (rc == IDN2_OK) return out;
    if (rc != IDN2_2HYPHEN && rc != IDN2_HYPHEN_STARTEND) return std::nullopt;

    for (const char stand_in : std::string_view("+_~!$&*=")) {
        if (label.find(stand_in) != std::string::npos) continue;
        std::size_t swapped = 0;
        if (convert(swap_hyphens(label, stand_in, swapped), out) != IDN2_OK) return std::nullopt;
        // Another character of the label may map to the stand-in (a full-width form, say).
        if (std::size_t(std::count(out.begin(), out.end(), stand_in)) != swapped) continue;
        std::replace(out.begin(), out.end(), stand_in, '-');
        return out;
    }
    return std::nullopt;
}

std::optional<std::string> plain_label_to_ascii(const std::string& label) {
    if (is_ascii(label)) return ascii_lower(label);
    return unicode_to_ascii(label);
}

std::optional<std::string> a_label_to_ascii(const std::string& label) {
    // libidn2 cannot make labels this long, so the answer would be a failure anyway; the limit
    // keeps decoding cheap.
    constexpr std::size_t kLongestLabel = 255;
    if (label.size() > kLongestLabel) return std::nullopt;
    if (!is_ascii(label)) {
        // Only mapping makes this an A-label (a soft hyphen inside, say): libidn2 maps,
        // decodes and checks it itself, without the bidi and joiner rules for that label.
        std::string out;
        return convert(label, out) == IDN2_OK ? std::optional(out) : std::nullopt;
    }
    const auto code_points = decode_punycode(std::string_view(label).substr(4));
    if (!code_points) return std::nullopt;
    std::string decoded;
    for (const char32_t cp : *code_points) utf8::append(decoded, cp);
    // Still an A-label after decoding: invalid when hyphens are not checked.
    if (is_a_label(decoded)) return std::nullopt;
    auto ascii = plain_label_to_ascii(decoded);
    if (!ascii || *ascii != ascii_lower(label)) return std::nullopt;
    return ascii;
}

// The bidi rules of RFC 5893, section 2, for every label of a name that holds right-to-left
// text. libidn2 checks only the labels that hold such text themselves, lets a label end in
// a mark after a neutral and misses the rule against mixing European and Arabic digits.
bool passes_bidi_rules(const std::vector<std::string_view>& ascii_labels) {
    std::vector<std::vector<int>> classes;  // per label, the bidi class of each code point
    bool right_to_left = false;
    for (const std::string_view label : ascii_labels) {
        std::u32string code_points;
        if (is_a_label(label)) {
            const auto decoded = decode_punycode(label.substr(4));
            if (!decoded) return false;
            code_points = *decoded;
        } else {
            code_points.assign(label.begin(), label.end());
        }
        auto& label_classes = classes.emplace_back();
        for (const char32_t cp : code_points) {
            const int bidi = uc_bidi_category(cp);
            right_to_left |= bidi == UC_BIDI_R || bidi == UC_BIDI_AL || bidi == UC_BIDI_AN;
            label_classes.push_back(bidi);
        }
    }
    if (!right_to_left) return true;

    // The sets live for the whole function: an initializer_list chosen by a conditional would
    // point at a temporary array that ends with its full expression.
    static constexpr int rtl_allowed[] = {UC_BIDI_R,  UC_BIDI_AL, UC_BIDI_AN, UC_BIDI_EN,
                                          UC_BIDI_ES, UC_BIDI_CS, UC_BIDI_ET, UC_BIDI_ON,
                                          UC_BIDI_BN, UC_BIDI_NSM};
    static constexpr int ltr_allowed[] = {UC_BIDI_L,  UC_BIDI_EN, UC_BIDI_ES, UC_BIDI_CS,
                                          UC_BIDI_ET, UC_BIDI_ON, UC_BIDI_BN, UC_BIDI_NSM};
    static constexpr int rtl_endings[] = {UC_BIDI_R, UC_BIDI_AL, UC_BIDI_EN, UC_BIDI_AN};
    static constexpr int ltr_endings[] = {UC_BIDI_L, UC_BIDI_EN};
    const auto is_one_of = [](int bidi, std::span<const int> set) {
        return std::find(set.begin(), set.end(), bidi) != set.end();
    };
    for (const auto& label : classes) {
        if (label.empty()) continue;
        const bool rtl = label.front() == UC_BIDI_R || label.front() == UC_BIDI_AL;
        if (!rtl && label.front() != UC_BIDI_L) return false;
        const std::span<const int> allowed =
            rtl ? std::span<const int>(rtl_allowed) : std::span<const int>(ltr_allowed);
        if (!std::all_of(label.begin(), label.end(),
                         [&](int bidi) { return is_one_of(bidi, allowed); }))
            return false;
        const auto last = std::find_if(label.rbegin(), label.rend(),
                                       [](int bidi) { return bidi != UC_BIDI_NSM; });
        if (last == label.rend()) return false;
        if (!is_one_of(*last,
                       rtl ? std::span<const int>(rtl_endings) : std::span<const int>(ltr_endings)))
            return false;
        if (rtl && std::count(label.begin(), label.end(), UC_BIDI_EN) > 0 &&
            std::count(label.begin(), label.end(), UC_BIDI_AN) > 0)
            return false;
    }
    return true;
}

// U+3002 IDEOGRAPHIC, U+FF0E FULLWIDTH and U+FF61 HALFWIDTH IDEOGRAPHIC FULL STOP map to "."
// anyway; mapping them first lets labels be split before the rest of the mapping.
std::string with_ascii_full_stops(std::string_view domain) {
    std::string out;
    for (std::size_t i = 0; i < domain.size(); ++i) {
        const std::string_view rest = domain.substr(i);
        if (rest.starts_with("\xE3\x80\x82") || rest.starts_with("\xEF\xBC\x8E") ||
            rest.starts_with("\xEF\xBD\xA1")) {
            out += '.';
            i += 2;
        } else {
            out += domain[i];
        }
    }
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

    // Labels are converted one by one, so a fallback for one label leaves the others strict.
    // libidn2 applies the bidi rules label by label too.
    const std::string text = with_ascii_full_stops(domain);
    std::string ascii;
    for (const std::string_view label : labels(text)) {
        const std::string given(label);
        const auto converted =
            is_a_label(given) ? a_label_to_ascii(given) : plain_label_to_ascii(given);
        if (!converted) return std::nullopt;
        ascii += *converted + '.';
    }
    ascii.pop_back();  // the dot after the last label
    if (ascii.empty() || !passes_bidi_rules(labels(ascii))) return std::nullopt;
    if (std::any_of(ascii.begin(), ascii.end(), [](char c) {
            return is_forbidden_domain_code_point(static_cast<unsigned char>(c));
        }))
        return std::nullopt;
    return ascii;
}

}  // namespace corvela::idna
