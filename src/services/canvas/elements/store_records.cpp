/*
 * Reads the canvas store's small records from a JSON cursor into maps and lists. Each public
 * reader checks the opening bracket, loops over members or elements and closes the container
 * before it returns. Index entries go through read_entry, which takes an object or a two-element
 * array, and integers go through the shared unsigned reader. Bad input ends the read through the
 * cursor's error calls, so a caller gets a whole record or none.
 */
#include "services/canvas/elements/store_records.hpp"

#include "services/canvas/elements/value_forms.hpp"

namespace korv::canvas {

namespace {

constexpr std::string_view kPair = "a tuple of size 2";

void open_map(json::Cursor& c) {
  if (!c.begin_object()) c.invalid_here("a map");
}

// The object form takes its keys in any order and skips unknown ones; the array form is path, then
// time. Both values are required in either form.
CanvasIndexEntry read_entry(json::Cursor& c) {
  c.skip_ws();
  if (c.at_end()) c.fail("EOF while parsing a value");
  CanvasIndexEntry e;
  if (c.peek() == '{') {
    c.advance();
    c.enter();
    bool has_path = false, has_time = false, first = true;
    std::string scratch;
    while (c.next_member(first)) {
      const std::string_view key = c.read_key_name(scratch);
      if (key == "path" || key == "updated_at") {
        // Binds to the flag of the key just read, so one check serves both fields. A repeated
        // field fails here, unlike a repeated name in the maps below.
        bool& seen = key == "path" ? has_path : has_time;
        if (seen) c.fail(json::duplicate_field(key).message());
        seen = true;
        const bool path = key == "path";
        c.expect_colon();
        if (path)
          c.read_string(e.path);
        else
          e.updated_at = read_u64(c);
        continue;
      }
      c.expect_colon();
      c.skip_value();
    }
    if (!has_path) c.fail(json::missing_field("path").message());
    if (!has_time) c.fail(json::missing_field("updated_at").message());
    c.end_object();
    return e;
  }
  if (c.peek() == '[') {
    static constexpr std::string_view kShort = "struct CanvasIndexEntry with 2 elements";
    c.advance();
    c.enter();
    bool first = true;
    if (!c.next_element(first)) c.fail(json::invalid_length(0, kShort).message());
    c.read_string(e.path);
    if (!c.next_element(first)) c.fail(json::invalid_length(1, kShort).message());
    e.updated_at = read_u64(c);
    c.end_tuple();
    return e;
  }
  c.invalid_here("struct CanvasIndexEntry");
}

}  // namespace

// Same rules as the positions in read_canvas_names; only the type word in the error message
// differs.
std::uint64_t read_u64(json::Cursor& c) { return forms::read_unsigned(c, forms::kU64Name); }

CanvasNames read_canvas_names(json::Cursor& c) {
  open_map(c);
  CanvasNames names;
  std::string key, scratch;
  bool first = true;
  while (c.next_member(first)) {
    key = c.read_key(scratch);
    const std::uint64_t at = forms::read_unsigned(c, forms::kUsizeName);
    // Assigns over an earlier entry, so {"a": 1, "a": 2} leaves a at 2.
    names.insert_or_assign(key, at);
  }
  c.end_object();
  return names;
}

// Keeps repeated names as separate pairs, since nothing is looked up by name.
CanvasCustomCss read_canvas_custom_css(json::Cursor& c) {
  if (!c.begin_array()) c.invalid_here("a sequence");
  CanvasCustomCss list;
  bool first = true;
  while (c.next_element(first)) {
    if (!c.begin_array()) c.invalid_here(kPair);
    std::pair<std::string, std::string> p;
    // The pair needs its own flag, because first still tracks the outer list.
    bool f2 = true;
    if (!c.next_element(f2)) c.fail(json::invalid_length(0, kPair).message());
    c.read_string(p.first);
    if (!c.next_element(f2)) c.fail(json::invalid_length(1, kPair).message());
    c.read_string(p.second);
    c.end_tuple();
    list.push_back(std::move(p));
  }
  c.end_array();
  return list;
}

CanvasEntries read_canvas_entries(json::Cursor& c) {
  open_map(c);
  CanvasEntries entries;
  std::string key, scratch;
  bool first = true;
  while (c.next_member(first)) {
    key = c.read_key(scratch);
    CanvasIndexEntry e = read_entry(c);
    entries.insert_or_assign(key, std::move(e));
  }
  c.end_object();
  return entries;
}

}  // namespace korv::canvas
