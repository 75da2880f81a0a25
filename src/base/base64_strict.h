#pragma once
// Strict base64 decoding: the standard alphabet (A-Z, a-z, 0-9, "+", "/") with canonical "="
// padding. Nothing is skipped: white space, line breaks and the URL-safe "-" and "_" are
// errors, and so are set bits left over beyond the last decoded byte.

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace corvela {

// The decoded bytes, or one of these descriptions (byte values in decimal, offsets counted in
// bytes from 0):
//   "Invalid symbol {byte}, offset {offset}."
//   "Invalid input length: {length}"
//   "Invalid padding"
//   "Invalid last symbol {byte}, offset {offset}."
// An empty text decodes to no bytes.
Result<std::vector<std::uint8_t>> decode_base64_strict(std::string_view text);

}  // namespace corvela
