// Compact JSON writers: value trees and the ordered field-by-field writer.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/json/json.hpp"
#include "platform/text/numtext.hpp"

namespace korv::json {

namespace {

struct EscapeTable {
  // 0: as is; otherwise the letter after the backslash, 'u' for \u00XX.
  char esc[256];
  constexpr EscapeTable() : esc() {
    for (int c = 0; c < 0x20; ++c) esc[c] = 'u';
    esc['\b'] = 'b';
    esc['\t'] = 't';
    esc['\n'] = 'n';
    esc['\f'] = 'f';
    esc['\r'] = 'r';
    esc['"'] = '"';
    esc['\\'] = '\\';
  }
};
constexpr EscapeTable kEscape;

void write_value(const Value& v, std::string& out, const WriteOptions& opt);

void write_members(const Object& o, std::string& out, const WriteOptions& opt) {
  out.push_back('{');
  // Objects built in key order (most answer trees) need no sorting pass.
  bool in_order = true;
  if (opt.sort_keys)
    for (std::size_t i = 1; i < o.size() && in_order; ++i) in_order = !(o[i].key < o[i - 1].key);
  if (in_order) {
    for (std::size_t i = 0; i < o.size(); ++i) {
      if (i) out.push_back(',');
      write_string(out, o[i].key);
      out.push_back(':');
      write_value(o[i].value, out, opt);
    }
  } else {
    std::vector<const Member*> order;
    order.reserve(o.size());
    for (const Member& m : o) order.push_back(&m);
    std::stable_sort(order.begin(), order.end(),
                     [](const Member* a, const Member* b) { return a->key < b->key; });
    for (std::size_t i = 0; i < order.size(); ++i) {
      if (i) out.push_back(',');
      write_string(out, order[i]->key);
      out.push_back(':');
      write_value(order[i]->value, out, opt);
    }
  }
  out.push_back('}');
}

void write_value(const Value& v, std::string& out, const WriteOptions& opt) {
  switch (v.kind()) {
    case Kind::Null: out += "null"; break;
    case Kind::Bool: out += v.as_bool() ? "true" : "false"; break;
    case Kind::U64: text::append_uint(out, v.as_u64()); break;
    case Kind::I64: text::append_int(out, v.as_i64()); break;
    case Kind::F64: write_f64(out, v.as_f64(), opt.floats); break;
    case Kind::String: write_string(out, v.str()); break;
    case Kind::Array: {
      out.push_back('[');
      const Array& a = v.items();
      for (std::size_t i = 0; i < a.size(); ++i) {
        if (i) out.push_back(',');
        write_value(a[i], out, opt);
      }
      out.push_back(']');
      break;
    }
    case Kind::Object: write_members(v.members(), out, opt); break;
  }
}

}  // namespace

void write_string(std::string& out, std::string_view s) {
  static constexpr char hex[] = "0123456789abcdef";
  const char* p = s.data();
  const char* end = p + s.size();
  const char* clean = p;
  while (clean != end && kEscape.esc[static_cast<unsigned char>(*clean)] == 0) ++clean;
  if (clean == end) {  // most texts: nothing to escape, one copy between the quotes
    const std::size_t at = out.size();
    out.append(s.size() + 2, '"');
    if (!s.empty()) std::memcpy(out.data() + at + 1, s.data(), s.size());
    return;
  }
  out.reserve(out.size() + s.size() + 2);
  out.push_back('"');
  while (p != end) {
    const char* run = p;
    while (p != end && kEscape.esc[static_cast<unsigned char>(*p)] == 0) ++p;
    out.append(run, static_cast<std::size_t>(p - run));
    if (p == end) break;
    const auto c = static_cast<unsigned char>(*p++);
    const char e = kEscape.esc[c];
    if (e == 'u') {
      const char u[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
      out.append(u, 6);
    } else {
      const char b[2] = {'\\', e};
      out.append(b, 2);
    }
  }
  out.push_back('"');
}

void write_f64(std::string& out, double v, FloatForm form) {
  if (!std::isfinite(v)) {
    out += "null";
    return;
  }
  const std::size_t start = out.size();
  text::append_debug_float(out, v);
  if (form == FloatForm::SignedExp) {
    const std::size_t e = out.find('e', start);
    if (e != std::string::npos && out[e + 1] != '-') out.insert(e + 1, 1, '+');
  }
}

void write(const Value& v, std::string& out, const WriteOptions& opt) { write_value(v, out, opt); }

std::string to_string(const Value& v, const WriteOptions& opt) {
  std::string s;
  s.reserve(64);
  write_value(v, s, opt);
  return s;
}

// ---------------------------------------------------------------- Writer

void Writer::before_value() {
  if (after_key_)
    after_key_ = false;
  else if (need_comma_)
    out_.push_back(',');
  need_comma_ = true;
}

Writer& Writer::open(char c) {
  before_value();
  out_.push_back(c);
  need_comma_ = false;
  return *this;
}

Writer& Writer::close(char c) {
  out_.push_back(c);
  need_comma_ = true;
  after_key_ = false;
  return *this;
}

Writer& Writer::key(std::string_view k) {
  if (need_comma_) out_.push_back(',');
  write_string(out_, k);
  out_.push_back(':');
  after_key_ = true;
  return *this;
}

Writer& Writer::null() {
  before_value();
  out_ += "null";
  return *this;
}

Writer& Writer::value(bool b) {
  before_value();
  out_ += b ? "true" : "false";
  return *this;
}

Writer& Writer::value(double d) {
  before_value();
  write_f64(out_, d, floats_);
  return *this;
}

Writer& Writer::value(std::string_view s) {
  before_value();
  write_string(out_, s);
  return *this;
}

Writer& Writer::value(const Value& v) {
  before_value();
  WriteOptions opt;
  opt.floats = floats_;
  write_value(v, out_, opt);
  return *this;
}

Writer& Writer::raw(std::string_view json) {
  before_value();
  out_ += json;
  return *this;
}

void Writer::write_i64(std::int64_t v) { text::append_int(out_, v); }
void Writer::write_u64(std::uint64_t v) { text::append_uint(out_, v); }

}  // namespace korv::json
