// The update check and download against a local HTTPS site, with packages and signatures
// made by the real minisign tool.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include <nlohmann/json.hpp>

#include "fixtures.h"
#include "test_https_server.h"
#include "updater/updater.h"

namespace corvela::updater {
namespace {

using nlohmann::json;
using testing::fixture;
using testing::read_bytes;
using testing::read_text;
using testing::signature_base64;

// Records the stage at which check_and_download stopped: no offer, a failed check, a failed
// download, or a package that passed verification.
enum class Outcome { NoUpdate, CheckFails, DownloadFails, Verified };

// Assertions compare these names instead of the enum values, so a mismatch prints readable words.
// The final return covers a value outside the four enumerators.
const char* outcome_name(Outcome outcome) {
    switch (outcome) {
        case Outcome::NoUpdate:
            return "no update";
        case Outcome::CheckFails:
            return "check fails";
        case Outcome::DownloadFails:
            return "download fails";
        case Outcome::Verified:
            return "verified";
    }
    return "?";
}

// One server serves the whole suite through the static server_. SetUpTestSuite runs before any
// test, so server_ is non-null inside each test. Files written by one test or case stay on the
// site for all later ones.
class UpdateCheckTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        server_ = std::make_unique<testing::TestHttpsServer>();
        std::string package = read_text(fixture("package.bin"));
        server_->put("/pkg/package.bin", package);
        std::string tampered = package;
        // Flipping bit 0x20 of byte 1000 changes the content but keeps the length, so only
        // signature verification can reject this copy. The package must be longer than 1000 bytes.
        tampered[1000] ^= 0x20;
        server_->put("/pkg/tampered.bin", tampered);
    }
    static void TearDownTestSuite() { server_.reset(); }

    // An endpoint that does not parse is reported as a test failure and left out, so the remaining
    // endpoints still reach the updater.
    static UpdaterSettings settings(const std::vector<std::string>& endpoints) {
        UpdaterSettings settings;
        for (const std::string& endpoint : endpoints) {
            std::optional<Url> url = Url::parse(endpoint);
            EXPECT_TRUE(url) << endpoint;
            if (url) settings.endpoints.push_back(*url);
        }
        settings.pubkey = read_text(fixture("test.pub.b64"));
        return settings;
    }

    static UpdaterOptions options() {
        UpdaterOptions options;
        options.ca_file = server_->ca_file();
        // The limit sits above the package size so normal downloads pass. Single cases lower it to
        // 50,000 to force the oversize error.
        options.limits.max_package_bytes = 100'000;  // the package has 70,000 bytes
        options.limits.connect_timeout = std::chrono::seconds(5);
        // A short stall limit keeps the stalled-download test from waiting on the server.
        options.limits.stall_timeout = std::chrono::seconds(2);
        return options;
    }

    struct Run {
        Outcome outcome;
        std::string version;  // the offered version text
        std::string error;
    };

    // Runs create, check and download in that order, stops at the first failure, and maps the
    // stage to an Outcome. `current` must be a valid version because parse_version is dereferenced
    // unchecked. A Verified run has also compared the bytes with the fixture, so it proves the
    // package arrived unaltered.
    static Run check_and_download(const UpdaterSettings& settings, const UpdaterOptions& options,
                                  const char* current = "1.0.0") {
        Result<Updater> updater =
            Updater::create(settings, PackageIdentity{"Corvela", *parse_version(current)}, options);
        if (!updater) return {Outcome::CheckFails, "", updater.error()};
        Result<std::optional<ReleaseOffer>> offer = updater->check_for_update();
        if (!offer) return {Outcome::CheckFails, "", offer.error()};
        // The check succeeded but returned an empty optional, which means no newer release was
        // offered.
        if (!*offer) return {Outcome::NoUpdate, "", ""};
        Result<std::vector<std::uint8_t>> package = updater->download_package(**offer);
        // The offered version is kept even on failure, so a case can confirm which offer the
        // download came from.
        if (!package) return {Outcome::DownloadFails, (*offer)->version_text, package.error()};
        EXPECT_EQ(*package, read_bytes(fixture("package.bin")));
        return {Outcome::Verified, (*offer)->version_text, ""};
    }

    // A good manifest: 1.2.3 with the test package and its prehashed signature.
    static std::string manifest_text() {
        // A top-level url and signature without "platforms", for tests that only need one working
        // check and download.
        return nlohmann::json{{"version", "1.2.3"},
                              {"url", server_->url("/pkg/package.bin")},
                              {"signature", signature_base64("prehashed-version.minisig")}}
            .dump();
    }

    static std::unique_ptr<testing::TestHttpsServer> server_;
};

// Starts null; SetUpTestSuite fills it and TearDownTestSuite resets it.
std::unique_ptr<testing::TestHttpsServer> UpdateCheckTest::server_;

// Builds one platform entry, the url/signature pair a manifest keeps under each platform key.
json entry(const std::string& url, const std::string& signature) {
    return {{"url", url}, {"signature", signature}};
}

TEST_F(UpdateCheckTest, CheckCases) {
    const std::string good_url = server_->url("/pkg/package.bin");
    const std::string good_signature = signature_base64("prehashed-version.minisig");
    // By default the platforms object holds only the linux-x86_64-installer key. Passing platforms
    // replaces that object entirely, so a case controls every key the updater sees.
    auto manifest = [&](const std::string& version, json platforms = nullptr) {
        json document{
            {"version", version}, {"notes", "Fixes"}, {"pub_date", "2024-05-01T12:00:00Z"}};
        if (platforms.is_null()) {
            platforms = {{"linux-x86_64-installer", entry(good_url, good_signature)}};
        }
        document["platforms"] = platforms;
        return document;
    };
    // Keeps the good package URL and changes only the signature, under the plain linux-x86_64 key.
    auto with_signature = [&](const std::string& signature_file) {
        return manifest("1.2.3",
                        {{"linux-x86_64", entry(good_url, signature_base64(signature_file))}});
    };
    std::string comment_file = read_text(fixture("prehashed-version.minisig"));
    // Edits the trusted comment without re-signing. 13 is the length of "version:1.2.3". The
    // fixture must contain that text, because a failed find returns npos and replace would then
    // throw.
    comment_file.replace(comment_file.find("version:1.2.3"), 13, "version:1.2.4");
    const std::string tampered_comment = testing::base64(comment_file);

    // With the defaults a case expects no version and an empty error_has. An empty string is found
    // at position 0 of any error, including an empty one.
    struct Case {
        std::string name;
        std::vector<std::pair<std::string, json>> files;  // manifests put on the site
        std::vector<std::string> endpoints;               // paths, or whole URLs
        Outcome outcome;
        std::string version = "";
        std::string error_has = "";  // a part of the error's text that names the reason
        std::size_t max_package_bytes = 100'000;
    };
    // Version, url and signature at the top level with no platforms object.
    json top_level = manifest("1.2.3");
    top_level.erase("platforms");
    top_level["url"] = good_url;
    top_level["signature"] = good_signature;
    // The same manifest without its signature; the check must refuse it before any download.
    json no_signature = top_level;
    no_signature.erase("signature");
    // Top-level pair plus a platforms object that has only Windows keys. The expected "no package
    // for this platform" shows that once platforms exists, the top-level pair is not used as a
    // fallback.
    json windows_only = top_level;
    windows_only["platforms"] = {{"windows-x86_64-nsis", entry(good_url, good_signature)},
                                 {"windows-x86_64", entry(good_url, good_signature)}};
    // The version under "name" instead of "version"; the expected Verified run shows it is
    // accepted in its place.
    json by_name = manifest("1.2.3");
    by_name.erase("version");
    by_name["name"] = "1.2.3";
    // A pub_date without the T and Z form; the error is expected to name the field.
    json bad_date = manifest("1.2.3");
    bad_date["pub_date"] = "2024-05-01 12:00";
    // The case relies on nothing listening on port 1 of loopback, so the first endpoint fails to
    // connect and the second one is tried.
    const std::string unused_port = "https://127.0.0.1:1/latest.json";

    // Endpoints that start with "/" are resolved against the test server; whole URLs are used as
    // written. The placeholder case expands, with current version 1.0.0, to
    // /linux/x86_64/installer/1.0.0.json. The two oversize cases differ in whether a length is
    // announced: /pkg/package.bin has one and exceeds 50,000, while /endless must be cut off at
    // the 100,000 limit while it streams.
    const std::vector<Case> cases{
        {"204 is no update", {}, {"/status/204", "/c/newer.json"}, Outcome::NoUpdate},
        {"404 then a good second endpoint",
         {{"/c/newer.json", manifest("1.2.3")}},
         {"/status/404", "/c/newer.json"},
         Outcome::Verified,
         "1.2.3"},
        {"no connection then a good endpoint",
         {},
         {unused_port, "/c/newer.json"},
         Outcome::Verified,
         "1.2.3"},
        {"only failing endpoints",
         {},
         {"/status/500", "/status/404"},
         Outcome::CheckFails,
         "",
         "answered 404"},
        {"no endpoint at all", {}, {}, Outcome::CheckFails, "", "no update endpoint is configured"},
        {"not JSON",
         {{"/c/broken.json", "{\"version\": "}},
         {"/c/broken.json"},
         Outcome::CheckFails,
         "",
         "not JSON"},
        {"equal version",
         {{"/c/equal.json", manifest("1.0.0")}},
         {"/c/equal.json"},
         Outcome::NoUpdate},
        {"lower version",
         {{"/c/lower.json", manifest("0.9.9")}},
         {"/c/lower.json"},
         Outcome::NoUpdate},
        {"pre-release of the running version",
         {{"/c/pre.json", manifest("1.0.0-rc.1")}},
         {"/c/pre.json"},
         Outcome::NoUpdate},
        {"newer version",
         {{"/c/newer.json", manifest("1.2.3")}},
         {"/c/newer.json"},
         Outcome::Verified,
         "1.2.3"},
        {"v1.2.3 is offered as 1.2.3",
         {{"/c/v.json", manifest("v1.2.3")}},
         {"/c/v.json"},
         Outcome::Verified,
         "1.2.3"},
        {"name instead of version",
         {{"/c/name.json", by_name}},
         {"/c/name.json"},
         Outcome::Verified,
         "1.2.3"},
        {"key linux-x86_64 alone",
         {{"/c/plain.json",
           manifest("1.2.3", {{"linux-x86_64", entry(good_url, good_signature)}})}},
         {"/c/plain.json"},
         Outcome::Verified,
         "1.2.3"},
        {"the installer key wins over linux-x86_64",
         {{"/c/both.json",
           manifest("1.2.3",
                    {{"linux-x86_64", entry(server_->url("/pkg/tampered.bin"), good_signature)},
                     {"linux-x86_64-installer", entry(good_url, good_signature)}})}},
         {"/c/both.json"},
         Outcome::Verified,
         "1.2.3"},
        {"no key of this platform, top-level pair ignored",
         {{"/c/windows.json", windows_only}},
         {"/c/windows.json"},
         Outcome::CheckFails,
         "",
         "no package for this platform"},
        {"top-level url and signature",
         {{"/c/top.json", top_level}},
         {"/c/top.json"},
         Outcome::Verified,
         "1.2.3"},
        {"missing signature",
         {{"/c/nosig.json", no_signature}},
         {"/c/nosig.json"},
         Outcome::CheckFails,
         "",
         "no \"signature\""},
        {"bad pub_date",
         {{"/c/date.json", bad_date}},
         {"/c/date.json"},
         Outcome::CheckFails,
         "",
         "pub_date"},
        {"legacy signature",
         {{"/c/legacy.json", with_signature("legacy-version.minisig")}},
         {"/c/legacy.json"},
         Outcome::Verified,
         "1.2.3"},
        {"trusted comment without version",
         {{"/c/nover.json", with_signature("prehashed-noversion.minisig")}},
         {"/c/nover.json"},
         Outcome::Verified,
         "1.2.3"},
        {"trusted comment with version v1.2.3",
         {{"/c/vver.json", with_signature("prehashed-vversion.minisig")}},
         {"/c/vver.json"},
         Outcome::Verified,
         "1.2.3"},
        {"trusted comment naming another version",
         {{"/c/otherver.json", with_signature("prehashed-otherversion.minisig")}},
         {"/c/otherver.json"},
         Outcome::DownloadFails,
         "1.2.3",
         "for version 1.2.4, not 1.2.3"},
        {"tampered package",
         {{"/c/tampered.json",
           manifest("1.2.3",
                    {{"linux-x86_64", entry(server_->url("/pkg/tampered.bin"), good_signature)}})}},
         {"/c/tampered.json"},
         Outcome::DownloadFails,
         "1.2.3",
         "does not match the data"},
        {"tampered trusted comment",
         {{"/c/comment.json",
           manifest("1.2.3", {{"linux-x86_64", entry(good_url, tampered_comment)}})}},
         {"/c/comment.json"},
         Outcome::DownloadFails,
         "1.2.3",
         "trusted comment does not match"},
        {"signature by the other key",
         {{"/c/otherkey.json", with_signature("other-key.minisig")}},
         {"/c/otherkey.json"},
         Outcome::DownloadFails,
         "1.2.3",
         "another key"},
        {"signature that is no signature",
         {{"/c/garbage.json", manifest("1.2.3", {{"linux-x86_64", entry(good_url, "bm9uZQ==")}})}},
         {"/c/garbage.json"},
         Outcome::DownloadFails,
         "1.2.3",
         "signature is unusable"},
        {"http package URL",
         {{"/c/http.json",
           manifest("1.2.3",
                    {{"linux-x86_64", entry("http://127.0.0.1:" + std::to_string(server_->port()) +
                                                "/pkg/package.bin",
                                            good_signature)}})}},
         {"/c/http.json"},
         Outcome::DownloadFails,
         "1.2.3",
         "\"http\" not supported"},
        {"file package URL",
         {{"/c/file.json",
           manifest("1.2.3", {{"linux-x86_64", entry("file:///etc/hostname", good_signature)}})}},
         {"/c/file.json"},
         Outcome::DownloadFails,
         "1.2.3",
         "\"file\" not supported"},
        {"redirect to an https package",
         {{"/c/redirect.json",
           manifest("1.2.3", {{"linux-x86_64",
                               entry(server_->url("/redirect?to=" + good_url), good_signature)}})}},
         {"/c/redirect.json"},
         Outcome::Verified,
         "1.2.3"},
        {"redirect to an http package",
         {{"/c/redirect-http.json",
           manifest("1.2.3", {{"linux-x86_64", entry(server_->url("/redirect?to=http://127.0.0.1:" +
                                                                  std::to_string(server_->port()) +
                                                                  "/pkg/package.bin"),
                                                     good_signature)}})}},
         {"/c/redirect-http.json"},
         Outcome::DownloadFails,
         "1.2.3",
         "\"http\" not supported"},
        {"http endpoint",
         {},
         {"http://127.0.0.1:" + std::to_string(server_->port()) + "/c/newer.json"},
         Outcome::CheckFails,
         "",
         "\"http\" not supported"},
        {"package status 404",
         {{"/c/missing.json", manifest("1.2.3", {{"linux-x86_64", entry(server_->url("/status/404"),
                                                                        good_signature)}})}},
         {"/c/missing.json"},
         Outcome::DownloadFails,
         "1.2.3",
         "answered 404"},
        {"oversized package with a length",
         {{"/c/newer.json", manifest("1.2.3")}},
         {"/c/newer.json"},
         Outcome::DownloadFails,
         "1.2.3",
         "larger than 50000 bytes",
         50'000},
        {"oversized package without a length",
         {{"/c/endless.json",
           manifest("1.2.3", {{"linux-x86_64", entry(server_->url("/endless"), good_signature)}})}},
         {"/c/endless.json"},
         Outcome::DownloadFails,
         "1.2.3",
         "larger than 100000 bytes"},
        {"placeholders in the endpoint",
         {{"/linux/x86_64/installer/1.0.0.json", manifest("1.2.3")}},
         {"/{{target}}/{{arch}}/{{bundle_type}}/{{current_version}}.json"},
         Outcome::Verified,
         "1.2.3"},
    };

    // Cases run in order on the shared site. The "no connection" and "http endpoint" cases put no
    // files and read /c/newer.json, which an earlier case wrote, so reordering the list can change
    // their results.
    for (const Case& c : cases) {
        for (const auto& [path, document] : c.files) {
            server_->put(path,
                         document.is_string() ? document.get<std::string>() : document.dump());
        }
        std::vector<std::string> endpoints;
        for (const std::string& endpoint : c.endpoints) {
            endpoints.push_back(endpoint.starts_with("/") ? server_->url(endpoint) : endpoint);
        }
        // Each case starts from the suite options and overrides only the package size limit.
        UpdaterOptions limits = options();
        limits.limits.max_package_bytes = c.max_package_bytes;
        Run run = check_and_download(settings(endpoints), limits);
        // run.error is printed with the case name, so a wrong outcome shows the updater's own
        // reason.
        EXPECT_EQ(outcome_name(run.outcome), std::string(outcome_name(c.outcome)))
            << c.name << ": " << run.error;
        EXPECT_EQ(run.version, c.version) << c.name;
        // The expected text only has to appear somewhere in the error, so wording around it can
        // change.
        EXPECT_NE(run.error.find(c.error_has), std::string::npos) << c.name << ": " << run.error;
    }
}

// Counts log entries first because the log is shared with earlier tests. Running as 0.1.2 shows
// the user agent takes its version from the package identity.
TEST_F(UpdateCheckTest, RequestsCarryAcceptAndUserAgent) {
    server_->put("/h/latest.json", manifest_text());
    std::size_t before = server_->requests().size();
    Run run = check_and_download(settings({server_->url("/h/latest.json")}), options(), "0.1.2");
    ASSERT_EQ(outcome_name(run.outcome), std::string("verified")) << run.error;
    std::vector<json> requests = server_->requests();
    // Exactly two new entries: the manifest and then the package, with no retry or extra request
    // between them.
    ASSERT_EQ(requests.size(), before + 2);
    EXPECT_EQ(requests[before]["path"], "/h/latest.json");
    EXPECT_EQ(requests[before]["headers"]["accept"], "application/json");
    EXPECT_EQ(requests[before]["headers"]["user-agent"], "corvela-updater/0.1.2");
    EXPECT_EQ(requests[before + 1]["path"], "/pkg/package.bin");
    EXPECT_EQ(requests[before + 1]["headers"]["accept"], "application/octet-stream");
    EXPECT_EQ(requests[before + 1]["headers"]["user-agent"], "corvela-updater/0.1.2");
}

// A package is received into one buffer of its announced size: growing by doubling would
// copy it over and hold close to twice its size at the peak.
TEST_F(UpdateCheckTest, ADownloadedPackageFillsABufferOfItsOwnSize) {
    // A path prefix of its own keeps this test independent of files written by other tests.
    server_->put("/o/latest.json", manifest_text());
    Result<Updater> updater =
        Updater::create(settings({server_->url("/o/latest.json")}),
                        PackageIdentity{"Corvela", *parse_version("1.0.0")}, options());
    ASSERT_TRUE(updater.ok()) << updater.error();
    Result<std::optional<ReleaseOffer>> offer = updater->check_for_update();
    // The message tells an error apart from a successful check that offered nothing.
    ASSERT_TRUE(offer.ok() && *offer) << (offer.ok() ? "no update" : offer.error());
    Result<std::vector<std::uint8_t>> package = updater->download_package(**offer);
    ASSERT_TRUE(package.ok()) << package.error();
    // The bytes are checked before the capacity, so a buffer of the right size holding wrong data
    // still fails.
    EXPECT_EQ(*package, read_bytes(fixture("package.bin")));
    EXPECT_EQ(package->capacity(), package->size());
}

// The manifest sends the download to /stall, whose connection stays open without data.
TEST_F(UpdateCheckTest, AStalledDownloadEndsWithinItsTimeout) {
    json document{{"version", "1.2.3"},
                  {"url", server_->url("/stall")},
                  {"signature", signature_base64("prehashed-version.minisig")}};
    server_->put("/s/latest.json", document.dump());
    // Timing starts before the check, so the 30-second bound covers the check, the connect and the
    // stall. That leaves slack above the two-second stall limit and stays well under the server's
    // hold.
    auto start = std::chrono::steady_clock::now();
    Run run = check_and_download(settings({server_->url("/s/latest.json")}), options());
    EXPECT_EQ(outcome_name(run.outcome), std::string("download fails"));
    // The server holds the connection for a minute; the two-second stall limit ends it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

TEST_F(UpdateCheckTest, CertificatesAreVerified) {
    server_->put("/t/latest.json", manifest_text());
    UpdaterOptions system_trust = options();
    system_trust.ca_file.clear();  // the system's store does not know the test CA
    // Only the CA file differs from the working options, so the failure can only come from
    // certificate verification.
    Run run = check_and_download(settings({server_->url("/t/latest.json")}), system_trust);
    EXPECT_EQ(outcome_name(run.outcome), std::string("check fails"));
    EXPECT_NE(run.error.find("127.0.0.1"), std::string::npos) << run.error;
}

// Two settings, each against a case the default would decide the other way. allow_downgrades lets
// 0.9.0 be offered while 1.0.0 runs, where the "lower version" case gives no update.
// require_signed_version refuses a trusted comment without a version, which the default accepts.
TEST_F(UpdateCheckTest, DowngradesAndSignedVersionsFollowTheSettings) {
    json lower{{"version", "0.9.0"},
               {"url", server_->url("/pkg/package.bin")},
               {"signature", signature_base64("prehashed-noversion.minisig")}};
    server_->put("/d/lower.json", lower.dump());
    UpdaterSettings downgrade = settings({server_->url("/d/lower.json")});
    downgrade.allow_downgrades = true;
    Run allowed = check_and_download(downgrade, options());
    EXPECT_EQ(outcome_name(allowed.outcome), std::string("verified")) << allowed.error;
    EXPECT_EQ(allowed.version, "0.9.0");

    json newer = lower;
    newer["version"] = "1.2.3";
    server_->put("/d/newer.json", newer.dump());
    UpdaterSettings strict = settings({server_->url("/d/newer.json")});
    strict.require_signed_version = true;
    Run refused = check_and_download(strict, options());
    // The failure comes at download, not at the check, so the rule is applied while the signature
    // is verified.
    EXPECT_EQ(outcome_name(refused.outcome), std::string("download fails"));
}

TEST_F(UpdateCheckTest, AnUnreadablePublicKeyMakesNoUpdater) {
    UpdaterSettings broken = settings({server_->url("/h/latest.json")});
    // A key text that does not parse as a public key.
    broken.pubkey = "dW5yZWFkYWJsZQ==";
    // create itself must fail, here with default options, so no updater exists to contact the
    // endpoint.
    EXPECT_FALSE(Updater::create(broken, PackageIdentity{"Corvela", *parse_version("1.0.0")}).ok());
}

}  // namespace
}  // namespace corvela::updater
