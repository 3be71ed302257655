#pragma once
// Texts numbered in order of first appearance, found by a hash of the text:
// searching the names seen so far for every item is quadratic in the names.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace korv::plot {

// The keys view the caller's texts, which must outlive the table.
class FirstSeen {
 public:
  // The text's number, and whether it was new (then numbered size() before).
  std::pair<std::size_t, bool> add(std::string_view s) {
    const auto [at, fresh] = slot_.try_emplace(s, slot_.size());
    return {at->second, fresh};
  }
  // Its number, or size() when it was never added.
  std::size_t find(std::string_view s) const {
    const auto it = slot_.find(s);
    return it == slot_.end() ? slot_.size() : it->second;
  }
  std::size_t size() const noexcept { return slot_.size(); }

 private:
  std::unordered_map<std::string_view, std::size_t> slot_;
};

// The distinct texts among the first `count`, byte for byte, in order of
// first appearance; index[i] gets the number of texts[i] for i < count
// (index grows to count when it is shorter).
inline std::vector<std::string_view> first_seen_names(std::span<const std::string> texts, std::size_t count,
                                                      std::vector<std::size_t>& index) {
  std::vector<std::string_view> names;
  FirstSeen seen;
  if (index.size() < count) index.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    const auto [k, fresh] = seen.add(texts[i]);
    if (fresh) names.emplace_back(texts[i]);
    index[i] = k;
  }
  return names;
}

}  // namespace korv::plot
