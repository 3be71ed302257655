/*
 * Turns the raw option texts of a chart into values that builders can use: hover slots from JSON,
 * a palette without gaps, and a yes or no for horizontal orientation. Bad input raises no error of
 * its own here; it falls back to an empty list, an empty text, the thread's palette or false. The
 * hover path runs from parse_hover_slots through read_slot to read_kv, moving texts out of a
 * parsed document that lives just for that call.
 */
#include "services/plot/utils/chart_readers.hpp"

#include <array>

#include "platform/json/json.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/thread_defaults.hpp"

namespace korv::plot {
namespace {

std::optional<std::string> text_or_absent(json::Value& v) {
  if (!v.is_string()) return std::nullopt;
  return std::move(v.str());
}

std::string text_or_empty(json::Value& v) { return v.is_string() ? std::move(v.str()) : std::string(); }

void read_kv(json::Value& v, std::vector<std::pair<std::string, std::string>>& kv) {
  // Clearing first makes a repeated "kv" member replace the earlier pairs instead of adding to
  // them, even when the later one is not an array.
  kv.clear();
  if (!v.is_array()) return;
  for (json::Value& row : v.items()) {
    // A row that is no array is dropped, but a short row or a non-text cell is kept as empty text:
    // [["a"],["b",2],5] gives ("a","") and ("b","").
    if (!row.is_array()) continue;
    json::Array& cells = row.items();
    std::string key = cells.empty() ? std::string() : text_or_empty(cells[0]);
    std::string value = cells.size() < 2 ? std::string() : text_or_empty(cells[1]);
    kv.emplace_back(std::move(key), std::move(value));
  }
}

HoverSlot read_slot(json::Value& v) {
  HoverSlot slot;
  if (!v.is_object()) return slot;
  // A repeated key: the last occurrence counts, so later members overwrite.
  for (json::Member& m : v.members()) {
    if (m.key == "title") slot.title = text_or_empty(m.value);
    else if (m.key == "kv") read_kv(m.value, slot.kv);
    else if (m.key == "image") slot.image = text_or_absent(m.value);
    else if (m.key == "video") slot.video = text_or_absent(m.value);
    else if (m.key == "html") slot.html = text_or_absent(m.value);
  }
  return slot;
}

}  // namespace

std::vector<HoverSlot> parse_hover_slots(const ChartOptions& options) {
  std::vector<HoverSlot> slots;
  if (!options.hover_json || options.hover_json->empty()) return slots;
  json::Value doc;
  if (!json::try_parse(*options.hover_json, doc) || !doc.is_array()) return slots;
  slots.reserve(doc.items().size());
  // An element that is no object still yields a default slot, so slot i stays matched to element
  // i: [null,{"title":"x"}] gives two slots, the second titled x.
  for (json::Value& e : doc.items()) slots.push_back(read_slot(e));
  return slots;
}

std::vector<std::uint32_t> resolve_palette(const ChartOptions& options) {
  if (!options.palette || options.palette->empty()) return thread_palette();
  std::vector<std::uint32_t> out = *options.palette;
  bool missing = false;
  for (std::uint32_t c : out) missing |= c == PALETTE_MISSING;
  if (!missing) return out;
  // The colour the series has when no palette is given.
  const std::vector<std::uint32_t> themed = thread_palette();
  const std::span<const std::uint32_t> defaults =
      themed.empty() ? std::span<const std::uint32_t>(DEFAULT_PALETTE) : std::span<const std::uint32_t>(themed);
  // The default is picked by position, not by how many gaps came before: with defaults {A,B}, the
  // palette {C,missing,missing} becomes {C,B,A}.
  for (std::size_t i = 0; i < out.size(); ++i)
    if (out[i] == PALETTE_MISSING) out[i] = defaults[i % defaults.size()];
  return out;
}

bool ChartOptions::is_horizontal() const {
  if (!orientation || orientation->empty()) return false;
  std::string low = *orientation;
  for (char& ch : low)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  // Whole words are compared after lowering ASCII letters, so "BarH" matches while "barh " with a
  // trailing space does not.
  static constexpr std::array<std::string_view, 7> WORDS = {"h", "hbar", "hbox", "barh", "horiz", "rotated", "horizontal"};
  for (std::string_view w : WORDS)
    if (low == w) return true;
  return false;
}

}  // namespace korv::plot
