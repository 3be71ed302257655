// Record mapping: one field table per record gives the object form and the
// fixed-length array form, from a value tree or straight from the text.
#include <vector>

#include "platform/json/json.hpp"
#include "platform/text/numtext.hpp"

namespace korv::json {

namespace {

// Seen marks of one record; small records stay on the stack.
class SeenMarks {
 public:
  // Up to 64 fields use small_, of which only the first n bytes are cleared; 65 or more use big_.
  // marks_ may point into this very object, so a copy would still refer to the original's marks.
  explicit SeenMarks(std::size_t n) {
    if (n > sizeof(small_)) {
      big_.assign(n, 0);
      marks_ = big_.data();
    } else {
      std::fill(small_, small_ + n, 0);
      marks_ = small_;
    }
  }
  // The first call for an index gives false and a second gives true, which is how both readers
  // notice a repeated key.
  bool test_and_set(std::size_t i) {
    const bool was = marks_[i] != 0;
    marks_[i] = 1;
    return was;
  }
  bool test(std::size_t i) const { return marks_[i] != 0; }

 private:
  unsigned char small_[64];
  std::vector<unsigned char> big_;
  unsigned char* marks_;
};

// Returns c.count when no name matches, so callers must compare against it before using the result
// as an index.
std::size_t find_field(const RecordCore& c, std::string_view key) {
  for (std::size_t i = 0; i < c.count; ++i)
    if (c.field_name(c.spec, i) == key) return i;
  return c.count;
}

Error unknown_field_of(const RecordCore& c, std::string_view key) {
  std::vector<std::string_view> names;
  names.reserve(c.count);
  for (std::size_t i = 0; i < c.count; ++i) names.push_back(c.field_name(c.spec, i));
  return unknown_field(key, names);
}

// Throws for the first required field in table order that was not seen. An absent optional field
// is never read, so out keeps whatever it held there.
void check_missing(const RecordCore& c, const SeenMarks& seen) {
  for (std::size_t i = 0; i < c.count; ++i)
    if (!seen.test(i) && c.field_required(c.spec, i)) throw missing_field(c.field_name(c.spec, i));
}

std::string struct_text(const RecordCore& c) {
  std::string s = "struct ";
  s += c.name;
  return s;
}

std::string short_array_text(const RecordCore& c) {
  std::string s = struct_text(c);
  s += " with ";
  text::append_uint(s, c.count);
  s += " elements";
  return s;
}

}  // namespace

void read_record_value(const Value& v, void* out, const RecordCore& c) {
  if (v.is_object()) {
    SeenMarks seen(c.count);
    for (const Member& m : v.members()) {
      const std::size_t i = find_field(c, m.key);
      if (i == c.count) {
        if (c.unknown == Unknown::Refuse) throw unknown_field_of(c, m.key);
        continue;
      }
      // Tested before field_read, so a repeated key cannot overwrite the value already stored.
      // Repeated unknown keys get no such test.
      if (seen.test_and_set(i)) throw duplicate_field(m.key);
      c.field_read(c.spec, i, m.value, out);
    }
    check_missing(c, seen);
    return;
  }
  if (v.is_array()) {
    const Array& items = v.items();
    // The shared prefix is read before the length is judged, so a bad element is reported ahead of
    // a wrong length. With three fields and five items, three are read and then the error carries
    // 5.
    const std::size_t n = std::min(items.size(), c.count);
    for (std::size_t i = 0; i < n; ++i) c.field_read(c.spec, i, items[i], out);
    if (items.size() < c.count) throw invalid_length(items.size(), short_array_text(c));
    if (items.size() > c.count) {
      std::string e;
      text::append_uint(e, c.count);
      e += " elements in sequence";
      throw invalid_length(items.size(), e);
    }
    return;
  }
  throw invalid_type(v, struct_text(c));
}

// Fields are written to out as they are met, so an error part way leaves the earlier ones already
// set.
void read_record_cursor(Cursor& cur, void* out, const RecordCore& c) {
  if (cur.begin_object()) {
    SeenMarks seen(c.count);
    std::string scratch;
    bool first = true;
    while (cur.next_member(first)) {
      const std::string_view key = cur.read_key_name(scratch);
      const std::size_t i = find_field(c, key);
      if (i == c.count) {
        if (c.unknown == Unknown::Refuse) cur.fail(unknown_field_of(c, key).message());
        cur.expect_colon();
        // An ignored member's value must still be consumed, or the next next_member would start on
        // it.
        cur.skip_value();
        continue;
      }
      if (seen.test_and_set(i)) cur.fail(duplicate_field(key).message());
      cur.expect_colon();
      // Read outside the try block: only errors raised by field_read go through locate here.
      const Value v = cur.read_value();
      try {
        c.field_read(c.spec, i, v, out);
      } catch (Error& e) {
        throw cur.locate(e);
      }
    }
    try {
      check_missing(c, seen);
    } catch (Error& e) {
      throw cur.locate(e);
    }
    cur.end_object();
    return;
  }
  if (cur.begin_array()) {
    bool first = true;
    for (std::size_t i = 0; i < c.count; ++i) {
      // i equals the number of elements already read: two elements for three fields fail at i = 2
      // and report a length of 2.
      if (!cur.next_element(first)) cur.fail(invalid_length(i, short_array_text(c)).message());
      const Value v = cur.read_value();
      try {
        c.field_read(c.spec, i, v, out);
      } catch (Error& e) {
        throw cur.locate(e);
      }
    }
    // Surplus elements have not been counted at this point, so unlike the tree form no total is
    // reported here; closing the array is left to end_tuple.
    cur.end_tuple();
    return;
  }
  cur.invalid_here(struct_text(c));
}

}  // namespace korv::json
