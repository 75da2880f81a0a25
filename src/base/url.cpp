/*
 * Implements the URL Standard's basic URL parser and the getters that serialize a parsed Url.
 * Url::parse cleans the input with preprocess, then UrlParser::run feeds one byte at a time to
 * step. step switches on state_ and collects text in buffer_ until a delimiter decides what that
 * text was. A state rereads a byte by decrementing p_ before the loop's increment. The end of
 * input reaches step as kEof, and any step that fails makes parse return no URL.
 */
#include "base/url.h"

#include <algorithm>

#include "base/url_host.h"
#include "base/url_text.h"

namespace corvela {
namespace {

using namespace url_text;

// at() returns this for any position outside the input, including the one past the end that run
// visits last.
constexpr int kEof = -1;

// Only special schemes other than file have a default port; is_special_scheme adds file to these.
std::optional<std::uint16_t> default_port(std::string_view scheme) {
    if (scheme == "http" || scheme == "ws") return 80;
    if (scheme == "https" || scheme == "wss") return 443;
    if (scheme == "ftp") return 21;
    return std::nullopt;
}

bool is_special_scheme(std::string_view scheme) {
    return scheme == "file" || default_port(scheme).has_value();
}

// Accepts "C:" and the legacy "C|"; the normalized form requires ':'.
bool is_windows_drive_letter(std::string_view s) {
    return s.size() == 2 && is_ascii_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view s) {
    return is_windows_drive_letter(s) && s[1] == ':';
}

// "C:/x" and "c|" match; "C:x" does not, since a third byte must end the segment.
bool starts_with_windows_drive_letter(std::string_view s) {
    return s.size() >= 2 && is_windows_drive_letter(s.substr(0, 2)) &&
           (s.size() == 2 || s[2] == '/' || s[2] == '\\' || s[2] == '?' || s[2] == '#');
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return to_ascii_lower(x) == to_ascii_lower(y);
           });
}

bool is_single_dot_segment(std::string_view s) {
    return s == "." || equals_ignoring_case(s, "%2e");
}

bool is_double_dot_segment(std::string_view s) {
    return s == ".." || equals_ignoring_case(s, ".%2e") || equals_ignoring_case(s, "%2e.") ||
           equals_ignoring_case(s, "%2e%2e");
}

// Strips leading and trailing C0 controls and spaces, and removes every tab and newline.
std::string preprocess(std::string_view raw) {
    std::string input = to_valid_utf8(raw);
    // Bytes up to 0x20 are the C0 controls and space; compared as unsigned, UTF-8 bytes 0x80 and
    // above are never stripped.
    const auto is_c0_or_space = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    const auto first = std::find_if_not(input.begin(), input.end(), is_c0_or_space);
    // For all-blank input first is end and last is begin, so the copy loop below does not run.
    const auto last = std::find_if_not(input.rbegin(), input.rend(), is_c0_or_space).base();
    std::string out;
    out.reserve(input.size());
    for (auto it = first; it < last; ++it)
        if (*it != '\t' && *it != '\n' && *it != '\r') out += *it;
    return out;
}

enum class State {
    SchemeStart,
    Scheme,
    NoScheme,
    SpecialRelativeOrAuthority,
    PathOrAuthority,
    Relative,
    RelativeSlash,
    SpecialAuthoritySlashes,
    SpecialAuthorityIgnoreSlashes,
    Authority,
    Host,
    Port,
    File,
    FileSlash,
    FileHost,
    PathStart,
    Path,
    OpaquePath,
    Query,
    Fragment,
};

}  // namespace

// The basic URL parser's state machine, one byte of UTF-8 at a time: every decision is made
// on ASCII code points, and bytes of other code points are only copied or percent-encoded.
class UrlParser {
  public:
    UrlParser(std::string input, const Url* base) : input_(std::move(input)), base_(base) {}

    std::optional<Url> run();

  private:
    // Returns the byte as 0..255 or kEof, so a 0xFF byte is never taken for the end marker.
    int at(std::ptrdiff_t i) const {
        return i >= 0 && i < std::ptrdiff_t(input_.size()) ? static_cast<unsigned char>(input_[i])
                                                           : kEof;
    }
    std::string_view from(std::ptrdiff_t i) const {
        // Clamps the start to the input size, so from(p_) at or past the end yields empty text.
        return std::string_view(input_).substr(std::min<std::size_t>(i, input_.size()));
    }
    bool special() const { return is_special_scheme(url_.scheme_); }
    bool is_end_of_authority(int c) const {
        return c == kEof || c == '/' || c == '?' || c == '#' || (special() && c == '\\');
    }
    // A file path made only of a drive letter such as "C:" keeps it, so ".." cannot climb above
    // the drive.
    void shorten_path() {
        if (url_.scheme_ == "file" && url_.path_.size() == 1 &&
            is_normalized_windows_drive_letter(url_.path_[0]))
            return;
        if (!url_.path_.empty()) url_.path_.pop_back();
    }
    void copy_authority_from_base() {
        url_.username_ = base_->username_;
        url_.password_ = base_->password_;
        url_.host_ = base_->host_;
        url_.port_ = base_->port_;
    }
    void start_query() {
        url_.query_ = "";
        state_ = State::Query;
    }
    void start_fragment() {
        url_.fragment_ = "";
        state_ = State::Fragment;
    }
    // Clears buffer_ whether or not the host parses, so the next state starts empty.
    std::optional<std::string> parse_host(bool is_opaque) {
        auto host = url_host::parse(buffer_, is_opaque);
        buffer_.clear();
        return host;
    }

    // One step of the state machine for the code point at p_. False on failure.
    bool step(int c);

    std::string input_;
    const Url* base_;
    Url url_;
    State state_ = State::SchemeStart;
    std::string buffer_;
    std::ptrdiff_t p_ = 0;
    // Set by the first "@" in the authority, so a later "@" is kept as part of the user info.
    bool at_sign_seen_ = false;
    // Tracks an IPv6 literal, whose colons must not start the port.
    bool inside_brackets_ = false;
    // The first ':' of the user info switches appending from username_ to password_; later colons
    // are encoded into the password.
    bool password_token_seen_ = false;
};

std::optional<Url> UrlParser::run() {
    // Runs step for every position up to and including input_.size(), where at() gives kEof.
    for (p_ = 0;; ++p_) {
        if (!step(at(p_))) return std::nullopt;
        // Checked after step because steps rewind p_: Host decrements p_ at kEof, so PathStart
        // still receives the end marker on the next pass.
        if (p_ >= std::ptrdiff_t(input_.size())) break;
    }
    return std::move(url_);
}

bool UrlParser::step(int c) {
    switch (state_) {
        case State::SchemeStart:
            if (is_ascii_alpha(c)) {
                buffer_ += to_ascii_lower(char(c));
                state_ = State::Scheme;
            } else {
                state_ = State::NoScheme;
                // Rereads this byte in NoScheme; at byte 0 p_ becomes -1, and the loop's increment
                // brings it back to 0.
                --p_;
            }
            return true;

        case State::Scheme:
            if (is_ascii_alphanumeric(c) || c == '+' || c == '-' || c == '.') {
                buffer_ += to_ascii_lower(char(c));
            } else if (c == ':') {
                url_.scheme_ = std::move(buffer_);
                buffer_.clear();
                if (url_.scheme_ == "file") {
                    state_ = State::File;
                } else if (special() && base_ && base_->scheme_ == url_.scheme_) {
                    state_ = State::SpecialRelativeOrAuthority;
                } else if (special()) {
                    state_ = State::SpecialAuthoritySlashes;
                } else if (at(p_ + 1) == '/') {
                    state_ = State::PathOrAuthority;
                    ++p_;
                } else {
                    url_.opaque_path_ = "";
                    state_ = State::OpaquePath;
                }
            } else {
                // Not a scheme after all: start over as a relative reference.
                buffer_.clear();
                state_ = State::NoScheme;
                // Set to -1 so that the increment in run restarts at byte 0. For example, "a/b"
                // has no colon before the '/', so the whole input is reread as relative.
                p_ = -1;
            }
            return true;

        case State::NoScheme:
            // With no base, or a base with an opaque path such as "mailto:x", only a fragment-only
            // input such as "#top" can resolve.
            if (!base_ || (base_->has_opaque_path() && c != '#')) return false;
            if (base_->has_opaque_path()) {
                url_.scheme_ = base_->scheme_;
                url_.opaque_path_ = base_->opaque_path_;
                url_.query_ = base_->query_;
                start_fragment();
            } else {
                state_ = base_->scheme_ == "file" ? State::File : State::Relative;
                --p_;
            }
            return true;

        case State::SpecialRelativeOrAuthority:
            if (c == '/' && at(p_ + 1) == '/') {
                state_ = State::SpecialAuthorityIgnoreSlashes;
                ++p_;
            } else {
                state_ = State::Relative;
                --p_;
            }
            return true;

        case State::PathOrAuthority:
            if (c == '/') {
                state_ = State::Authority;
            } else {
                state_ = State::Path;
                --p_;
            }
            return true;

        case State::Relative:
            url_.scheme_ = base_->scheme_;
            if (c == '/' || (special() && c == '\\')) {
                state_ = State::RelativeSlash;
                return true;
            }
            // The base's authority, path and query are copied first. An empty reference keeps all
            // of them, "#f" keeps the query and "?q" replaces it. Anything else drops the query
            // and the base's last segment, so "b" against path "/a/x" gives "/a/b".
            copy_authority_from_base();
            url_.path_ = base_->path_;
            url_.query_ = base_->query_;
            if (c == '?') {
                start_query();
            } else if (c == '#') {
                start_fragment();
            } else if (c != kEof) {
                url_.query_.reset();
                shorten_path();
                state_ = State::Path;
                --p_;
            }
            return true;

        case State::RelativeSlash:
            if (special() && (c == '/' || c == '\\')) {
                state_ = State::SpecialAuthorityIgnoreSlashes;
            } else if (c == '/') {
                state_ = State::Authority;
            } else {
                copy_authority_from_base();
                state_ = State::Path;
                --p_;
            }
            return true;

        case State::SpecialAuthoritySlashes:
            state_ = State::SpecialAuthorityIgnoreSlashes;
            if (c == '/' && at(p_ + 1) == '/')
                ++p_;
            else
                --p_;
            return true;

        case State::SpecialAuthorityIgnoreSlashes:
            // Any run of slashes or backslashes after a special scheme is skipped before the
            // authority.
            if (c != '/' && c != '\\') {
                state_ = State::Authority;
                --p_;
            }
            return true;

        case State::Authority:
            // Only the last "@" ends the user info. In "a@b@host", "a" is encoded at the first
            // "@". At the second "@" the buffer "b" gets "%40" put in front and is appended after
            // "a", and "host" is left for Host.
            if (c == '@') {
                // Everything before the last "@" is user info; earlier "@"s belong to it.
                if (at_sign_seen_) buffer_.insert(0, "%40");
                at_sign_seen_ = true;
                for (char b : buffer_) {
                    if (b == ':' && !password_token_seen_) {
                        password_token_seen_ = true;
                        continue;
                    }
                    append_encoded(password_token_seen_ ? url_.password_ : url_.username_,
                                   static_cast<unsigned char>(b), EncodeSet::Userinfo);
                }
                buffer_.clear();
            } else if (is_end_of_authority(c)) {
                if (at_sign_seen_ && buffer_.empty()) return false;
                // Rewinds to the start of the buffered text so that Host rereads it. For "h:80/"
                // at the '/', p_ moves back by 5, and the loop's increment lands on 'h'.
                p_ -= std::ptrdiff_t(buffer_.size()) + 1;
                buffer_.clear();
                state_ = State::Host;
            } else {
                buffer_ += char(c);
            }
            return true;

        case State::Host:
            // A ':' outside brackets ends the host; inside "[::1]" the colons belong to the IPv6
            // literal.
            if (c == ':' && !inside_brackets_) {
                if (buffer_.empty()) return false;
                // Non-special schemes ask for an opaque host.
                url_.host_ = parse_host(!special());
                if (!url_.host_) return false;
                state_ = State::Port;
            } else if (is_end_of_authority(c)) {
                --p_;
                // Only special URLs fail here on an empty host.
                if (special() && buffer_.empty()) return false;
                url_.host_ = parse_host(!special());
                if (!url_.host_) return false;
                state_ = State::PathStart;
            } else {
                if (c == '[') inside_brackets_ = true;
                if (c == ']') inside_brackets_ = false;
                buffer_ += char(c);
            }
            return true;

        case State::Port:
            if (is_ascii_digit(c)) {
                buffer_ += char(c);
            } else if (is_end_of_authority(c)) {
                if (!buffer_.empty()) {
                    unsigned long port = 0;
                    for (char d : buffer_) {
                        port = port * 10 + unsigned(d - '0');
                        // Checked after each digit, so long input stops long before unsigned long
                        // could overflow; leading zeros are accepted, and "080" is 80.
                        if (port > 65535) return false;
                    }
                    if (default_port(url_.scheme_) == port)
                        url_.port_.reset();
                    else
                        url_.port_ = std::uint16_t(port);
                    buffer_.clear();
                }
                state_ = State::PathStart;
                --p_;
            } else {
                return false;
            }
            return true;

        case State::File:
            url_.scheme_ = "file";
            // A file URL always has a host, empty unless a later state sets it.
            url_.host_ = "";
            if (c == '/' || c == '\\') {
                state_ = State::FileSlash;
            } else if (base_ && base_->scheme_ == "file") {
                url_.host_ = base_->host_;
                url_.path_ = base_->path_;
                url_.query_ = base_->query_;
                if (c == '?') {
                    start_query();
                } else if (c == '#') {
                    start_fragment();
                } else if (c != kEof) {
                    url_.query_.reset();
                    if (!starts_with_windows_drive_letter(from(p_)))
                        shorten_path();
                    else
                        url_.path_.clear();
                    state_ = State::Path;
                    --p_;
                }
            } else {
                state_ = State::Path;
                --p_;
            }
            return true;

        case State::FileSlash:
            if (c == '/' || c == '\\') {
                state_ = State::FileHost;
            } else {
                if (base_ && base_->scheme_ == "file") {
                    url_.host_ = base_->host_;
                    if (!starts_with_windows_drive_letter(from(p_)) && !base_->path_.empty() &&
                        is_normalized_windows_drive_letter(base_->path_[0]))
                        url_.path_.push_back(base_->path_[0]);
                }
                state_ = State::Path;
                --p_;
            }
            return true;

        case State::FileHost:
            if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
                --p_;
                if (is_windows_drive_letter(buffer_)) {
                    // "file://C:/" names a drive, not a host: the path state takes the buffer.
                    state_ = State::Path;
                } else if (buffer_.empty()) {
                    url_.host_ = "";
                    state_ = State::PathStart;
                } else {
                    url_.host_ = parse_host(false);
                    if (!url_.host_) return false;
                    if (*url_.host_ == "localhost") url_.host_ = "";
                    state_ = State::PathStart;
                }
            } else {
                buffer_ += char(c);
            }
            return true;

        case State::PathStart:
            if (special()) {
                state_ = State::Path;
                // One leading separator is consumed here, so Path starts on the first byte of the
                // first segment.
                if (c != '/' && c != '\\') --p_;
            } else if (c == '?') {
                start_query();
            } else if (c == '#') {
                start_fragment();
            } else if (c != kEof) {
                state_ = State::Path;
                // Non-special paths treat only '/' as a separator, so a backslash goes on into
                // Path.
                if (c != '/') --p_;
            }
            return true;

        case State::Path: {
            const bool slash = c == '/' || (special() && c == '\\');
            if (c == kEof || slash || c == '?' || c == '#') {
                // ".." removes the last segment. When it ends the path (end of input, '?' or '#'),
                // an empty segment keeps a trailing slash, so "/a/b/.." gives "/a/".
                if (is_double_dot_segment(buffer_)) {
                    shorten_path();
                    if (!slash) url_.path_.emplace_back();
                } else if (is_single_dot_segment(buffer_)) {
                    // "." adds nothing unless it ends the path, where it leaves a trailing empty
                    // segment: "/a/." gives "/a/".
                    if (!slash) url_.path_.emplace_back();
                } else {
                    if (url_.scheme_ == "file" && url_.path_.empty() &&
                        is_windows_drive_letter(buffer_))
                        buffer_[1] = ':';
                    url_.path_.push_back(std::move(buffer_));
                }
                buffer_.clear();
                if (c == '?') start_query();
                if (c == '#') start_fragment();
            } else {
                // Every other byte, including each byte of a multi-byte code point, goes through
                // the Path encode set into the segment being built.
                append_encoded(buffer_, static_cast<unsigned char>(c), EncodeSet::Path);
            }
            return true;
        }

        case State::OpaquePath:
            if (c == '?') {
                start_query();
            } else if (c == '#') {
                start_fragment();
            } else if (c != kEof) {
                // An opaque path stays one string and is never split on '/'.
                append_encoded(*url_.opaque_path_, static_cast<unsigned char>(c),
                               EncodeSet::C0Control);
            }
            return true;

        case State::Query:
            if (c == '#') {
                start_fragment();
            } else if (c != kEof) {
                // Special and non-special URLs use different query encode sets.
                append_encoded(*url_.query_, static_cast<unsigned char>(c),
                               special() ? EncodeSet::SpecialQuery : EncodeSet::Query);
            }
            return true;

        case State::Fragment:
            if (c != kEof)
                append_encoded(*url_.fragment_, static_cast<unsigned char>(c), EncodeSet::Fragment);
            return true;
    }
    // Each listed state returns above; a value outside the enumeration is reported as failure.
    return false;
}

std::optional<Url> Url::parse(std::string_view input, const Url* base) {
    return UrlParser(preprocess(input), base).run();
}

std::optional<Url> Url::parse(std::string_view input, std::string_view base) {
    // Parses the base first; an invalid base makes the whole result empty.
    const auto base_url = parse(base);
    if (!base_url) return std::nullopt;
    // base_url lives until this call returns, which outlasts the parser that points at it.
    return parse(input, &*base_url);
}

bool Url::is_special() const {
    return is_special_scheme(scheme_);
}

std::string Url::protocol() const {
    return scheme_ + ":";
}

// No host and an empty host both give "".
std::string Url::hostname() const {
    return host_.value_or("");
}

std::string Url::port() const {
    return port_ ? std::to_string(*port_) : "";
}

std::string Url::host() const {
    if (!host_) return "";
    return port_ ? *host_ + ":" + std::to_string(*port_) : *host_;
}

std::string Url::pathname() const {
    if (opaque_path_) return *opaque_path_;
    std::string out;
    for (const auto& segment : path_) out += "/" + segment;
    return out;
}

std::string Url::search() const {
    // An empty query reads as "" here, yet href still writes the bare "?"; hash treats the
    // fragment the same way.
    return query_ && !query_->empty() ? "?" + *query_ : std::string();
}

std::string Url::hash() const {
    return fragment_ && !fragment_->empty() ? "#" + *fragment_ : std::string();
}

std::string Url::href() const {
    std::string out = protocol();
    if (host_) {
        out += "//";
        // User info is written only when it is not empty; a password alone still gives ":pw@".
        if (!username_.empty() || !password_.empty()) {
            out += username_;
            if (!password_.empty()) out += ":" + password_;
            out += "@";
        }
        out += host();
    } else if (!opaque_path_ && path_.size() > 1 && path_[0].empty()) {
        // Keeps a path such as "//x" from reading back as a host.
        out += "/.";
    }
    out += pathname();
    if (query_) out += "?" + *query_;
    if (fragment_) out += "#" + *fragment_;
    return out;
}

std::string Url::origin() const {
    if (scheme_ == "blob") {
        // A blob URL's origin is that of the http(s) URL it was made from.
        const auto inner = parse(pathname());
        if (inner && (inner->scheme_ == "http" || inner->scheme_ == "https"))
            return inner->origin();
        return "null";
    }
    // File URLs and non-special schemes have an opaque origin, written "null".
    if (scheme_ == "file" || !is_special()) return "null";
    return scheme_ + "://" + host();
}

}  // namespace corvela
