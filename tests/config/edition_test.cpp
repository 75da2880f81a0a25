/*
 * Tests how the program tells the institute edition from its identifier, and what each edition
 * declares. The desktop edition has no grants, while the institute one grants its two program
 * permissions to the main window for pages on the service host. It also checks the hosts and the
 * update key from the build settings.
 */
#include "config/edition.h"

#include <gtest/gtest.h>

#include "config/build_settings.h"

#include "config/app_settings.h"

namespace corvela {
namespace {

// Cases cover the exact match, case changes, added or missing characters and surrounding spaces;
// the final check passes a length of 23, the 21-character identifier plus a NUL and an x.
TEST(Edition, OnlyTheExactInstituteIdentifierIsTheInstituteEdition) {
    const struct {
        const char* identifier;
        bool institute;
    } cases[] = {
        {"com.corvela.institute", true},   {"com.quorlen.desktop", false},
        {"COM.CORVELA.INSTITUTE", false},  {"com.Corvela.institute", false},
        {"com.corvela.institute2", false}, {"com.corvela.institute.x", false},
        {"com.corvela.institute ", false}, {" com.corvela.institute", false},
        {"com.corvela.institut", false},   {"", false},
    };
    for (const auto& c : cases) {
        // Both overloads, on a bare identifier and on AppSettings, must agree.
        EXPECT_EQ(is_institute_edition(c.identifier), c.institute) << '"' << c.identifier << '"';
        AppSettings settings;
        settings.identifier = c.identifier;
        EXPECT_EQ(is_institute_edition(settings), c.institute) << '"' << c.identifier << '"';
    }
    // An identifier with an embedded NUL is not cut short.
    EXPECT_FALSE(is_institute_edition(std::string_view("com.corvela.institute\0x", 23)));
}

TEST(Edition, DeclarationsOfTheTwoEditions) {
    const EditionDeclaration desktop = desktop_edition();
    EXPECT_EQ(desktop.identifier, "com.quorlen.desktop");
    EXPECT_TRUE(desktop.grants.empty());
    EXPECT_FALSE(is_institute_edition(desktop.identifier));

    const EditionDeclaration institute = institute_edition();
    EXPECT_EQ(institute.identifier, "com.corvela.institute");
    EXPECT_TRUE(is_institute_edition(institute.identifier));
    ASSERT_EQ(institute.grants.size(), 1u);
    const GrantDeclaration& grant = institute.grants[0];
    EXPECT_EQ(grant.permissions,
              (std::vector<std::string>{"allow-set-app-icon", "allow-set-app-title"}));
    // The remote pattern is https on the service host with a wildcard path.
    EXPECT_EQ(grant.remote_pattern, "https://" + std::string(kServiceHost) + "/*");
    EXPECT_EQ(grant.windows, std::vector<std::string>{"main"});
    EXPECT_TRUE(grant.webviews.empty());
}

TEST(BuildSettings, WwwHostIsDerivedFromTheServiceHost) {
    EXPECT_EQ(kServiceWwwHost, "www." + std::string(kServiceHost));
    EXPECT_FALSE(kServiceHost.empty());
    EXPECT_FALSE(kSignInHost.empty());
    // Only the key's length, 152 characters, is checked.
    EXPECT_EQ(kUpdatePublicKey.size(), 152u);
}

}  // namespace
}  // namespace corvela
