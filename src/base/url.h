#pragma once
// A URL parser that follows the WHATWG URL Standard (https://url.spec.whatwg.org/).
// Accessors return the serialised forms of the standard's URL API (`href`, `origin`,
// `protocol`, ...), so policies compare the same normalised text a browser would.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvela {

class Url {
public:
    // Parses `input` against an optional base URL, as `new URL(input, base)` does.
    // Returns nothing for input the standard calls a failure.
    static std::optional<Url> parse(std::string_view input, const Url* base = nullptr);
    static std::optional<Url> parse(std::string_view input, std::string_view base);

    std::string href() const;      // the whole serialised URL
    std::string origin() const;    // "https://host:port", or "null" for opaque origins
    std::string protocol() const;  // scheme followed by ":"
    const std::string& scheme() const { return scheme_; }  // lower case, without ":"
    std::string username() const { return username_; }
    std::string password() const { return password_; }
    std::string host() const;      // hostname plus ":port" when a port is set
    std::string hostname() const;  // serialised host, "" when there is none
    std::string port() const;      // decimal text, "" when absent or the scheme's default
    std::string pathname() const;  // serialised path
    std::string search() const;    // "?query", or "" when the query is null or empty
    std::string hash() const;      // "#fragment", or "" when the fragment is null or empty

    bool has_host() const { return host_.has_value(); }
    std::optional<std::uint16_t> port_number() const { return port_; }
    bool is_special() const;
    bool has_opaque_path() const { return opaque_path_.has_value(); }

    friend bool operator==(const Url& a, const Url& b) { return a.href() == b.href(); }

private:
    std::string scheme_;
    std::string username_;
    std::string password_;
    std::optional<std::string> host_;  // serialised host (domain, IPv4, [IPv6], opaque, or "")
    std::optional<std::uint16_t> port_;
    std::vector<std::string> path_;
    std::optional<std::string> opaque_path_;
    std::optional<std::string> query_;
    std::optional<std::string> fragment_;

    friend class UrlParser;
};

}  // namespace corvela
