#include "config/url_pattern.h"

#include <gtest/gtest.h>

namespace corvela {
namespace {

bool matches(const char* pattern_text, const char* url_text) {
    auto pattern = UrlPattern::compile(pattern_text);
    EXPECT_TRUE(pattern.ok()) << pattern_text << ": " << pattern.error();
    auto url = Url::parse(url_text);
    EXPECT_TRUE(url.has_value()) << url_text;
    return pattern.ok() && url && pattern->matches(*url);
}

TEST(UrlPattern, MatchesComponentByComponent) {
    const struct {
        const char* pattern;
        const char* url;
        bool match;
    } cases[] = {
        {"https://quorlen.com/*", "https://quorlen.com/", true},
        {"https://quorlen.com/*", "https://quorlen.com/x", true},
        {"https://quorlen.com/*", "https://quorlen.com/mock/reading/1?q=1#top", true},
        {"https://quorlen.com/*", "https://QUORLEN.com:443/x", true},
        {"https://quorlen.com/*", "https://user:pw@quorlen.com/x", true},
        {"https://quorlen.com/*", "https://quorlen.com.evil.test/", false},
        {"https://quorlen.com/*", "https://quorlen.com@evil.test/", false},
        {"https://quorlen.com/*", "https://www.quorlen.com/", false},
        {"https://quorlen.com/*", "https://evil.test/https://quorlen.com/", false},
        {"https://quorlen.com/*", "http://quorlen.com/", false},
        {"https://quorlen.com/*", "https://quorlen.com:8443/", false},
        {"https://quorlen.com/*", "https://quorlen.com./", false},
        {"https://quorlen.com/*", "wss://quorlen.com/", false},
        {"https://quorlen.com/*", "corvela-app://localhost/index.html", false},
        {"https://quorlen.com/app/*", "https://quorlen.com/app/x", true},
        {"https://quorlen.com/app/*", "https://quorlen.com/application", false},
        {"https://quorlen.com/app/*", "https://quorlen.com/app/../admin", false},
        {"https://quorlen.com/login", "https://quorlen.com/login", true},
        {"https://quorlen.com/login", "https://quorlen.com/login?next=1", true},
        {"https://quorlen.com/login", "https://quorlen.com/login/", false},
        {"https://quorlen.com/login?", "https://quorlen.com/login?next=1", false},
        {"https://quorlen.com/login?", "https://quorlen.com/login", true},
        {"https://quorlen.com/*#", "https://quorlen.com/x#frag", false},
        {"https://quorlen.com/*/review", "https://quorlen.com/mock/full/review", true},
        {"https://quorlen.com:8443/*", "https://quorlen.com:8443/x", true},
        {"https://quorlen.com:443/*", "https://quorlen.com/x", true},
        {"*://quorlen.com/*", "http://quorlen.com/x", true},
        {"http*://quorlen.com/*", "https://quorlen.com/x", true},
        {"HTTPS://Quorlen.COM/*", "https://quorlen.com/x", true},
        // Hosts compare in the form the URL parser gives them for the scheme: special
        // schemes fold case and write IPv4 numbers in dotted decimal, other schemes keep the
        // host as written.
        {"p://Q/", "p://Q/", true},
        {"p://Q/", "p://q/", false},
        {"p://q/", "p://Q/", false},
        {"P://Quorlen.com/*", "p://Quorlen.com/x", true},
        {"*://Q/*", "p://Q/x", true},
        {"*://Q/*", "https://q/x", true},
        {"*://Q/*", "p://q/x", false},
        {"https://0x7f.1/*", "https://127.0.0.1/", true},
        {"p://0x7f.1/*", "p://0x7f.1/", true},
        {"p://0x7f.1/*", "p://127.0.0.1/", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(matches(c.pattern, c.url), c.match) << c.pattern << " vs " << c.url;
    }
}

TEST(UrlPattern, RefusesSyntaxItDoesNotBuild) {
    const char* const texts[] = {
        "", "quorlen.com/*", "https://", "https:///x", "https://*.quorlen.com/*",
        "https://quorlen.com", "https://quorlen.com/:id", "https://quorlen.com/(.*)",
        "https://quorlen.com/{x}?", "https://quorlen.com/a+", "https://user@quorlen.com/*",
        "https://quorlen.com:99999/*", "https://quorlen.com:/*", "https://quorlen.com/a b",
        "https://quorlen.com/%zz", "https://quorlen.com/./x", "https://quorlen.com/\\*",
        "https://[::1]/*", "https://quorlen.com/*?a?b",
        // Hosts the URL parser refuses for the scheme.
        "https://1.2.3.256/*", "http://xn--a/*"};
    for (const char* text : texts) {
        EXPECT_FALSE(UrlPattern::compile(text).ok()) << text;
    }
}

TEST(UrlPattern, KeepsItsSource) {
    auto pattern = UrlPattern::compile("https://quorlen.com/*");
    ASSERT_TRUE(pattern.ok());
    EXPECT_EQ(pattern->source(), "https://quorlen.com/*");
}

}  // namespace
}  // namespace corvela
