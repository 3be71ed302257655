#pragma once
// Strict standard Base64 decoding: RFC 4648 alphabet, "=" padding required,
// unused bits of the last symbol zero, nothing else allowed.
#include <optional>
#include <string>
#include <string_view>

namespace korv::net {
std::optional<std::string> base64_decode_strict(std::string_view s);
}
