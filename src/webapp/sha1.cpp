/*
 * Pads a copy of the message to whole 64-byte blocks, folds the blocks in order into five running
 * words, and returns those words as 20 bytes, high byte first. Nothing is kept between calls.
 */
#include "webapp/sha1.hpp"

#include <cstring>
#include <vector>

namespace korv::webapp {

namespace {
inline std::uint32_t rol(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }
}  // namespace

std::array<unsigned char, 20> sha1(std::string_view message) {
  std::uint32_t h[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
  std::vector<unsigned char> m(message.begin(), message.end());
  // Taken from the message, not from m, because the length field must not count the padding.
  const std::uint64_t bits = std::uint64_t(message.size()) * 8u;
  // The mark is added even to an empty message. Zeros then leave 8 bytes for the length: 60 bytes
  // become 61, then 120, then 128, two blocks.
  m.push_back(0x80);
  while (m.size() % 64 != 56) m.push_back(0);
  for (int i = 7; i >= 0; --i) m.push_back(static_cast<unsigned char>(bits >> (8 * i)));
  std::uint32_t w[80];
  for (std::size_t blk = 0; blk < m.size(); blk += 64) {
    for (int t = 0; t < 16; ++t)
      w[t] = std::uint32_t(m[blk + 4 * t]) << 24 | std::uint32_t(m[blk + 4 * t + 1]) << 16 |
             std::uint32_t(m[blk + 4 * t + 2]) << 8 | std::uint32_t(m[blk + 4 * t + 3]);
    for (int t = 16; t < 80; ++t) w[t] = rol(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
    std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
    for (int t = 0; t < 80; ++t) {
      std::uint32_t f, k;
      if (t < 20) f = (b & c) | (~b & d), k = 0x5A827999u;
      else if (t < 40) f = b ^ c ^ d, k = 0x6ED9EBA1u;
      else if (t < 60) f = (b & c) | (b & d) | (c & d), k = 0x8F1BBCDCu;
      else f = b ^ c ^ d, k = 0xCA62C1D6u;
      std::uint32_t tmp = rol(a, 5) + f + e + k + w[t];
      e = d; d = c; c = rol(b, 30); b = a; a = tmp;
    }
    // The block's result is added to the old words, so each block depends on those before it.
    h[0] += a; h[1] += b; h[2] += c; h[3] += d; h[4] += e;
  }
  std::array<unsigned char, 20> out{};
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 4; ++j) out[4 * i + j] = static_cast<unsigned char>(h[i] >> (24 - 8 * j));
  return out;
}

}  // namespace korv::webapp
