#pragma once
// The elements of a JSON array, either from a generic value already read or
// straight from the cursor, so a list field reads the same way in both cases
// without building a tree for long lists.
//
// Data errors (no position) thrown by an element reader leave the array
// consumed: the cursor form reads over the remaining elements first, so the
// syntax of the whole document is still checked.
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/json/json.hpp"

namespace korv::plot::detail {

class ValueElems {
 public:
  explicit ValueElems(json::Array& a) noexcept : a_(a) {}
  json::Value* next() noexcept { return i_ < a_.size() ? &a_[i_++] : nullptr; }
  void skip_rest() noexcept {}
  std::size_t size_hint() const noexcept { return a_.size(); }

 private:
  json::Array& a_;
  std::size_t i_ = 0;
};

// The cursor stands right after the array's '[' (begin_array done).
class CursorElems {
 public:
  explicit CursorElems(json::Cursor& c) noexcept : c_(c), open_(c.offset()) {}
  json::Value* next() {
    if (!advance()) return nullptr;
    tmp_ = c_.read_value();
    return &tmp_;
  }
  // Moves to the next element, or consumes the closing bracket and answers
  // false; the element itself is then read by the caller.
  bool advance() {
    if (c_.next_element(first_)) return true;
    c_.end_array();
    return false;
  }
  json::Cursor& cursor() noexcept { return c_; }
  void skip_rest() {
    while (c_.next_element(first_)) c_.skip_value();
    c_.end_array();
  }
  std::size_t size_hint() const noexcept { return 0; }
  bool& first() noexcept { return first_; }
  std::size_t open() const noexcept { return open_; }

 private:
  json::Cursor& c_;
  std::size_t open_;
  json::Value tmp_;
  bool first_ = true;
};

// Calls elem(value&) for every element; on a data error the rest of the
// array is consumed before the error goes on.
template <class Src, class F>
void for_each_element(Src& src, F&& elem) {
  while (json::Value* v = src.next()) {
    try {
      elem(*v);
    } catch (json::Error&) {
      src.skip_rest();
      throw;
    }
  }
}

// ---- element readers shared by the list kinds

inline std::string take_text(json::Value& v) {
  if (!v.is_string()) throw json::invalid_type(v, json::Text::expected);
  return std::move(v.str());
}

struct TextElem {
  using type = std::string;
  static type read(json::Value& v) { return take_text(v); }
};

// An element read by a kind of the JSON layer (F64, I32, Usize, ...).
template <class K>
struct KindElem {
  using type = typename K::type;
  static type read(json::Value& v) { return K::read(v); }
};

// Reads the whole array into out; on failure out is left as it was.
template <class E, class Src>
void read_list(Src& src, std::optional<std::vector<typename E::type>>& out) {
  std::vector<typename E::type> list;
  list.reserve(src.size_hint());
  for_each_element(src, [&](json::Value& e) { list.push_back(E::read(e)); });
  out = std::move(list);
}

// Text lists from the cursor: strings are decoded straight into the list.
template <>
inline void read_list<TextElem, CursorElems>(CursorElems& src, std::optional<std::vector<std::string>>& out) {
  std::vector<std::string> list;
  json::Cursor& c = src.cursor();
  if (!c.read_string_run(list, src.first(), src.open())) {
    json::Value v = c.read_value();
    src.skip_rest();
    throw json::invalid_type(v, json::Text::expected);
  }
  out = std::move(list);
}

// Number lists from the cursor: each number goes straight to its double; any
// other element is read and refused as the generic reader refuses it.
template <>
inline void read_list<KindElem<json::F64>, CursorElems>(CursorElems& src, std::optional<std::vector<double>>& out) {
  std::vector<double> list;
  json::Cursor& c = src.cursor();
  while (!c.read_number_run(list, src.first(), src.open())) {
    json::Value v = c.read_value();
    try {
      list.push_back(json::F64::read(v));
    } catch (json::Error&) {
      src.skip_rest();
      throw;
    }
  }
  out = std::move(list);
}

// A list field given as a generic value: anything but an array is refused.
template <class E>
void read_list_value(json::Value& v, std::optional<std::vector<typename E::type>>& out) {
  if (!v.is_array()) throw json::invalid_type(v, "a sequence");
  ValueElems src(v.items());
  read_list<E>(src, out);
}

}  // namespace korv::plot::detail
