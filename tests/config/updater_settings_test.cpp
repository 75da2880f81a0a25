/*
 * Tests the reader that turns the updater's component entry into UpdaterSettings, either from
 * parsed JSON or from text. Each setting is accepted under a camelCase key or a kebab-case alias,
 * and unknown keys are ignored. Giving both spellings of one key, or one key twice in the text, is
 * an error. Endpoints must parse as URLs and use https unless insecure transport is allowed. The
 * install mode defaults to passive when the Windows section or its mode is absent.
 */
#include "config/updater_settings.h"

#include <gtest/gtest.h>

#include "config/build_settings.h"

namespace corvela {
namespace {

using nlohmann::json;

// Key text used as pubkey in every entry below; one case checks that it passes through unchanged.
const json kKey = "RWRkZXN0";

TEST(UpdaterSettings, BuiltInEntryReads) {
    // The built-in entry has three keys, one of them a windows object that sets passive install
    // mode.
    const json entry = updater_settings_entry();
    EXPECT_EQ(entry.size(), 3u);
    EXPECT_EQ(entry["windows"], json({{"installMode", "passive"}}));

    ComponentSettings components;
    // The reader finds the entry under "updater" in the component map.
    components.emplace("updater", entry);
    auto settings = read_updater_settings(components);
    ASSERT_TRUE(settings.ok()) << settings.error();
    ASSERT_EQ(settings->endpoints.size(), 1u);
    // The single endpoint is the latest.json path on the service host, and the key is the build's
    // update key.
    EXPECT_EQ(settings->endpoints[0].href(),
              "https://" + std::string(kServiceHost) + "/downloads/latest.json");
    EXPECT_EQ(settings->pubkey, kUpdatePublicKey);
    EXPECT_EQ(settings->pubkey.size(), 152u);
    EXPECT_EQ(settings->install_mode(), InstallMode::Passive);
    ASSERT_TRUE(settings->windows.has_value());
    EXPECT_TRUE(settings->windows->installer_args.empty());
    // Every dangerous option and both version checks are off in the built-in entry.
    EXPECT_FALSE(settings->dangerous_insecure_transport_protocol ||
                 settings->dangerous_accept_invalid_certs ||
                 settings->dangerous_accept_invalid_hostnames || settings->require_signed_version ||
                 settings->allow_downgrades);
}

TEST(UpdaterSettings, MissingEntryDoesNotRead) {
    // With no updater entry the read fails.
    EXPECT_FALSE(read_updater_settings(ComponentSettings{}).ok());
}

TEST(UpdaterSettings, ReadsEveryKeyAndAlias) {
    const struct {
        json entry;
        bool (*check)(const UpdaterSettings&);
    } cases[] = {
        {{{"pubkey", kKey}},
         [](const UpdaterSettings& s) {
             // With only a pubkey, endpoints are empty, the windows section is absent and
             // install_mode() still reports Passive.
             return s.endpoints.empty() && !s.windows && s.install_mode() == InstallMode::Passive;
         }},
        {{{"pubkey", kKey}, {"windows", json::object()}},
         [](const UpdaterSettings& s) {
             // An empty windows object is present, and its mode defaults to Passive.
             return s.windows && s.windows->install_mode == InstallMode::Passive;
         }},
        {{{"pubkey", kKey}, {"windows", {{"installMode", "quiet"}}}},
         [](const UpdaterSettings& s) { return s.install_mode() == InstallMode::Quiet; }},
        {{{"pubkey", kKey}, {"windows", {{"install-mode", "basicUi"}}}},
         [](const UpdaterSettings& s) { return s.install_mode() == InstallMode::BasicUi; }},
        {{{"pubkey", kKey}, {"windows", {{"installerArgs", {"/S", "/D=x"}}}}},
         [](const UpdaterSettings& s) {
             return s.windows->installer_args == std::vector<std::string>{"/S", "/D=x"};
         }},
        {{{"pubkey", kKey}, {"windows", {{"installer-args", {"/S"}}}}},
         [](const UpdaterSettings& s) {
             return s.windows->installer_args == std::vector<std::string>{"/S"};
         }},
        {{{"pubkey", kKey}, {"dangerousInsecureTransportProtocol", true}},
         [](const UpdaterSettings& s) { return s.dangerous_insecure_transport_protocol; }},
        {{{"pubkey", kKey}, {"dangerous-insecure-transport-protocol", true}},
         [](const UpdaterSettings& s) { return s.dangerous_insecure_transport_protocol; }},
        {{{"pubkey", kKey}, {"dangerousAcceptInvalidCerts", true}},
         [](const UpdaterSettings& s) { return s.dangerous_accept_invalid_certs; }},
        {{{"pubkey", kKey}, {"dangerous-accept-invalid-certs", true}},
         [](const UpdaterSettings& s) { return s.dangerous_accept_invalid_certs; }},
        {{{"pubkey", kKey}, {"dangerousAcceptInvalidHostnames", true}},
         [](const UpdaterSettings& s) { return s.dangerous_accept_invalid_hostnames; }},
        {{{"pubkey", kKey}, {"dangerous-accept-invalid-hostnames", true}},
         [](const UpdaterSettings& s) { return s.dangerous_accept_invalid_hostnames; }},
        {{{"pubkey", kKey}, {"requireSignedVersion", true}},
         [](const UpdaterSettings& s) { return s.require_signed_version; }},
        {{{"pubkey", kKey}, {"require-signed-version", true}},
         [](const UpdaterSettings& s) { return s.require_signed_version; }},
        {{{"pubkey", kKey}, {"allowDowngrades", true}},
         [](const UpdaterSettings& s) { return s.allow_downgrades; }},
        {{{"pubkey", kKey}, {"allow-downgrades", true}},
         [](const UpdaterSettings& s) { return s.allow_downgrades; }},
        {{{"pubkey", kKey}, {"somethingElse", 1}},
         [](const UpdaterSettings& s) { return s.pubkey == "RWRkZXN0"; }},
        {{{"pubkey", kKey},
          {"endpoints",
           {"https://quorlen.com/{{current_version}}/{{target}}/{{arch}}",
            "https://quorlen.com/%7B%7Bbundle_type%7D%7D"}}},
         [](const UpdaterSettings& s) {
             // The URL parser percent-encodes braces, so template markers come back as
             // %7B%7B...%7D%7D in href(), and text already encoded stays as given.
             return s.endpoints.size() == 2 &&
                    s.endpoints[0].href() ==
                        "https://quorlen.com/%7B%7Bcurrent_version%7D%7D/%7B%7Btarget%7D%7D/"
                        "%7B%7Barch%7D%7D" &&
                    s.endpoints[1].href() == "https://quorlen.com/%7B%7Bbundle_type%7D%7D";
         }},
        {{{"pubkey", kKey},
          {"dangerousInsecureTransportProtocol", true},
          {"endpoints", {"http://quorlen.com/latest.json"}}},
         [](const UpdaterSettings& s) {
             // An http endpoint is accepted here only because dangerousInsecureTransportProtocol
             // is true.
             return s.endpoints.size() == 1 && s.endpoints[0].scheme() == "http";
         }},
    };
    for (const auto& c : cases) {
        // This overload takes the entry itself instead of the component map.
        auto settings = read_updater_settings(c.entry);
        ASSERT_TRUE(settings.ok()) << c.entry.dump() << ": " << settings.error();
        EXPECT_TRUE(c.check(*settings)) << c.entry.dump();
    }
}

TEST(UpdaterSettings, Failures) {
    // Both spellings of one key count as a duplicate even when the values agree, and the error
    // names the camelCase spelling. Install modes are case-sensitive, so "Passive" is rejected. An
    // http endpoint fails when insecure transport is false or absent. Endpoints must be an array
    // of strings and windows an object.
    const struct {
        json entry;
        const char* error_start;
    } cases[] = {
        {json::object(), "missing field `pubkey`"},
        {{{"endpoints", {"https://quorlen.com/x"}}}, "missing field `pubkey`"},
        {{{"pubkey", 5}}, "invalid type for `pubkey`"},
        {{{"pubkey", kKey}, {"endpoints", {"http://quorlen.com/latest.json"}}},
         "endpoint \"http://quorlen.com/latest.json\" does not use https"},
        {{{"pubkey", kKey},
          {"dangerousInsecureTransportProtocol", false},
          {"endpoints", {"http://quorlen.com/latest.json"}}},
         "endpoint \"http://quorlen.com/latest.json\" does not use https"},
        {{{"pubkey", kKey}, {"endpoints", {"not a url"}}},
         "endpoint \"not a url\" is not a valid URL"},
        {{{"pubkey", kKey}, {"endpoints", "https://quorlen.com/x"}},
         "invalid type for `endpoints`"},
        {{{"pubkey", kKey}, {"endpoints", {1}}}, "invalid type for `endpoints`"},
        {{{"pubkey", kKey}, {"allowDowngrades", "yes"}}, "invalid type for `allowDowngrades`"},
        {{{"pubkey", kKey}, {"allowDowngrades", true}, {"allow-downgrades", true}},
         "duplicate field `allowDowngrades`"},
        {{{"pubkey", kKey},
          {"dangerousInsecureTransportProtocol", false},
          {"dangerous-insecure-transport-protocol", false}},
         "duplicate field `dangerousInsecureTransportProtocol`"},
        {{{"pubkey", kKey}, {"windows", {{"installMode", "passive"}, {"install-mode", "passive"}}}},
         "duplicate field `installMode`"},
        {{{"pubkey", kKey}, {"windows", {{"installMode", "silent"}}}},
         "unknown install mode \"silent\""},
        {{{"pubkey", kKey}, {"windows", {{"installMode", "Passive"}}}},
         "unknown install mode \"Passive\""},
        {{{"pubkey", kKey}, {"windows", {{"installMode", 1}}}}, "invalid type for `installMode`"},
        {{{"pubkey", kKey}, {"windows", {{"installerArgs", "/S"}}}},
         "invalid type for `installerArgs`"},
        {{{"pubkey", kKey}, {"windows", true}}, "invalid type for `windows`"},
    };
    for (const auto& c : cases) {
        auto settings = read_updater_settings(c.entry);
        ASSERT_FALSE(settings.ok()) << c.entry.dump();
        EXPECT_TRUE(settings.error().starts_with(c.error_start))
            << c.entry.dump() << " gave: " << settings.error();
    }
    // A top-level array is not an entry and is rejected.
    EXPECT_FALSE(read_updater_settings(json::array()).ok());
}

TEST(UpdaterSettings, TextReaderRefusesKeysWrittenTwice) {
    // A parsed JSON object keeps only one value per key, so a key repeated in the text can only be
    // caught by the text reader, which checks nested objects as well.
    auto twice = read_updater_settings_text(R"({"pubkey": "a", "pubkey": "b"})");
    ASSERT_FALSE(twice.ok());
    EXPECT_EQ(twice.error(), "duplicate field `pubkey`");
    auto nested = read_updater_settings_text(
        R"({"pubkey": "a", "windows": {"installMode": "quiet", "installMode": "passive"}})");
    ASSERT_FALSE(nested.ok());
    EXPECT_EQ(nested.error(), "duplicate field `installMode`");
    // The dump of the built-in entry reads back with the build's update key.
    auto ok = read_updater_settings_text(updater_settings_entry().dump());
    ASSERT_TRUE(ok.ok()) << ok.error();
    EXPECT_EQ(ok->pubkey, kUpdatePublicKey);
}

}  // namespace
}  // namespace corvela
