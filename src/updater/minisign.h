#pragma once
// Minisign public keys and signatures, and their verification. Release packages are signed
// with minisign; both of its signature algorithms are accepted: Ed25519 over the bytes
// themselves ("Ed", the legacy form) and Ed25519 over their BLAKE2b-512 hash ("ED").

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"

namespace corvela::updater {

using MinisignKeyId = std::array<std::uint8_t, 8>;

struct MinisignPublicKey {
    MinisignKeyId key_id{};
    std::array<std::uint8_t, 32> key{};
};

struct MinisignSignature {
    bool prehashed = false;  // "ED": the signature covers the BLAKE2b-512 hash of the data
    MinisignKeyId key_id{};
    std::array<std::uint8_t, 64> signature{};
    std::string trusted_comment;
    std::array<std::uint8_t, 64> global_signature{};  // covers signature + trusted comment
};

// A public-key file as the minisign tool writes it: a comment line, then the base64 key line.
// Only the key line is read; the comment and the file's exact length do not matter.
Result<MinisignPublicKey> parse_public_key_file(std::string_view file_text);
// The build setting's form of the key: the base64 text of a whole public-key file.
Result<MinisignPublicKey> parse_public_key_base64(std::string_view base64_file);

// A signature file: untrusted comment, signature line, trusted comment, global signature.
Result<MinisignSignature> parse_signature_file(std::string_view file_text);
// The release manifest's form of a signature: the base64 text of a whole signature file.
Result<MinisignSignature> parse_signature_base64(std::string_view base64_file);

// Succeeds when `signature` was made by `key` over `data` and its trusted comment is intact.
Status verify_minisign(const MinisignPublicKey& key, const MinisignSignature& signature,
                       std::span<const std::uint8_t> data);

// The rest of the first tab-separated field of a trusted comment that begins with "version:".
std::optional<std::string> signed_version_field(std::string_view trusted_comment);

}  // namespace corvela::updater
