#pragma once
// Texts numbered in order of first appearance, found by a hash of the text:
// searching the names seen so far for every item is quadratic in the names.
#include <algorithm>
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

// The distinct texts among the first `count`, in order of first appearance,
// as texts of their own: what a thinned page keys, drawn or not.
inline std::vector<std::string> distinct_texts(std::span<const std::string> texts, std::size_t count) {
  std::vector<std::string> names;
  FirstSeen seen;
  count = std::min(count, texts.size());
  for (std::size_t i = 0; i < count; ++i)
    if (seen.add(texts[i]).second) names.push_back(texts[i]);
  return names;
}

// `names` (distinct) as first_seen_names answers them, and index[i] the
// number of texts[i] among them (0 for one not among them) for i < count.
inline std::vector<std::string_view> numbered_names(std::span<const std::string> names,
                                                    std::span<const std::string> texts, std::size_t count,
                                                    std::vector<std::size_t>& index) {
  FirstSeen seen;
  std::vector<std::string_view> out(names.begin(), names.end());
  for (const std::string& s : names) seen.add(s);
  if (index.size() < count) index.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t k = seen.find(texts[i]);
    index[i] = k < out.size() ? k : 0;
  }
  return out;
}

}  // namespace korv::plot
