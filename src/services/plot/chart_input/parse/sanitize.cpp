// The pre-pass of payloads handed on to chart builders: non-finite words in
// data lists stay missing.
#include "services/plot/chart_input/parse/sanitize.hpp"

#include <utility>
#include <vector>

#include "platform/json/json.hpp"
#include "services/plot/chart_input/parse/chart_data.hpp"

namespace korv::plot {

std::string sanitize_json_numbers_keeping_missing(std::string_view text) {
  std::string clean;
  std::vector<json::NonFiniteWord> words;
  if (!json::sanitize_json_numbers_if_needed(text, clean, words)) return std::string(text);
  // Byte ranges of the values of the top-level data members that hold numbers.
  std::vector<std::pair<std::size_t, std::size_t>> lists;
  try {
    json::Cursor c(clean);
    std::string scratch;
    bool first = true;
    if (c.begin_object())
      while (c.next_member(first)) {
        const std::uint8_t id = chart_data_field_id(c.read_key(scratch));
        c.skip_ws();
        const std::size_t from = c.offset();
        c.skip_value();
        if (id != CHART_DATA_NONE &&
            (CHART_DATA_KINDS[id] == DataKind::NUM_LIST || CHART_DATA_KINDS[id] == DataKind::NUM_MATRIX))
          lists.emplace_back(from, c.offset());
      }
  } catch (const json::Error&) {
    // Not an object the builders can read: what was found so far stands.
  }
  std::string out;
  out.reserve(clean.size() + 4 * words.size());
  std::size_t copied = 0, l = 0;
  for (const json::NonFiniteWord& w : words) {
    while (l < lists.size() && lists[l].second <= w.at) ++l;
    if (l == lists.size() || w.at < lists[l].first) continue;
    // "-0" from -NaN goes whole.
    const std::size_t start = w.at > copied && clean[w.at - 1] == '-' ? w.at - 1 : w.at;
    out.append(clean, copied, start - copied);
    out.append("null");
    copied = w.at + 1;
  }
  out.append(clean, copied, std::string::npos);
  return out;
}

}  // namespace korv::plot
