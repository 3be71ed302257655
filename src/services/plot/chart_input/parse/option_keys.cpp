// Option key identification: length first, then the keys of that length.
#include <algorithm>
#include <cstring>

#include "services/plot/chart_input/parse/chart_options.hpp"
#include "services/registry/build_facts.hpp"

namespace korv::plot {
namespace {

// Longest option key the index covers; build_index stops the compilation when a key is empty or
// longer, so raise this together with such a key.
constexpr std::size_t MAX_KEY_LEN = 24;

// Two entries beyond MAX_KEY_LEN let start[L + 1] exist even for L = 24. Offsets run up to 221, so
// a byte holds them.
struct KeyIndex {
  // Field ids ordered by key length; keys of length L are
  // ids[start[L]] .. ids[start[L + 1] - 1], in declaration order.
  std::array<std::uint8_t, MAX_KEY_LEN + 2> start{};
  std::array<std::uint8_t, CHART_OPTION_COUNT> ids{};
};

// A counting sort done at compile time, where reaching a throw is a compile error.
consteval KeyIndex build_index() {
  KeyIndex ix;
  std::array<std::size_t, MAX_KEY_LEN + 2> count{};
  for (auto k : CHART_OPTION_KEYS) {
    if (k.empty() || k.size() > MAX_KEY_LEN) throw "option key length out of range";
    ++count[k.size()];
  }
  std::size_t pos = 0;
  // Running sum of the counts: with three keys of length 4, two of length 5 and none shorter,
  // start[4] is 0, start[5] is 3 and start[6] is 5.
  for (std::size_t len = 0; len <= MAX_KEY_LEN + 1; ++len) {
    ix.start[len] = static_cast<std::uint8_t>(pos);
    if (len <= MAX_KEY_LEN) pos += count[len];
  }
  // Write positions are a separate copy because placing the ids advances them, while start must
  // keep the bucket bounds.
  std::array<std::size_t, MAX_KEY_LEN + 2> fill{};
  for (std::size_t len = 0; len <= MAX_KEY_LEN; ++len) fill[len] = ix.start[len];
  for (std::size_t id = 0; id < CHART_OPTION_COUNT; ++id)
    ix.ids[fill[CHART_OPTION_KEYS[id].size()]++] = static_cast<std::uint8_t>(id);
  // Keys are distinct.
  for (std::size_t a = 0; a < CHART_OPTION_COUNT; ++a)
    for (std::size_t b = a + 1; b < CHART_OPTION_COUNT; ++b)
      if (CHART_OPTION_KEYS[a] == CHART_OPTION_KEYS[b]) throw "duplicate option key";
  return ix;
}

constexpr KeyIndex KEY_INDEX = build_index();

std::uint8_t lookup(const char* p, std::size_t n) noexcept {
  // The options this build reads; the keys of the others are ignored.
  static const std::array<bool, CHART_OPTION_COUNT> read =
      build::keys_read(CHART_OPTION_KEYS, build::absent_option_keys(build::this_build()));
  // Must come before the index is read: a longer key would run past start.
  if (n == 0 || n > MAX_KEY_LEN) return CHART_OPTION_NONE;
  for (std::size_t i = KEY_INDEX.start[n], e = KEY_INDEX.start[n + 1]; i < e; ++i) {
    std::uint8_t id = KEY_INDEX.ids[i];
    // Comparing n bytes is enough, as this bucket holds only keys of exactly n bytes.
    if (std::memcmp(CHART_OPTION_KEYS[id].data(), p, n) == 0) return read[id] ? id : CHART_OPTION_NONE;
  }
  return CHART_OPTION_NONE;
}

}  // namespace

std::uint8_t chart_option_field_id(std::string_view key) noexcept { return lookup(key.data(), key.size()); }

std::uint8_t chart_option_field_id(std::span<const std::uint8_t> key) noexcept {
  return lookup(reinterpret_cast<const char*>(key.data()), key.size());
}

std::uint8_t chart_option_field_id(std::uint64_t n) noexcept {
  return n < CHART_OPTION_COUNT ? static_cast<std::uint8_t>(n) : CHART_OPTION_NONE;
}

}  // namespace korv::plot
