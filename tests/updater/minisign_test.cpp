/*
 * Checks reading minisign public keys and signatures, both as files and as base64 of a whole file,
 * and verifying package bytes against them. The key and signature helpers parse a named fixture
 * and report a parse error as a test failure. Verification is tested for both the prehashed and
 * legacy kinds, for a change to each signed part, and for a signature made with another key. The
 * last test reads the version field out of a trusted comment.
 */
#include "updater/minisign.h"

#include <gtest/gtest.h>

#include "fixtures.h"

namespace corvela::updater {
namespace {

using testing::fixture;
using testing::read_bytes;
using testing::read_text;

MinisignPublicKey key(const std::string& name) {
    Result<MinisignPublicKey> parsed = parse_public_key_file(read_text(fixture(name)));
    EXPECT_TRUE(parsed.ok()) << parsed.error();
    return *parsed;
}

MinisignSignature signature(const std::string& name) {
    Result<MinisignSignature> parsed = parse_signature_file(read_text(fixture(name)));
    EXPECT_TRUE(parsed.ok()) << parsed.error();
    return *parsed;
}

TEST(MinisignTest, PublicKeyFileAsTheToolWritesItAndItsBase64Form) {
    std::string file = read_text(fixture("test.pub"));
    EXPECT_EQ(file.size(), 113u);  // not 114: the length is not what decides
    Result<MinisignPublicKey> from_file = parse_public_key_file(file);
    Result<MinisignPublicKey> from_base64 =
        parse_public_key_base64(read_text(fixture("test.pub.b64")));
    ASSERT_TRUE(from_file.ok()) << from_file.error();
    ASSERT_TRUE(from_base64.ok()) << from_base64.error();
    // The file and its base64 form must give the same key and key id. A second key file must have
    // a different id, which the other-key case below relies on.
    EXPECT_EQ(from_file->key, from_base64->key);
    EXPECT_EQ(from_file->key_id, from_base64->key_id);
    EXPECT_NE(from_file->key_id, key("other.pub").key_id);
}

TEST(MinisignTest, BrokenPublicKeysAreRefused) {
    std::string good = read_text(fixture("test.pub"));
    // Drops the untrusted comment line, keeping the base64 key line with its line feed.
    std::string key_line = good.substr(good.find('\n') + 1);
    for (const std::string& text : std::vector<std::string>{
             std::string("untrusted comment: only a comment\n"),
             "untrusted comment: x\n" + key_line.substr(4),                       // not base64
             std::string("untrusted comment: x\nRWQ=\n"),                         // too short
             "untrusted comment: x\n" + std::string("RUT") + key_line.substr(3),  // "ED" tag
         }) {
        EXPECT_FALSE(parse_public_key_file(text).ok()) << text;
    }
    EXPECT_FALSE(parse_public_key_base64("not base64!").ok());
}

TEST(MinisignTest, BothAlgorithmsVerifyWithAndWithoutVersion) {
    std::vector<std::uint8_t> package = read_bytes(fixture("package.bin"));
    // The name's prefix marks which fixtures are prehashed, and the parsed flag must agree. All
    // four must verify against the same package.
    for (const char* name : {"prehashed-version.minisig", "legacy-version.minisig",
                             "prehashed-noversion.minisig", "legacy-noversion.minisig"}) {
        MinisignSignature parsed = signature(name);
        EXPECT_EQ(parsed.prehashed, std::string(name).starts_with("prehashed")) << name;
        Status verified = verify_minisign(key("test.pub"), parsed, package);
        EXPECT_TRUE(verified.ok()) << name << ": " << verified.error();
    }
}

TEST(MinisignTest, TamperedDataCommentOrSignatureFailsAndOtherKeyIsNamed) {
    std::vector<std::uint8_t> package = read_bytes(fixture("package.bin"));
    for (const char* name : {"prehashed-version.minisig", "legacy-version.minisig"}) {
        std::vector<std::uint8_t> tampered = package;
        // Flipping one bit in the middle of the package must break both kinds of signature.
        tampered[tampered.size() / 2] ^= 0x01;
        EXPECT_FALSE(verify_minisign(key("test.pub"), signature(name), tampered).ok()) << name;

        // Dropping the last byte checks that the length is covered as well as the content.
        std::vector<std::uint8_t> shorter(package.begin(), package.end() - 1);
        EXPECT_FALSE(verify_minisign(key("test.pub"), signature(name), shorter).ok()) << name;

        MinisignSignature comment = signature(name);
        // Only the trusted comment changes here, so the error must name the comment and not the
        // data signature.
        comment.trusted_comment.replace(comment.trusted_comment.find("1.2.3"), 5, "9.9.9");
        Status status = verify_minisign(key("test.pub"), comment, package);
        EXPECT_EQ(status.error(), "the trusted comment does not match its signature") << name;

        MinisignSignature global = signature(name);
        global.global_signature[0] ^= 0x80;
        EXPECT_FALSE(verify_minisign(key("test.pub"), global, package).ok()) << name;

        // Same key id, other algorithm: the prehashed signature is not one over the bytes.
        MinisignSignature algorithm = signature(name);
        algorithm.prehashed = !algorithm.prehashed;
        EXPECT_FALSE(verify_minisign(key("test.pub"), algorithm, package).ok()) << name;
    }
    // The key ids differ, so the error must name the key rather than report a bad signature.
    Status other = verify_minisign(key("test.pub"), signature("other-key.minisig"), package);
    EXPECT_EQ(other.error(), "the signature was made with another key");
    // The other key with its own signature verifies: the failure above is the key id's.
    EXPECT_TRUE(verify_minisign(key("other.pub"), signature("other-key.minisig"), package).ok());
}

TEST(MinisignTest, SignatureFilesAndTheirBase64Form) {
    std::string file = read_text(fixture("prehashed-version.minisig"));
    // testing::base64 encodes the whole file, which is the form parse_signature_base64 takes. The
    // trusted comment is read back as tab-separated fields.
    Result<MinisignSignature> from_base64 = parse_signature_base64(testing::base64(file));
    ASSERT_TRUE(from_base64.ok()) << from_base64.error();
    EXPECT_EQ(from_base64->trusted_comment,
              "timestamp:1700000000\tfile:package.bin\tversion:1.2.3");
    EXPECT_EQ(from_base64->signature, signature("prehashed-version.minisig").signature);

    // Carriage returns before line feeds are tolerated.
    std::string crlf;
    // Turns each line feed into a carriage return and line feed.
    for (char c : file) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    Result<MinisignSignature> from_crlf = parse_signature_file(crlf);
    ASSERT_TRUE(from_crlf.ok()) << from_crlf.error();
    EXPECT_EQ(from_crlf->trusted_comment, from_base64->trusted_comment);

    std::vector<std::string> lines;
    // Splits the file into lines without their line feeds. The four lines are the untrusted
    // comment, the signature, the trusted comment and the global signature, which the broken cases
    // below swap or cut.
    for (std::size_t at = 0; at < file.size();) {
        std::size_t end = file.find('\n', at);
        lines.push_back(file.substr(at, end - at));
        at = end + 1;
    }
    ASSERT_EQ(lines.size(), 4u);
    // Puts a line feed after every part, the last one included, as the file has.
    auto join = [](const std::vector<std::string>& parts) {
        std::string text;
        for (const std::string& part : parts) text += part + "\n";
        return text;
    };
    std::vector<std::vector<std::string>> broken{
        {lines[0], lines[1], lines[2]},                             // no global signature
        {"comment: x", lines[1], lines[2], lines[3]},               // no untrusted comment
        {lines[0], lines[1], "comment: x", lines[3]},               // no trusted comment
        {lines[0], lines[1].substr(0, 40), lines[2], lines[3]},     // short signature line
        {lines[0], "RX" + lines[1].substr(2), lines[2], lines[3]},  // unknown algorithm
        {lines[0], lines[1], lines[2], lines[3].substr(0, 40)},     // short global signature
    };
    for (const auto& parts : broken) {
        EXPECT_FALSE(parse_signature_file(join(parts)).ok()) << join(parts);
    }
    // Empty text gives no signature to read.
    EXPECT_FALSE(parse_signature_base64("").ok());
    EXPECT_FALSE(parse_signature_base64(file).ok());  // the file itself, not its base64
}

TEST(MinisignTest, SignedVersionField) {
    struct Case {
        std::string comment;
        std::optional<std::string> version;
    };
    // An empty value after version: still counts as a value, so it gives an empty string rather
    // than nullopt. The field name must also match in case.
    for (const Case& c : std::vector<Case>{
             {"timestamp:1\tfile:x\tversion:1.2.3", "1.2.3"},
             {"version:v2.0.0-beta.1", "v2.0.0-beta.1"},
             {"version:", ""},
             {"version:1.0.0\tversion:2.0.0", "1.0.0"},  // the first field counts
             {"timestamp:1\tfile:x", std::nullopt},
             {"timestamp:1 version:1.2.3", std::nullopt},  // fields are split at tabs only
             {"Version:1.2.3", std::nullopt},
             {"", std::nullopt},
         }) {
        EXPECT_EQ(signed_version_field(c.comment), c.version) << c.comment;
    }
}

}  // namespace
}  // namespace corvela::updater
