#pragma once
// The JSON forms of canvas elements: the pretty writer of the canvas state
// layout and the strict readers of the parts of a state document.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/errors.hpp"
#include "platform/json/json.hpp"
#include "services/canvas/elements/el.hpp"

namespace korv::canvas {

// A number that JSON cannot hold (NaN, infinities); the text names where it
// stands. Written as null it could never be read back, so writers refuse it.
struct NonFinite : ValueError {
  using ValueError::ValueError;
};

// Two-space pretty layout: every member and item on its own line, ": "
// after keys, empty [] and {} inline, no final line break.
class Pretty {
 public:
  explicit Pretty(std::string& out) : out_(out) {}
  void begin_object() { open('{'); }
  void end_object() { close('}'); }
  void begin_array() { open('['); }
  void end_array() { close(']'); }
  void key(std::string_view k);
  void str(std::string_view s);
  void num(double v);  // shortest form, signed exponent; finite only
  void uint(std::uint64_t v);
  std::string& out() noexcept { return out_; }

 private:
  void item();
  void open(char c);
  void close(char c);
  std::string& out_;
  int depth_ = 0;
  bool empty_ = false;    // the container just opened has nothing yet
  bool after_key_ = false;
  bool first_ = true;
};

// One element as {"Variant": {fields}} at the writer's position. Throws
// NonFinite naming element `index` and the field.
void write_element_json(const El& e, std::size_t index, Pretty& w);

// The strict readers; each throws json::Error at the cursor's position.
std::vector<El> read_element_list(json::Cursor& c);
std::unordered_map<std::string, std::uint64_t> read_canvas_names(json::Cursor& c);
std::vector<std::pair<std::string, std::string>> read_canvas_custom_css(json::Cursor& c);

struct CanvasIndexEntry {
  std::string path;
  std::uint64_t updated_at = 0;
};
std::unordered_map<std::string, CanvasIndexEntry> read_canvas_index_entry(json::Cursor& c);

}  // namespace korv::canvas
