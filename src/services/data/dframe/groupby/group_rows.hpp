#pragma once
// Groups of a frame's rows by key columns, and the per-group results of the
// group-by object: aggregates, sizes, broadcasts and row selections.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "services/data/dframe/mod.hpp"

namespace korv::data {

struct RowGroups {
  std::vector<std::vector<std::string>> key_texts;  // per key, per group
  std::vector<std::uint32_t> ids;                   // per row
  std::size_t groups() const noexcept { return key_texts.empty() ? 0 : key_texts[0].size(); }
};

// KeyError for a missing key; ValueError for an empty key list.
RowGroups group_rows(const FrameData& f, const std::vector<std::string>& keys);

enum class GroupAgg : std::uint8_t { mean, sum, min, max, count, std };
// ValueError naming the accepted words for any other word.
GroupAgg group_agg_from_word(std::string_view word, std::string_view method);

// One value per group. min and max of a group without values are missing
// (NaN); the mean of such a group is 0.0 and its sum 0.0.
std::vector<double> group_values(const std::vector<double>& v, const RowGroups& g, GroupAgg agg);

// The five aggregates over every Num column that is no key.
FrameData group_aggregate(const FrameData& f, const std::vector<std::string>& keys, GroupAgg agg);
FrameData group_size(const FrameData& f, const std::vector<std::string>& keys);
FrameData group_agg_spec(const FrameData& f, const std::vector<std::string>& keys,
                         const std::vector<std::pair<std::string, GroupAgg>>& spec);
FrameData group_transform(const FrameData& f, const std::vector<std::string>& keys, std::string_view col,
                          std::string_view word, GroupAgg agg);
FrameData group_head(const FrameData& f, const std::vector<std::string>& keys, std::uint64_t n);
FrameData group_tail(const FrameData& f, const std::vector<std::string>& keys, std::uint64_t n);
FrameData group_nth(const FrameData& f, const std::vector<std::string>& keys, std::int64_t n);

}  // namespace korv::data
