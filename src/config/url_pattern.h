#pragma once
// URL patterns as grants use them: the part of the WHATWG URL Pattern Standard
// (https://urlpattern.spec.whatwg.org/) made of literal text and "*" wildcards, with exact
// hosts. A pattern matches a parsed URL component by component, never by URL text prefix.
// Its host compares in the form the URL parser gives a URL of the same scheme: lower-cased
// and IDNA-mapped for special schemes, kept as written for the others.

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "base/url.h"

namespace corvela {

class UrlPattern {
  public:
    // Compiles a pattern such as "https://example.com/*". Components the text leaves out
    // match anything, except the port, which then must be the scheme's default. Named
    // groups, regular expressions, optional groups and modifiers are refused.
    static Result<UrlPattern> compile(std::string_view source);

    bool matches(const Url& url) const;
    const std::string& source() const { return source_; }

    friend bool operator==(const UrlPattern& a, const UrlPattern& b) {
        return a.source_ == b.source_;
    }

  private:
    std::string source_;
    // Component patterns; "*" matches any run of characters.
    std::string protocol_;
    // The host as the URL parser serialises it for special schemes and for all others (as
    // written, see compile); a literal scheme sets only its own kind, a wildcard one both.
    // None matches no URL of that kind.
    std::optional<std::string> special_hostname_;
    std::optional<std::string> opaque_hostname_;
    std::string port_;
    std::string pathname_ = "*";
    std::string search_ = "*";
    std::string hash_ = "*";
};

}  // namespace corvela
