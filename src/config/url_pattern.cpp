/*
 * Compiles a URL pattern string into per-component patterns and matches parsed URLs against them.
 * compile splits the text into scheme, host, port, path, query and fragment. It refuses syntax the
 * subset lacks and stores the host in the form the URL parser gives it. matches then compares each
 * component of a Url. Scheme, path, query and fragment use "*" wildcards; host and port compare
 * exactly.
 */
#include "config/url_pattern.h"

#include <algorithm>

namespace corvela {
namespace {

bool is_alpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_hex(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string lowered(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), lower);
    return out;
}

// "*" matches any run of characters, every other character only itself.
bool wildcard_match(std::string_view pattern, std::string_view text) {
    // Greedy matching that backtracks to the last star: on a mismatch the star absorbs one more
    // text character and matching resumes after it. For "/a*c" against "/abbc", the star takes
    // nothing, then "b", then "bb", and then "c" matches.
    std::size_t p = 0, t = 0;
    std::size_t star = std::string_view::npos, resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // Trailing stars match an empty rest, so "*" matches an empty component.
    return p == pattern.size();
}

// A pattern port equal to one of these is stored empty, the form a parsed URL gives for its
// scheme's default port.
std::string_view default_port(std::string_view scheme) {
    if (scheme == "http" || scheme == "ws") return "80";
    if (scheme == "https" || scheme == "wss") return "443";
    if (scheme == "ftp") return "21";
    return {};
}

// Literal text that the URL parser keeps exactly as written in a path, query or fragment,
// plus "*" wildcards. Pattern syntax this subset does not build (named groups, regular
// expressions, optional groups, modifiers, escapes) and characters the parser would
// rewrite are refused, so a literal never silently fails to match.
Status check_component(std::string_view text, std::string_view component) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            // A % needs two hex digits after it: "%2F" passes, while "%2" at the end or "%zz"
            // fails.
            if (i + 2 >= text.size() || !is_hex(text[i + 1]) || !is_hex(text[i + 2])) {
                return Err("invalid percent escape in the " + std::string(component) +
                           " of the pattern");
            }
            continue;
        }
        // Any other character, e.g. ':', '(', '{', '+' or a space, is refused.
        if (is_alpha(c) || is_digit(c) ||
            std::string_view("-._~!$&',;=@/*").find(c) != std::string_view::npos) {
            continue;
        }
        return Err(std::string("unsupported character '") + c + "' in the " +
                   std::string(component) + " of the pattern");
    }
    return {};
}

// A URL of `scheme` with `host`, as the URL parser reads it; none when either does not parse.
std::optional<Url> url_with_host(std::string_view scheme, std::string_view host) {
    // The trailing "/" completes the URL, so only the scheme and host decide whether it parses.
    return Url::parse(std::string(scheme) + "://" + std::string(host) + "/");
}

}  // namespace

Result<UrlPattern> UrlPattern::compile(std::string_view source) {
    UrlPattern pattern;
    pattern.source_ = std::string(source);
    const auto fail = [&](const std::string& why) {
        return Err("invalid URL pattern \"" + std::string(source) + "\": " + why);
    };

    const std::size_t scheme_end = source.find("://");
    // scheme_end == 0 refuses "://host/", which has an empty scheme.
    if (scheme_end == std::string_view::npos || scheme_end == 0) {
        return fail("it needs a scheme followed by \"://\"");
    }
    const std::string_view protocol = source.substr(0, scheme_end);
    for (char c : protocol) {
        if (!is_alpha(c) && !is_digit(c) && c != '+' && c != '-' && c != '.' && c != '*') {
            return fail("unsupported character in the scheme");
        }
    }
    pattern.protocol_ = lowered(protocol);

    std::string_view rest = source.substr(scheme_end + 3);
    const std::size_t authority_end = rest.find_first_of("/?#");
    const std::string_view authority = rest.substr(0, authority_end);
    rest =
        authority_end == std::string_view::npos ? std::string_view() : rest.substr(authority_end);
    if (authority.find('@') != std::string_view::npos) {
        return fail("user names and passwords are not supported");
    }
    const std::size_t colon = authority.find(':');
    const std::string_view host = authority.substr(0, colon);
    if (host.empty()) return fail("it needs a host");
    for (char c : host) {
        // Only letters, digits, hyphens and dots pass, so "*.example.com" or a bracketed IPv6 host
        // is refused.
        if (!is_alpha(c) && !is_digit(c) && c != '-' && c != '.') {
            return fail("hosts must be written out exactly");
        }
    }
    // Hosts compare as the URL parser serialises them, which depends on the scheme: a
    // wildcard scheme may meet URLs of either kind.
    if (pattern.protocol_.find('*') == std::string::npos) {
        const auto url = url_with_host(pattern.protocol_, host);
        if (!url) return fail("the host is not valid for the scheme");
        (url->is_special() ? pattern.special_hostname_ : pattern.opaque_hostname_) =
            url->hostname();
    } else {
        // With a wildcard scheme the host is parsed as both kinds; a kind whose parse fails stays
        // none and matches no URL of that kind.
        if (const auto url = url_with_host("https", host)) {
            pattern.special_hostname_ = url->hostname();
        }
        if (const auto url = url_with_host("x-pattern", host)) {
            pattern.opaque_hostname_ = url->hostname();
        }
    }
    if (colon != std::string_view::npos) {
        const std::string_view port = authority.substr(colon + 1);
        // Allowing at most five digits before stoul keeps the conversion in range. Leading zeros
        // pass, so "00443" becomes "443".
        if (port.empty() || port.size() > 5 || !std::all_of(port.begin(), port.end(), is_digit) ||
            std::stoul(std::string(port)) > 65535) {
            return fail("invalid port");
        }
        std::string number = std::to_string(std::stoul(std::string(port)));
        pattern.port_ = number == default_port(pattern.protocol_) ? std::string() : number;
    }

    // The fragment is split off before the query, so a ? after # belongs to the fragment.
    if (!rest.starts_with('/')) return fail("it needs a path beginning with \"/\"");
    const std::size_t hash_start = rest.find('#');
    if (hash_start != std::string_view::npos) {
        pattern.hash_ = std::string(rest.substr(hash_start + 1));
        rest = rest.substr(0, hash_start);
    }
    const std::size_t search_start = rest.find('?');
    if (search_start != std::string_view::npos) {
        pattern.search_ = std::string(rest.substr(search_start + 1));
        rest = rest.substr(0, search_start);
    }
    pattern.pathname_ = std::string(rest);
    // Each pass drops the leading "/", takes the text up to the next "/", and refuses "." or "..",
    // e.g. in "/a/../b".
    for (std::string_view segment_text = pattern.pathname_; !segment_text.empty();) {
        segment_text.remove_prefix(1);
        const std::string_view segment = segment_text.substr(0, segment_text.find('/'));
        if (segment == "." || segment == "..") return fail("dot segments are not supported");
        segment_text.remove_prefix(segment.size());
    }
    if (auto ok = check_component(pattern.pathname_, "path"); !ok) return fail(ok.error());
    if (auto ok = check_component(pattern.search_, "query"); !ok) return fail(ok.error());
    if (auto ok = check_component(pattern.hash_, "fragment"); !ok) return fail(ok.error());
    return pattern;
}

bool UrlPattern::matches(const Url& url) const {
    const auto without_prefix = [](std::string text) {
        // A URL's search and hash carry a leading ? or #, which pattern components do not. An
        // empty one stays empty, so the default "*" still matches.
        return text.empty() ? text : text.substr(1);
    };
    // User names and passwords are never part of a pattern, so any matches.
    const std::optional<std::string>& hostname =
        url.is_special() ? special_hostname_ : opaque_hostname_;
    // Host and port compare exactly; scheme, path, query and fragment compare by wildcard.
    return wildcard_match(protocol_, url.scheme()) && hostname == url.hostname() &&
           port_ == url.port() && wildcard_match(pathname_, url.pathname()) &&
           wildcard_match(search_, without_prefix(url.search())) &&
           wildcard_match(hash_, without_prefix(url.hash()));
}

}  // namespace corvela
