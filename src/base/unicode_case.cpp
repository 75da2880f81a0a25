/*
 * Lower-cases UTF-8 text. It first decodes the whole input into code points, then maps each
 * through kSimpleLowercase by binary search. Two code points are handled apart: U+0130 expands to
 * two code points, and capital sigma depends on its neighbours. The sigma rule looks both ways in
 * the decoded sequence, which is why decoding finishes before any output is written.
 */
#include "base/unicode_case.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "base/utf8.h"

namespace corvela {
namespace {

struct CaseMapping {
    char32_t from;
    char32_t to;
};
struct CodeRange {
    char32_t first;
    char32_t last;
};

#include "base/unicode_lowercase_table.inc"

constexpr char32_t kCapitalSigma = 0x03A3;
constexpr char32_t kSmallSigma = 0x03C3;
constexpr char32_t kFinalSigma = 0x03C2;

// Ranges must be sorted by first and must not overlap. upper_bound finds the first range starting
// after c, and c is inside only if it does not pass the last of the range just before that one.
bool in_ranges(std::span<const CodeRange> ranges, char32_t c) {
    auto it = std::upper_bound(ranges.begin(), ranges.end(), c,
                               [](char32_t v, const CodeRange& r) { return v < r.first; });
    return it != ranges.begin() && c <= std::prev(it)->last;
}

bool is_cased(char32_t c) {
    return in_ranges(kCased, c);
}
bool is_case_ignorable(char32_t c) {
    return in_ranges(kCaseIgnorable, c);
}

// A capital sigma is final when a cased letter precedes it and none follows it, skipping
// case-ignorable characters in both directions.
bool is_final_sigma(const std::vector<char32_t>& text, std::size_t at) {
    std::size_t j = at;
    while (j > 0 && is_case_ignorable(text[j - 1])) --j;
    if (j == 0 || !is_cased(text[j - 1])) return false;
    std::size_t k = at + 1;
    while (k < text.size() && is_case_ignorable(text[k])) ++k;
    return k == text.size() || !is_cased(text[k]);
}

}  // namespace

std::string to_lower_unicode(std::string_view utf8) {
    std::vector<char32_t> text;
    for (std::size_t offset = 0; offset < utf8.size();) {
        const utf8::CodePoint cp = utf8::decode_at(utf8, offset);
        text.push_back(cp.value);
        offset += cp.length;
    }
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t c = text[i];
        if (c == kCapitalSigma) {
            utf8::append(out, is_final_sigma(text, i) ? kFinalSigma : kSmallSigma);
        } else if (c == 0x0130) {  // the one character whose lower case is two
            utf8::append(out, U'i');
            utf8::append(out, 0x0307);
        } else {
            // kSimpleLowercase must be sorted by from for this search; a code point with no entry
            // is copied unchanged.
            auto it = std::lower_bound(std::begin(kSimpleLowercase), std::end(kSimpleLowercase), c,
                                       [](const CaseMapping& m, char32_t v) { return m.from < v; });
            utf8::append(out, it != std::end(kSimpleLowercase) && it->from == c ? it->to : c);
        }
    }
    return out;
}

}  // namespace corvela
