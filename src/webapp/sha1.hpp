#pragma once
// SHA-1 of a whole message (FIPS 180-4), for the WebSocket accept value.
#include <array>
#include <cstdint>
#include <string_view>

namespace korv::webapp {
std::array<unsigned char, 20> sha1(std::string_view message);
}
