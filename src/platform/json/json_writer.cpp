// Compact JSON writers: value trees and the ordered field-by-field writer.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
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
void put_quoted(std::string& out, char lead, std::string_view s, char trail);

void write_members(const Object& o, std::string& out, const WriteOptions& opt) {
  out.push_back('{');
  // Objects built in key order (most answer trees) need no sorting pass.
  bool in_order = true;
  if (opt.sort_keys)
    for (std::size_t i = 1; i < o.size() && in_order; ++i) in_order = !(o[i].key < o[i - 1].key);
  if (in_order) {
    for (std::size_t i = 0; i < o.size(); ++i) {
      put_quoted(out, i ? ',' : 0, o[i].key, ':');
      write_value(o[i].value, out, opt);
    }
  } else {
    std::vector<const Member*> order;
    order.reserve(o.size());
    for (const Member& m : o) order.push_back(&m);
    std::stable_sort(order.begin(), order.end(),
                     [](const Member* a, const Member* b) { return a->key < b->key; });
    for (std::size_t i = 0; i < order.size(); ++i) {
      put_quoted(out, i ? ',' : 0, order[i]->key, ':');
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

constexpr std::uint64_t kOnes = 0x0101010101010101ULL, kHigh = 0x8080808080808080ULL;

// The high bit of each byte of w that is below 0x20, '"' or '\\'. Only the
// lowest one is sure (a borrow runs upward from a true hit and may flag the
// bytes above it), which is all the scans below need.
inline std::uint64_t escape_hits(std::uint64_t w) noexcept {
  const std::uint64_t q = w ^ (kOnes * '"'), b = w ^ (kOnes * '\\');
  return (((w - kOnes * 0x20) & ~w) | ((q - kOnes) & ~q) | ((b - kOnes) & ~b)) & kHigh;
}

constexpr bool kWords = std::endian::native == std::endian::little;

// Nothing to escape in s. Whole words, the last one overlapping the one
// before, so short texts take no byte loop (its exits mispredict).
inline bool is_clean(const char* p, std::size_t n) noexcept {
  if constexpr (kWords) {
    std::uint64_t w;
    if (n >= 8) {
      std::uint64_t acc = 0;
      std::size_t i = 0;
      for (; i + 8 <= n; i += 8) {
        std::memcpy(&w, p + i, 8);
        acc |= escape_hits(w);
      }
      if (i != n) {
        std::memcpy(&w, p + n - 8, 8);
        acc |= escape_hits(w);
      }
      return acc == 0;
    }
    if (n >= 4) {
      std::uint32_t lo, hi;
      std::memcpy(&lo, p, 4);
      std::memcpy(&hi, p + n - 4, 4);
      return escape_hits((std::uint64_t(hi) << 32) | lo) == 0;
    }
    if (n == 0) return true;
    // One to three bytes: first, middle, last, above clean filler.
    w = (kOnes * 'a' << 24) | std::uint64_t(static_cast<unsigned char>(p[0])) << 16 |
        std::uint64_t(static_cast<unsigned char>(p[n / 2])) << 8 | static_cast<unsigned char>(p[n - 1]);
    return escape_hits(w) == 0;
  } else {
    for (std::size_t i = 0; i < n; ++i)
      if (kEscape.esc[static_cast<unsigned char>(p[i])]) return false;
    return true;
  }
}

// End of the clean run from p: eight bytes at a time, then byte by byte.
const char* clean_run_end(const char* p, const char* end) noexcept {
  if constexpr (kWords) {
    while (end - p >= 8) {
      std::uint64_t w;
      std::memcpy(&w, p, 8);
      if (const std::uint64_t hit = escape_hits(w)) return p + (std::countr_zero(hit) >> 3);
      p += 8;
    }
  }
  while (p != end && kEscape.esc[static_cast<unsigned char>(*p)] == 0) ++p;
  return p;
}

// Short pieces gathered on the stack and handed over in few appends: each
// call into the string costs more than the bytes of a short text. The
// writer calls flush() when it is done: the destructor hands nothing over,
// since that append may run out of memory, and a destructor must not throw
// (a text abandoned by an exception is abandoned whole anyway).
class Chunk {
 public:
  explicit Chunk(std::string& out) noexcept : out_(out) {}
  Chunk(const Chunk&) = delete;
  Chunk& operator=(const Chunk&) = delete;

  void put(char c) {
    if (k_ == sizeof buf_) flush();
    buf_[k_++] = c;
  }
  void append(const char* p, std::size_t n) {
    if (k_ + n > sizeof buf_) {
      flush();
      if (n > kLong) {
        out_.append(p, n);
        return;
      }
    }
    std::memcpy(buf_ + k_, p, n);
    k_ += n;
  }
  // A text to quote, with the byte before it.
  void quoted(char lead, std::string_view s) {
    if (s.size() > kLong || !is_clean(s.data(), s.size())) {
      put(lead);
      escaped(s);
      return;
    }
    if (k_ + s.size() + 3 > sizeof buf_) flush();
    buf_[k_++] = lead;
    buf_[k_++] = '"';
    std::memcpy(buf_ + k_, s.data(), s.size());
    k_ += s.size();
    buf_[k_++] = '"';
  }
  // Quoted, with its escapes; its first `clean` bytes need none. Each word
  // is stored as it is scanned, and only its clean bytes are kept.
  void escaped(std::string_view s, std::size_t clean = 0) {
    static constexpr char hex[] = "0123456789abcdef";
    const char* p = s.data();
    const char* end = p + s.size();
    put('"');
    append(p, clean);
    p += clean;
    while (p != end) {
      if (kWords && end - p >= 8) {
        if (k_ + 8 > sizeof buf_) flush();
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        std::memcpy(buf_ + k_, &w, 8);
        const std::uint64_t hit = escape_hits(w);
        const std::size_t run = hit ? std::countr_zero(hit) >> 3 : 8;
        k_ += run;
        p += run;
        if (run == 8) continue;
      } else if (kEscape.esc[static_cast<unsigned char>(*p)] == 0) {
        put(*p++);
        continue;
      }
      const auto c = static_cast<unsigned char>(*p++);
      const char e = kEscape.esc[c];
      if (k_ + 6 > sizeof buf_) flush();
      if (e == 'u') {
        const char u[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
        std::memcpy(buf_ + k_, u, 6);
        k_ += 6;
      } else {
        buf_[k_++] = '\\';
        buf_[k_++] = e;
      }
    }
    put('"');
  }
  void flush() {
    out_.append(buf_, k_);
    k_ = 0;
  }

 private:
  static constexpr std::size_t kLong = 256;
  std::string& out_;
  std::size_t k_ = 0;
  char buf_[2048];
};

// A quoted text with the punctuation on either side of it (0: none).
void put_quoted(std::string& out, char lead, std::string_view s, char trail) {
  // Short texts: one branch-free check; longer: where the first escape sits.
  constexpr std::size_t kShort = 16;
  std::size_t clean;
  if (s.size() <= kShort)
    clean = is_clean(s.data(), s.size()) ? s.size() : 0;
  else
    clean = static_cast<std::size_t>(clean_run_end(s.data(), s.data() + s.size()) - s.data());
  if (lead) out.push_back(lead);
  if (clean == s.size()) {
    out.push_back('"');
    out.append(s);
    out.push_back('"');
  } else {
    Chunk c(out);
    c.escaped(s, clean);
    c.flush();
  }
  if (trail) out.push_back(trail);
}

}  // namespace

void write_string(std::string& out, std::string_view s) { put_quoted(out, 0, s, 0); }

char* write_f64(char* p, double v, FloatForm form) noexcept {
  if (!std::isfinite(v)) return text::write_lit(p, "null");
  return text::write_debug_float(p, v, form == FloatForm::SignedExp);
}

void write_f64(std::string& out, double v, FloatForm form) {
  char buf[kF64Max];
  out.append(buf, static_cast<std::size_t>(write_f64(buf, v, form) - buf));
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
  if (const char c = comma()) out_.push_back(c);
}

char Writer::comma() noexcept {
  const bool put = need_comma_ && !after_key_;
  after_key_ = false;
  need_comma_ = true;
  return put ? ',' : 0;
}

Writer& Writer::open(char c) {
  const char lead = comma();
  const char two[2] = {lead, c};
  out_.append(lead ? two : two + 1, lead ? 2 : 1);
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
  put_quoted(out_, need_comma_ ? ',' : 0, k, ':');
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
  put_quoted(out_, comma(), s, 0);
  return *this;
}

Writer& Writer::strings(std::span<const std::string_view> items) {
  before_value();
  if (items.empty()) {
    out_.append("[]", 2);
    return *this;
  }
  Chunk c(out_);
  for (std::size_t i = 0; i < items.size(); ++i) c.quoted(i ? ',' : '[', items[i]);
  c.put(']');
  c.flush();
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
