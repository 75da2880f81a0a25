/*
 * Parses, prints and orders version strings held as SemVer. parse_version splits off the build
 * metadata at the first "+", then the pre-release at the first "-" of what remains, then reads
 * three dot-separated numbers; each part's error message is extended with the whole input.
 * compare_precedence orders by the three numbers, then the pre-release lists. compare_with_build
 * adds the build lists as a last tie-break. Both compare lists through compare_identifier_lists.
 */
#include "base/semver.h"

#include <algorithm>

namespace corvela {
namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_identifier_char(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

bool all_digits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), is_digit);
}

// Empty text, non-digits and leading zeros are rejected before any arithmetic, so "0" passes but
// "01" does not.
Result<std::uint64_t> parse_number(std::string_view text, std::string_view what) {
    if (text.empty() || !all_digits(text)) {
        return Err("invalid " + std::string(what) + " version number \"" + std::string(text) +
                   "\"");
    }
    if (text.size() > 1 && text.front() == '0') {
        return Err(std::string(what) + " version number \"" + std::string(text) +
                   "\" has a leading zero");
    }
    std::uint64_t value = 0;
    for (char c : text) {
        const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
        // Checks for overflow before multiplying: value*10+digit fits only if value <=
        // (UINT64_MAX-digit)/10. For "18446744073709551616" the last step has value
        // 1844674407370955161, above (UINT64_MAX-6)/10 = 1844674407370955160, so it fails; the
        // same text ending in 5 passes.
        if (value > (UINT64_MAX - digit) / 10) {
            return Err(std::string(what) + " version number \"" + std::string(text) +
                       "\" is too large");
        }
        value = value * 10 + digit;
    }
    return value;
}

// Splits on every dot, and an empty piece fails, so "a..b", a leading or trailing dot and empty
// text after the separator are all rejected. Only numeric pre-release identifiers are checked for
// leading zeros; a build identifier such as "001" is kept.
Result<std::vector<std::string>> parse_identifiers(std::string_view text, bool pre_release) {
    const std::string_view what = pre_release ? "pre-release" : "build";
    std::vector<std::string> identifiers;
    while (true) {
        const std::size_t dot = text.find('.');
        const std::string_view identifier = text.substr(0, dot);
        if (identifier.empty()) return Err("empty " + std::string(what) + " identifier");
        if (!std::all_of(identifier.begin(), identifier.end(), is_identifier_char)) {
            return Err("invalid character in " + std::string(what) + " identifier \"" +
                       std::string(identifier) + "\"");
        }
        if (pre_release && identifier.size() > 1 && identifier.front() == '0' &&
            all_digits(identifier)) {
            return Err("numeric pre-release identifier \"" + std::string(identifier) +
                       "\" has a leading zero");
        }
        identifiers.emplace_back(identifier);
        if (dot == std::string_view::npos) break;
        text.remove_prefix(dot + 1);
    }
    return identifiers;
}

// Numeric identifiers by value (any length), then alphanumeric ones by ASCII order; a
// numeric identifier ranks below an alphanumeric one.
std::strong_ordering compare_identifier(std::string_view a, std::string_view b) {
    const bool a_numeric = all_digits(a);
    const bool b_numeric = all_digits(b);
    if (a_numeric && b_numeric) {
        // Build identifiers may carry leading zeros; they do not change the value.
        const auto strip = [](std::string_view s) {
            // An all-zero identifier such as "000" strips to empty, the same value as "0".
            const std::size_t first = s.find_first_not_of('0');
            return first == std::string_view::npos ? std::string_view() : s.substr(first);
        };
        const std::string_view a_value = strip(a);
        const std::string_view b_value = strip(b);
        // Stripped digit strings compare by length first, then lexically, so "9" < "10" without
        // conversion or overflow on long identifiers.
        if (auto order = a_value.size() <=> b_value.size(); order != 0) return order;
        if (auto order = a_value.compare(b_value) <=> 0; order != 0) return order;
        return a.compare(b) <=> 0;  // equal values: keep the order total
    }
    if (a_numeric != b_numeric) {
        return a_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
    }
    return a.compare(b) <=> 0;
}

// An empty list ranks above every non-empty one; otherwise identifier by identifier, and a
// longer list above its prefix.
std::strong_ordering compare_identifier_lists(const std::vector<std::string>& a,
                                              const std::vector<std::string>& b) {
    // Having no pre-release wins, so 1.0.0 outranks 1.0.0-alpha.
    if (a.empty() != b.empty()) {
        return a.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
    }
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (auto order = compare_identifier(a[i], b[i]); order != 0) return order;
    }
    // When all shared identifiers are equal the longer list wins: 1.0.0-alpha < 1.0.0-alpha.1.
    return a.size() <=> b.size();
}

}  // namespace

Result<SemVer> parse_version(std::string_view text) {
    SemVer version;
    std::string_view rest = text;
    // The build is split off first because "-" may appear inside build identifiers. For
    // "1.0.0-rc.1+b-2" the dash search then sees only "1.0.0-rc.1".
    const std::size_t plus = rest.find('+');
    if (plus != std::string_view::npos) {
        auto build = parse_identifiers(rest.substr(plus + 1), false);
        if (!build) return Err(build.error() + " in version \"" + std::string(text) + "\"");
        version.build = std::move(*build);
        rest = rest.substr(0, plus);
    }
    // The first dash ends the core, so later dashes stay inside identifiers: "1.0.0-a-b" yields
    // the single pre-release identifier "a-b".
    const std::size_t dash = rest.find('-');
    if (dash != std::string_view::npos) {
        auto pre = parse_identifiers(rest.substr(dash + 1), true);
        if (!pre) return Err(pre.error() + " in version \"" + std::string(text) + "\"");
        version.pre_release = std::move(*pre);
        rest = rest.substr(0, dash);
    }
    std::uint64_t* parts[] = {&version.major, &version.minor, &version.patch};
    const char* names[] = {"major", "minor", "patch"};
    for (int i = 0; i < 3; ++i) {
        const std::size_t dot = i < 2 ? rest.find('.') : rest.size();
        if (dot == std::string_view::npos) {
            return Err("version \"" + std::string(text) + "\" needs major.minor.patch");
        }
        auto number = parse_number(rest.substr(0, dot), names[i]);
        if (!number) return Err(number.error() + " in version \"" + std::string(text) + "\"");
        *parts[i] = *number;
        rest = i < 2 ? rest.substr(dot + 1) : std::string_view();
    }
    return version;
}

std::string version_text(const SemVer& version) {
    std::string text = std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
                       std::to_string(version.patch);
    // Writes the separator before the first identifier and dots between the rest; an empty list
    // adds nothing.
    const auto append = [&text](char separator, const std::vector<std::string>& identifiers) {
        for (std::size_t i = 0; i < identifiers.size(); ++i) {
            text += i == 0 ? separator : '.';
            text += identifiers[i];
        }
    };
    append('-', version.pre_release);
    append('+', version.build);
    return text;
}

std::strong_ordering compare_precedence(const SemVer& a, const SemVer& b) {
    if (auto order = a.major <=> b.major; order != 0) return order;
    if (auto order = a.minor <=> b.minor; order != 0) return order;
    if (auto order = a.patch <=> b.patch; order != 0) return order;
    return compare_identifier_lists(a.pre_release, b.pre_release);
}

std::strong_ordering compare_with_build(const SemVer& a, const SemVer& b) {
    if (auto order = compare_precedence(a, b); order != 0) return order;
    return compare_identifier_lists(a.build, b.build);
}

}  // namespace corvela
