#pragma once
// Domain to ASCII as the URL Standard asks for hosts of special URLs: UTS #46 ToASCII,
// non-transitional, with CheckHyphens off, CheckBidi and CheckJoiners on, UseSTD3ASCIIRules
// off and VerifyDnsLength off.

#include <optional>
#include <string>
#include <string_view>

namespace corvela::idna {

// `domain` is valid UTF-8. Returns the ASCII form, or nothing when the domain is invalid,
// empty after mapping, or holds a forbidden domain code point.
std::optional<std::string> domain_to_ascii(std::string_view domain);

}  // namespace corvela::idna
