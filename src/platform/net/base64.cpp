/*
 * Packs each group of four symbols into a 24-bit value and takes up to three bytes from it; the
 * first bad group discards everything, and empty input gives an empty string.
 */
#include "platform/net/base64.hpp"

#include <cstdint>

namespace korv::net {

namespace {
int sym(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}
}  // namespace

std::optional<std::string> base64_decode_strict(std::string_view s) {
  if (s.size() % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(s.size() / 4 * 3);
  for (std::size_t i = 0; i < s.size(); i += 4) {
    const bool last = i + 4 == s.size();
    // sym refuses '=', so padding anywhere but in these last places fails.
    int pad = 0;
    if (last) {
      if (s[i + 3] == '=') pad = s[i + 2] == '=' ? 2 : 1;
    }
    std::uint32_t v = 0;
    for (int k = 0; k < 4; ++k) {
      int d;
      if (k >= 4 - pad) d = 0;
      else if ((d = sym(s[i + k])) < 0) return std::nullopt;
      v = (v << 6) | std::uint32_t(d);
    }
    // "QQ==" makes v 0x410000 and yields "A"; "QR==" makes 0x411000, whose leftover bits are
    // refused.
    if (pad == 2 && (v & 0xFFFFu)) return std::nullopt;
    if (pad == 1 && (v & 0xFFu)) return std::nullopt;
    out.push_back(char(v >> 16));
    if (pad < 2) out.push_back(char((v >> 8) & 0xFF));
    if (pad < 1) out.push_back(char(v & 0xFF));
  }
  return out;
}

}  // namespace korv::net
