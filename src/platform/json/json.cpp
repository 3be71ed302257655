// JSON reader, value model, data error texts and typed reading.
#include "platform/json/json.hpp"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include "platform/alloc/alloc.hpp"
#include "platform/sync/parallel.hpp"
#include "platform/text/decimal.hpp"
#include "platform/text/numtext.hpp"

namespace korv::json {

using text::decimal_by_product;
using text::DigitScan;
using text::kPow10;
using text::kPow10U;
using text::kPow5Max;
using text::kPow5Min;
using text::leading_digits;
using text::read_exponent;
using text::scan_digits;

// ---------------------------------------------------------------- Value

void Value::copy_from(const Value& o) {
  kind_ = o.kind_;
  switch (kind_) {
    case Kind::String: new (&s_) std::string(o.s_); break;
    case Kind::Array: new (&a_) Array(o.a_); break;
    case Kind::Object: new (&o_) Object(o.o_); break;
    default: u_ = o.u_; break;
  }
}

double Value::number() const noexcept {
  switch (kind_) {
    case Kind::U64: return static_cast<double>(u_);
    case Kind::I64: return static_cast<double>(i_);
    case Kind::F64: return f_;
    default: return 0.0;
  }
}

const Value* Value::find(std::string_view key) const noexcept {
  if (kind_ != Kind::Object) return nullptr;
  for (const Member& m : o_)
    if (m.key == key) return &m.value;
  return nullptr;
}

Value* Value::find(std::string_view key) noexcept {
  return const_cast<Value*>(static_cast<const Value*>(this)->find(key));
}

Value& Value::set(std::string_view key, Value v) {
  if (Value* old = find(key)) {
    *old = std::move(v);
    return *old;
  }
  o_.push_back(Member{std::string(key), std::move(v)});
  return o_.back().value;
}

Value& Value::push(Value v) {
  a_.push_back(std::move(v));
  return a_.back();
}

bool operator==(const Value& a, const Value& b) noexcept {
  if (a.kind_ != b.kind_) return false;
  switch (a.kind_) {
    case Kind::Null: return true;
    case Kind::Bool:
    case Kind::U64:
    case Kind::I64: return a.u_ == b.u_;
    case Kind::F64:
      if (std::isnan(a.f_)) return std::isnan(b.f_);
      return a.f_ == b.f_ && std::signbit(a.f_) == std::signbit(b.f_);
    case Kind::String: return a.s_ == b.s_;
    case Kind::Array: return a.a_ == b.a_;
    case Kind::Object: return a.o_ == b.o_;
  }
  return false;
}

// ---------------------------------------------------------------- errors

void Error::locate(Position pos) {
  if (positioned_) return;
  positioned_ = true;
  pos_ = pos;
  text_.clear();
  text_.reserve(message_.size() + 32);
  text_ += message_;
  text_ += " at line ";
  text::append_uint(text_, pos.line);
  text_ += " column ";
  text::append_uint(text_, pos.column);
}

namespace {

// The first kQuotedChars characters of s (cut between whole UTF-8
// sequences), and whether anything was left out.
std::string_view excerpt(std::string_view s, bool& cut) {
  const std::size_t n = quoted_head_size(s, s.size());
  cut = n < s.size();
  return s.substr(0, n);
}

std::size_t char_count(std::string_view s) noexcept {
  std::size_t chars = 0;
  for (char c : s) chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return chars;
}

void append_cut_note(std::string& out, std::size_t chars, std::size_t bytes) {
  out += " (cut to its first ";
  text::append_uint(out, chars);
  out += " characters of ";
  text::append_uint(out, bytes);
  out += " bytes)";
}

// The length of the UTF-8 sequence at s[i] when it is a whole and valid one
// (no overlong form, no surrogate, nothing past U+10FFFF), else 0.
std::size_t utf8_sequence(std::string_view s, std::size_t i, char32_t& cp) noexcept {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned c = b(i);
  std::size_t n;
  if (c >= 0xC2 && c <= 0xDF) n = 2, cp = c & 0x1F;
  else if (c >= 0xE0 && c <= 0xEF) n = 3, cp = c & 0x0F;
  else if (c >= 0xF0 && c <= 0xF4) n = 4, cp = c & 0x07;
  else return 0;
  if (s.size() - i < n) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  if ((n == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
    return 0;
  return n;
}

void append_hex_escape(std::string& out, char kind, std::uint32_t v) {
  static constexpr char hex[] = "0123456789abcdef";
  out.push_back('\\');
  out.push_back(kind);
  out.push_back('{');
  int shift = 28;
  while (shift > 0 && (v >> shift) == 0) shift -= 4;
  for (; shift >= 0; shift -= 4) out.push_back(hex[(v >> shift) & 15]);
  out.push_back('}');
}

// Every character a terminal could take for a line end or a control: the
// C0 and C1 controls, DEL, the line and paragraph separators, and a byte
// that is no part of valid UTF-8 (a lone 0x9b reads as a control sequence
// on a terminal of 8-bit codes).
void append_escaped(std::string& out, std::string_view s, char quote = '"') {
  for (std::size_t i = 0; i < s.size();) {
    const char ch = s[i];
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      ++i;
      if (ch == quote) {
        out.push_back('\\');
        out.push_back(ch);
        continue;
      }
      switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
          if (c < 0x20 || c == 0x7f) append_hex_escape(out, 'u', c);
          else out.push_back(ch);
      }
      continue;
    }
    char32_t cp = 0;
    const std::size_t n = utf8_sequence(s, i, cp);
    if (n == 0) {
      append_hex_escape(out, 'x', c);
      ++i;
      continue;
    }
    if (cp <= 0x9f || cp == 0x2028 || cp == 0x2029) append_hex_escape(out, 'u', std::uint32_t(cp));
    else out.append(s.substr(i, n));
    i += n;
  }
}

}  // namespace

std::size_t quoted_head_size(std::string_view s, std::size_t room) noexcept {
  std::size_t chars = 0, i = 0;
  for (; i < s.size(); ++i)
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 && chars++ == kQuotedChars) break;
  if (i > room) {
    // Back to the start of the sequence that does not fit whole.
    i = room;
    while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
  }
  return i;
}

void append_quoted_excerpt(std::string& out, std::string_view s, char quote, std::size_t whole) {
  bool cut = false;
  const std::string_view head = excerpt(s, cut);
  if (whole == std::string_view::npos || whole < s.size()) whole = s.size();
  cut = cut || head.size() < whole;
  out.push_back(quote);
  append_escaped(out, head, quote);
  if (cut) out += "\u2026";
  out.push_back(quote);
  if (cut) append_cut_note(out, char_count(head), whole);
}

namespace {

void append_found_string(std::string& out, std::string_view s) {
  out += "string ";
  append_quoted_excerpt(out, s);
}

Error data_error(std::string_view head, std::string_view found_text, std::string_view expected) {
  std::string m;
  m.reserve(head.size() + found_text.size() + expected.size() + 12);
  m += head;
  m += found_text;
  m += ", expected ";
  m += expected;
  return Error(std::move(m));
}

Error unknown_name(std::string_view head, std::string_view name, std::span<const std::string_view> expected,
                   std::string_view none) {
  std::string m(head);
  append_quoted_excerpt(m, name, '`');
  if (expected.empty()) {
    m += ", ";
    m += none;
    return Error(std::move(m));
  }
  m += ", expected ";
  if (expected.size() > 2) m += "one of ";
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (i > 0) m += expected.size() == 2 ? " or " : ", ";
    m += '`';
    m += expected[i];
    m += '`';
  }
  return Error(std::move(m));
}

}  // namespace

void append_found(std::string& out, const Value& v) {
  switch (v.kind()) {
    case Kind::Null: out += "null"; break;
    case Kind::Bool: out += v.as_bool() ? "boolean `true`" : "boolean `false`"; break;
    case Kind::U64:
      out += "integer `";
      text::append_uint(out, v.as_u64());
      out += '`';
      break;
    case Kind::I64:
      out += "integer `";
      text::append_int(out, v.as_i64());
      out += '`';
      break;
    case Kind::F64:
      out += "floating point `";
      text::append_debug_float(out, v.as_f64());
      out += '`';
      break;
    case Kind::String: append_found_string(out, v.str()); break;
    case Kind::Array: out += "sequence"; break;
    case Kind::Object: out += "map"; break;
  }
}

std::string found(const Value& v) {
  std::string s;
  append_found(s, v);
  return s;
}

std::string found_string(std::string_view s) {
  std::string out;
  append_found_string(out, s);
  return out;
}

std::string quoted_excerpt(std::string_view s, char quote) {
  std::string out;
  append_quoted_excerpt(out, s, quote);
  return out;
}

Error invalid_type(const Value& v, std::string_view expected) {
  return data_error("invalid type: ", found(v), expected);
}
Error invalid_type_text(std::string_view found_text, std::string_view expected) {
  return data_error("invalid type: ", found_text, expected);
}
Error invalid_value(const Value& v, std::string_view expected) {
  return data_error("invalid value: ", found(v), expected);
}
Error invalid_value_text(std::string_view found_text, std::string_view expected) {
  return data_error("invalid value: ", found_text, expected);
}

Error invalid_length(std::size_t n, std::string_view expected) {
  std::string m = "invalid length ";
  text::append_uint(m, n);
  m += ", expected ";
  m += expected;
  return Error(std::move(m));
}

Error missing_field(std::string_view name) {
  std::string m = "missing field `";
  m += name;
  m += '`';
  return Error(std::move(m));
}

Error duplicate_field(std::string_view name) {
  std::string m = "duplicate field ";
  append_quoted_excerpt(m, name, '`');
  return Error(std::move(m));
}

Error unknown_field(std::string_view name, std::span<const std::string_view> expected) {
  return unknown_name("unknown field ", name, expected, "there are no fields");
}

Error unknown_variant(std::string_view tag, std::span<const std::string_view> expected) {
  return unknown_name("unknown variant ", tag, expected, "there are no variants");
}

std::size_t variant_index(std::string_view tag, std::span<const std::string_view> names) {
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == tag) return i;
  throw unknown_variant(tag, names);
}

std::string tuple_expected(std::size_t n) {
  std::string s = "a tuple of size ";
  text::append_uint(s, n);
  return s;
}

// ---------------------------------------------------------------- kinds

namespace detail {

template <class T>
T read_int(const Value& v, std::string_view expected) {
  if (v.kind() == Kind::U64) {
    if (v.as_u64() > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) throw invalid_value(v, expected);
    return static_cast<T>(v.as_u64());
  }
  if (v.kind() == Kind::I64) {
    if constexpr (std::is_unsigned_v<T>) {
      throw invalid_value(v, expected);
    } else {
      if (v.as_i64() < static_cast<std::int64_t>(std::numeric_limits<T>::min())) throw invalid_value(v, expected);
      return static_cast<T>(v.as_i64());
    }
  }
  throw invalid_type(v, expected);
}

template std::int32_t read_int<std::int32_t>(const Value&, std::string_view);
template std::uint32_t read_int<std::uint32_t>(const Value&, std::string_view);
template std::uint8_t read_int<std::uint8_t>(const Value&, std::string_view);
template std::int64_t read_int<std::int64_t>(const Value&, std::string_view);
template std::uint64_t read_int<std::uint64_t>(const Value&, std::string_view);

double read_f64(const Value& v, std::string_view expected) {
  if (!v.is_number()) throw invalid_type(v, expected);
  return v.number();
}

}  // namespace detail

bool Bool::read(const Value& v) {
  if (!v.is_bool()) throw invalid_type(v, expected);
  return v.as_bool();
}

std::string Text::read(const Value& v) {
  if (!v.is_string()) throw invalid_type(v, expected);
  return v.str();
}

// ---------------------------------------------------------------- reader

namespace {

// Bytes that continue a string run as they are: not '"', '\\', control
// characters or non-ASCII (which is checked as UTF-8).
struct ByteTables {
  bool plain[256];
  constexpr ByteTables() : plain() {
    for (int c = 0; c < 256; ++c) plain[c] = c >= 0x20 && c < 0x80 && c != '"' && c != '\\';
  }
};
constexpr ByteTables kBytes;

inline bool is_digit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

inline int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void append_utf8(std::string& out, std::uint32_t cp) {
  char b[4];
  std::size_t n;
  if (cp < 0x80) {
    b[0] = static_cast<char>(cp);
    n = 1;
  } else if (cp < 0x800) {
    b[0] = static_cast<char>(0xC0 | (cp >> 6));
    b[1] = static_cast<char>(0x80 | (cp & 0x3F));
    n = 2;
  } else if (cp < 0x10000) {
    b[0] = static_cast<char>(0xE0 | (cp >> 12));
    b[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    b[2] = static_cast<char>(0x80 | (cp & 0x3F));
    n = 3;
  } else {
    b[0] = static_cast<char>(0xF0 | (cp >> 18));
    b[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    b[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    b[3] = static_cast<char>(0x80 | (cp & 0x3F));
    n = 4;
  }
  out.append(b, n);
}

// First byte at or after p that is not plain (or end): 16 bytes a step.
inline const char* skip_plain(const char* p, const char* end) noexcept {
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i bslash = _mm_set1_epi8('\\');
  const __m128i space = _mm_set1_epi8(0x20);
  while (end - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // Signed compare: control bytes and every byte >= 0x80 are below 0x20.
    const __m128i stop = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, bslash)),
                                      _mm_cmplt_epi8(v, space));
    const int mask = _mm_movemask_epi8(stop);
    if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
    p += 16;
  }
#endif
  while (p != end && kBytes.plain[static_cast<unsigned char>(*p)]) ++p;
  return p;
}

// Length of the well-formed UTF-8 sequence at p (lead byte >= 0x80), or 0.
std::size_t utf8_length(const char* p, const char* end) {
  const auto c0 = static_cast<unsigned char>(p[0]);
  std::size_t n;
  std::uint32_t lo = 0x80, hi = 0xBF;  // range of the second byte
  if (c0 >= 0xC2 && c0 <= 0xDF) {
    n = 2;
  } else if (c0 >= 0xE0 && c0 <= 0xEF) {
    n = 3;
    if (c0 == 0xE0) lo = 0xA0;
    if (c0 == 0xED) hi = 0x9F;  // no surrogates
  } else if (c0 >= 0xF0 && c0 <= 0xF4) {
    n = 4;
    if (c0 == 0xF0) lo = 0x90;
    if (c0 == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (static_cast<std::size_t>(end - p) < n) return 0;
  const auto c1 = static_cast<unsigned char>(p[1]);
  if (c1 < lo || c1 > hi) return 0;
  for (std::size_t i = 2; i < n; ++i)
    if ((static_cast<unsigned char>(p[i]) & 0xC0) != 0x80) return 0;
  return n;
}

// Elements and members of the containers being read, on one stack per thread
// in fixed blocks: pushing never moves earlier slots, and each finished
// container moves its run once into an exactly sized vector. Nested reads
// (a reader started while another is open) work above the outer run.
template <class T>
class SlotStack {
 public:
  static constexpr std::size_t kBlock = 4096;
  static constexpr std::size_t kKeptBlocks = 16;

  std::size_t size() const noexcept { return size_; }
  T& push() {
    if (size_ == blocks_.size() * kBlock) blocks_.push_back(std::make_unique<T[]>(kBlock));
    T& slot = blocks_[size_ / kBlock][size_ % kBlock];
    ++size_;
    return slot;
  }
  T& at(std::size_t i) noexcept { return blocks_[i / kBlock][i % kBlock]; }
  // The slots [i, i + n) in pieces that each lie in one block.
  template <class F>
  void each_run(std::size_t i, std::size_t n, F&& f) {
    while (n != 0) {
      const std::size_t len = std::min(n, kBlock - i % kBlock);
      T* b = &at(i);
      f(b, b + len);
      i += len;
      n -= len;
    }
  }
  void pop_to(std::size_t n) noexcept { size_ = n; }
  // Gives back the blocks of an unusually large document.
  void trim() noexcept {
    if (size_ == 0 && blocks_.size() > kKeptBlocks) blocks_.resize(kKeptBlocks);
  }

 private:
  std::vector<std::unique_ptr<T[]>> blocks_;
  std::size_t size_ = 0;
};

}  // namespace

namespace detail {

// Room for the whole container (n read so far in `used` bytes) if it ran to
// the end of the text at that density, with a margin; never more than one
// element per two remaining bytes.
std::size_t estimate_total(std::size_t n, std::size_t used, std::size_t rest) noexcept {
  const double per_byte = static_cast<double>(n) / static_cast<double>(std::max<std::size_t>(used, 1));
  const double more = static_cast<double>(rest) * per_byte * 1.125 + 16.0;
  const std::size_t limit = rest / 2 + 1;
  return n + (more >= static_cast<double>(limit) ? limit : static_cast<std::size_t>(more));
}

}  // namespace detail

namespace {

using alloc::advise_huge;
using detail::estimate_total;

thread_local SlotStack<Value> t_values;
thread_local SlotStack<Member> t_members;

// A container longer than this stops using the slot stack: its result is
// reserved from the density of these first elements and filled in place, so
// a long list is written once instead of twice.
constexpr std::size_t kDirectAfter = 4096;

// Gives back the room a too generous estimate left unused.
template <class V>
inline void drop_spare(V& v) {
  if (v.capacity() - v.size() > v.size() / 2 + 64) v.shrink_to_fit();
}

// With the x87 64-bit significand, 10^0..10^27 are exact (5^27 < 2^64) and so
// is every 19-digit mantissa.
#if defined(__x86_64__) && defined(__LDBL_MANT_DIG__) && __LDBL_MANT_DIG__ == 64
#define KORV_JSON_EXTENDED_FAST 1
constexpr long double kPow10Ext[] = {1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,
                                     1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L,
                                     1e20L, 1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L};
#else
#define KORV_JSON_EXTENDED_FAST 0
#endif

}  // namespace

Position Cursor::position_at(std::size_t offset) const noexcept {
  Position pos;
  const char* stop = begin_ + std::min(offset, static_cast<std::size_t>(end_ - begin_));
  const char* line_start = begin_;
  for (const char* q = begin_; q != stop; ++q) {
    if (*q == '\n') {
      ++pos.line;
      line_start = q + 1;
    }
  }
  pos.column = static_cast<std::uint32_t>(stop - line_start);
  return pos;
}

void Cursor::fail_at(const char* where, std::string message) const {
  throw Error(std::move(message), position_at(static_cast<std::size_t>(where - begin_)));
}

void Cursor::fail(std::string message) const { fail_at(p_, std::move(message)); }

void Cursor::fail_here(std::string message) const { fail_at(p_ == end_ ? p_ : p_ + 1, std::move(message)); }

Error& Cursor::locate(Error& e) const {
  e.locate(position());
  return e;
}

void Cursor::enter() {
  if (++depth_ > max_depth_) fail("recursion limit exceeded");
}

bool Cursor::begin_object() {
  skip_ws();
  if (p_ == end_) fail("EOF while parsing a value");
  if (*p_ != '{') return false;
  ++p_;
  enter();
  return true;
}

bool Cursor::begin_array() {
  skip_ws();
  if (p_ == end_) fail("EOF while parsing a value");
  if (*p_ != '[') return false;
  ++p_;
  enter();
  return true;
}

bool Cursor::next_member(bool& first) {
  skip_ws();
  if (p_ == end_) fail("EOF while parsing an object");
  if (*p_ == '}') return false;
  if (!first) {
    if (*p_ != ',') fail_here("expected `,` or `}`");
    ++p_;
    skip_ws();
    if (p_ == end_) fail("EOF while parsing a value");
    if (*p_ == '}') fail_here("trailing comma");
  }
  first = false;
  return true;
}

bool Cursor::next_element(bool& first) {
  skip_ws();
  if (p_ == end_) fail("EOF while parsing a list");
  if (*p_ == ']') return false;
  if (!first) {
    if (*p_ != ',') fail_here("expected `,` or `]`");
    ++p_;
    skip_ws();
    if (p_ == end_) fail("EOF while parsing a value");
    if (*p_ == ']') fail_here("trailing comma");
  }
  first = false;
  return true;
}

void Cursor::end_tuple() {
  skip_ws();
  if (p_ == end_) fail("EOF while parsing a list");
  if (*p_ == ']') {
    end_array();
    return;
  }
  if (*p_ == ',') {
    ++p_;
    skip_ws();
    if (p_ != end_ && *p_ == ']') fail_here("trailing comma");
  }
  fail_here("trailing characters");
}

std::string_view Cursor::read_key_name(std::string& scratch) {
  if (p_ == end_) fail("EOF while parsing an object");
  if (*p_ != '"') fail_here("key must be a string");
  ++p_;
  return parse_string_view(scratch);
}

void Cursor::expect_colon() {
  skip_ws();
  if (p_ == end_) fail("EOF while parsing an object");
  if (*p_ != ':') fail_here("expected `:`");
  ++p_;
}

std::string_view Cursor::read_key(std::string& scratch) {
  std::string_view k = read_key_name(scratch);
  expect_colon();
  return k;
}

// Scans one run of bytes that need no decoding; stops at '"', '\\', a
// control character or the end. Non-ASCII is checked as UTF-8.
#define KORV_JSON_SCAN_RUN()                                                        \
  for (;;) {                                                                        \
    p_ = skip_plain(p_, end_);                                                      \
    if (p_ == end_ || static_cast<unsigned char>(*p_) < 0x80) break;                \
    const std::size_t n = utf8_length(p_, end_);                                    \
    if (n == 0) fail_here("invalid unicode code point");                            \
    p_ += n;                                                                        \
  }

std::string_view Cursor::parse_string_view(std::string& scratch) {
  const char* start = p_;
  KORV_JSON_SCAN_RUN()
  if (p_ != end_ && *p_ == '"') {
    std::string_view s(start, static_cast<std::size_t>(p_ - start));
    ++p_;
    return s;
  }
  scratch.assign(start, static_cast<std::size_t>(p_ - start));
  parse_string(scratch);
  return scratch;
}

void Cursor::parse_string(std::string& out) {
  for (;;) {
    const char* start = p_;
    KORV_JSON_SCAN_RUN()
    out.append(start, static_cast<std::size_t>(p_ - start));
    if (p_ == end_) fail("EOF while parsing a string");
    const char c = *p_;
    if (c == '"') {
      ++p_;
      return;
    }
    if (c != '\\') fail_here("control character (\\u0000-\\u001F) found while parsing a string");
    ++p_;
    if (p_ == end_) fail("EOF while parsing a string");
    const char e = *p_;
    switch (e) {
      case '"': out.push_back('"'); ++p_; continue;
      case '\\': out.push_back('\\'); ++p_; continue;
      case '/': out.push_back('/'); ++p_; continue;
      case 'b': out.push_back('\b'); ++p_; continue;
      case 'f': out.push_back('\f'); ++p_; continue;
      case 'n': out.push_back('\n'); ++p_; continue;
      case 'r': out.push_back('\r'); ++p_; continue;
      case 't': out.push_back('\t'); ++p_; continue;
      case 'u': break;
      default: fail_here("invalid escape");
    }
    ++p_;
    auto hex4 = [this]() -> std::uint32_t {
      std::uint32_t v = 0;
      for (int i = 0; i < 4; ++i) {
        if (p_ == end_) fail("EOF while parsing a string");
        const int h = hex_value(*p_);
        if (h < 0) fail_here("invalid escape");
        v = (v << 4) | static_cast<std::uint32_t>(h);
        ++p_;
      }
      return v;
    };
    std::uint32_t cp = hex4();
    if (cp >= 0xDC00 && cp <= 0xDFFF) fail("invalid unicode code point");
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      if (p_ == end_) fail("EOF while parsing a string");
      if (*p_ != '\\') fail_here("unexpected end of hex escape");
      ++p_;
      if (p_ == end_) fail("EOF while parsing a string");
      if (*p_ != 'u') fail_here("unexpected end of hex escape");
      ++p_;
      const std::uint32_t lo = hex4();
      if (lo < 0xDC00 || lo > 0xDFFF) fail("lone leading surrogate in hex escape");
      cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
    }
    append_utf8(out, cp);
  }
}

void Cursor::parse_literal(const char* rest, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if (p_ == end_) fail("EOF while parsing a value");
    if (*p_ != rest[i]) fail_here("expected ident");
    ++p_;
  }
}

void Cursor::set_whole(Value& v, std::uint64_t m, bool neg) noexcept {
  if (!neg) return set_u64(v, m);
  if (m == 0) return set_f64(v, -0.0);
  if (m <= (std::uint64_t{1} << 63)) return set_i64(v, static_cast<std::int64_t>(0 - m));
  set_f64(v, -static_cast<double>(m));
}

namespace {

// A number of a common form at p (after a sign, which the caller has seen):
// a whole number m, or a double d. The end of what it read, or nullptr for
// any other form (errors too), which the reader of every form reads again.
struct QuickNumber {
  bool whole;
  std::uint64_t m;
  double d;
};

[[gnu::always_inline]] inline const char* quick_number(const char* p, const char* end, QuickNumber& r) noexcept {
  DigitScan scan;
  if (!scan_digits(p, end, scan) || (scan.int_digits != 1 && *p == '0') || (scan.point && scan.frac_digits == 0))
    return nullptr;
  const char* q = scan.end;
  const bool mark = q != end && (*q == 'e' || *q == 'E');
  if (!scan.point && !mark) {
    r.whole = true;
    r.m = scan.m;
    return q;
  }
  int scale = -scan.frac_digits;
  int e = 0;
  if (mark) q = read_exponent(q + 1, end, e);
  if (!q) return nullptr;
  scale += e;
  r.whole = false;
  if (scan.m == 0) {
    r.d = 0.0;
    return q;
  }
  if (scale >= kPow5Min && scale <= kPow5Max && decimal_by_product(scan.m, scale, r.d)) return q;
  return nullptr;
}

}  // namespace

void Cursor::parse_number(Value& dst) {
  // The common forms, scanned whole; anything else, errors too, is read
  // again byte by byte.
  const bool neg = *p_ == '-';
  QuickNumber r;
  if (const char* q = quick_number(p_ + neg, end_, r)) {
    p_ = q;
    if (r.whole) return set_whole(dst, r.m, neg);
    return set_f64(dst, neg ? -r.d : r.d);
  }
  parse_number_any(dst);
}

// The double parse_number's value stands for: a whole number's u64 or i64
// converts to the double of its magnitude, signed.
double Cursor::parse_double() {
  const bool neg = *p_ == '-';
  QuickNumber r;
  if (const char* q = quick_number(p_ + neg, end_, r)) {
    p_ = q;
    const double d = r.whole ? static_cast<double>(r.m) : r.d;
    return neg ? -d : d;
  }
  return parse_double_any();
}

double Cursor::parse_double_any() {
  Value v;
  parse_number_any(v);
  return v.number();
}

void Cursor::parse_number_any(Value& dst) {
  // A local cursor: p_ is written back once, or just before a failure.
  const char* const start = p_;
  const char* const end = end_;
  const char* p = p_;
  const bool neg = *p == '-';
  if (neg) {
    ++p;
    if (p == end) {
      p_ = p;
      fail("EOF while parsing a value");
    }
  }
  // One pass: the grammar is checked while up to 19 significant digits are
  // gathered into m; scale is the power of ten that m is to be scaled by.
  std::uint64_t m = 0;
  int sig = 0;
  int scale = 0;
  bool exact = true;
  bool whole = true;
  const char* const digits = p;
  std::uint64_t eight;
  if (*p == '0') {
    ++p;
    if (p != end && is_digit(*p)) {
      p_ = p;
      fail_here("invalid number");
    }
  } else if (is_digit(*p)) {
    while (end - p >= 8) {
      const int k = leading_digits(p, eight);
      if (p - digits + k > 19) break;
      m = m * kPow10U[k] + eight;
      p += k;
      if (k < 8) break;
    }
    while (p != end && is_digit(*p)) {
      if (p - digits < 19) m = m * 10 + static_cast<std::uint64_t>(*p - '0');
      ++p;
    }
    const std::ptrdiff_t n = p - digits;
    sig = n < 19 ? static_cast<int>(n) : 19;
    exact = n <= 19;
  } else {
    p_ = p;
    fail_here("invalid number");
  }
  const std::size_t int_digits = static_cast<std::size_t>(p - digits);
  if (p != end && *p == '.') {
    whole = false;
    ++p;
    if (p == end) {
      p_ = p;
      fail("EOF while parsing a value");
    }
    if (!is_digit(*p)) {
      p_ = p;
      fail_here("invalid number");
    }
    while (m == 0 && p != end && *p == '0') {
      --scale;
      ++p;
    }
    // After the leading zeros the next digit is not 0, so every digit counts.
    while (end - p >= 8) {
      const int k = leading_digits(p, eight);
      if (sig + k > 19) break;
      m = m * kPow10U[k] + eight;
      sig += k;
      scale -= k;
      p += k;
      if (k < 8) break;
    }
    while (p != end && is_digit(*p)) {
      if (m == 0 && *p == '0') {
        --scale;
      } else if (sig < 19) {
        m = m * 10 + static_cast<std::uint64_t>(*p - '0');
        ++sig;
        --scale;
      } else {
        exact = false;
      }
      ++p;
    }
  }
  if (p != end && (*p == 'e' || *p == 'E')) {
    whole = false;
    ++p;
    bool eneg = false;
    if (p != end && (*p == '+' || *p == '-')) eneg = *p++ == '-';
    if (p == end) {
      p_ = p;
      fail("EOF while parsing a value");
    }
    if (!is_digit(*p)) {
      p_ = p;
      fail_here("invalid number");
    }
    int e = 0;
    do {
      if (e < 100000) e = e * 10 + (*p - '0');
      ++p;
    } while (p != end && is_digit(*p));
    scale += eneg ? -e : e;
  }
  p_ = p;
  if (whole) {
    if (exact) return set_whole(dst, m, neg);
    if (int_digits == 20 && !neg) {  // may still fit 64 bits
      std::uint64_t u = 0;
      bool fits = true;
      for (const char* q = digits; q != digits + 20; ++q)
        if (__builtin_mul_overflow(u, 10, &u) || __builtin_add_overflow(u, static_cast<std::uint64_t>(*q - '0'), &u)) {
          fits = false;
          break;
        }
      if (fits) return set_u64(dst, u);
    }
  } else if (exact && m != 0 && scale >= kPow5Min && scale <= kPow5Max) {
    double d;
    if (decimal_by_product(m, scale, d)) return set_f64(dst, neg ? -d : d);
  } else if (exact && scale >= -22 && scale <= 22 && m <= (std::uint64_t{1} << 53)) {
    // m and 10^|scale| are exact doubles: one operation rounds correctly.
    double d = static_cast<double>(m);
    d = scale >= 0 ? d * kPow10[scale] : d / kPow10[-scale];
    return set_f64(dst, neg ? -d : d);
  }
#if KORV_JSON_EXTENDED_FAST
  else if (exact && scale >= -27 && scale <= 27) {
    // m and 10^|scale| are exact in the 64-bit significand; one operation
    // rounds there, and rounding that again to a double is the correct
    // rounding unless it landed on a halfway point between two doubles.
    long double x = static_cast<long double>(m);
    x = scale >= 0 ? x * kPow10Ext[scale] : x / kPow10Ext[-scale];
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    if ((bits & 0x7FF) != 0x400) {
      const double d = static_cast<double>(x);
      return set_f64(dst, neg ? -d : d);
    }
  }
#endif
  double d;
  const auto r = std::from_chars(start, p, d);
  if (r.ec == std::errc()) return set_f64(dst, d);
  // Out of range: an overflow fails, an underflow reads as its nearest value.
  std::string tmp(start, p);
  d = std::strtod(tmp.c_str(), nullptr);
  if (std::isinf(d)) fail("number out of range");
  set_f64(dst, d);
}

void Cursor::parse_array(Value& dst) {
  ++p_;
  enter();
  const char* open = p_;
  SlotStack<Value>& st = t_values;
  const std::size_t base = st.size();
  bool first = true;
  while (next_element(first)) {
    if (st.size() - base == kDirectAfter) return parse_long_array(dst, base, open);
    Value& slot = st.push();
    slot.destroy();
    parse_into(slot);
  }
  end_array();
  const std::size_t n = st.size() - base;
  new (&dst.a_) Array();
  dst.kind_ = Kind::Array;
  dst.a_.reserve(n);
  // Moved-from slots hold nothing; the next push resets them.
  st.each_run(base, n, [&](Value* b, Value* e) {
    dst.a_.insert(dst.a_.end(), std::make_move_iterator(b), std::make_move_iterator(e));
  });
  st.pop_to(base);
}

// The cursor is on the element after the first kDirectAfter ones.
void Cursor::parse_long_array(Value& dst, std::size_t base, const char* open) {
  SlotStack<Value>& st = t_values;
  const std::size_t n = st.size() - base;
  new (&dst.a_) Array();
  dst.kind_ = Kind::Array;
  const std::size_t cap = estimate_total(n, static_cast<std::size_t>(p_ - open), static_cast<std::size_t>(end_ - p_));
  dst.a_.reserve(cap);
  advise_huge(dst.a_.data(), cap * sizeof(Value));
  for (std::size_t i = base; i < base + n; ++i) {
    Value& slot = st.at(i);
    dst.a_.emplace_back(std::move(slot));
    slot.destroy();
  }
  st.pop_to(base);
  bool first = false;
  do {
    parse_into(dst.a_.emplace_back());
  } while (next_element(first));
  end_array();
  drop_spare(dst.a_);
}

void Cursor::parse_long_object(Value& dst, std::size_t base, const char* open) {
  SlotStack<Member>& st = t_members;
  const std::size_t n = st.size() - base;
  new (&dst.o_) Object();
  dst.kind_ = Kind::Object;
  const std::size_t cap = estimate_total(n, static_cast<std::size_t>(p_ - open), static_cast<std::size_t>(end_ - p_));
  dst.o_.reserve(cap);
  advise_huge(dst.o_.data(), cap * sizeof(Member));
  for (std::size_t i = base; i < base + n; ++i) {
    Member& slot = st.at(i);
    dst.o_.emplace_back(std::move(slot.key), std::move(slot.value));
    slot.value.destroy();
  }
  st.pop_to(base);
  bool first = false;
  do {
    Member& m = dst.o_.emplace_back();
    m.key.assign(read_key(key_));
    parse_into(m.value);
  } while (next_member(first));
  end_object();
  drop_spare(dst.o_);
}

void Cursor::parse_object(Value& dst) {
  ++p_;
  enter();
  const char* open = p_;
  SlotStack<Member>& st = t_members;
  const std::size_t base = st.size();
  bool first = true;
  while (next_member(first)) {
    if (st.size() - base == kDirectAfter) return parse_long_object(dst, base, open);
    Member& slot = st.push();
    slot.value.destroy();
    slot.key.assign(read_key(key_));
    parse_into(slot.value);
  }
  end_object();
  const std::size_t n = st.size() - base;
  new (&dst.o_) Object();
  dst.kind_ = Kind::Object;
  dst.o_.reserve(n);
  for (std::size_t i = base; i < base + n; ++i) {
    Member& slot = st.at(i);
    dst.o_.emplace_back(std::move(slot.key), std::move(slot.value));
    slot.value.destroy();
  }
  st.pop_to(base);
}

// dst is null on entry.
void Cursor::parse_into(Value& dst) {
  skip_ws();
  if (p_ == end_) fail("EOF while parsing a value");
  switch (*p_) {
    case '"': {
      ++p_;
      const char* start = p_;
      KORV_JSON_SCAN_RUN()
      new (&dst.s_) std::string(start, static_cast<std::size_t>(p_ - start));
      dst.kind_ = Kind::String;
      if (p_ != end_ && *p_ == '"')
        ++p_;
      else
        parse_string(dst.s_);
      return;
    }
    case '[': parse_array(dst); return;
    case '{': parse_object(dst); return;
    case 't': ++p_; parse_literal("rue", 3); dst = Value(true); return;
    case 'f': ++p_; parse_literal("alse", 4); dst = Value(false); return;
    case 'n': ++p_; parse_literal("ull", 3); return;
    case '-':
    case '0': case '1': case '2': case '3': case '4':
    case '5': case '6': case '7': case '8': case '9': parse_number(dst); return;
    default: fail_here("expected value");
  }
}

Value Cursor::read_value() {
  skip_ws();
  // A scalar never touches the slot stacks: list readers call this once per
  // element, and each thread-local access in a shared object is a call.
  if (p_ != end_ && *p_ != '[' && *p_ != '{') {
    Value v;
    parse_into(v);
    return v;
  }
  Value v;
  if (p_ != end_ && *p_ == '[' && read_long_number_list(v)) return v;
  const std::size_t vbase = t_values.size();
  const std::size_t mbase = t_members.size();
  try {
    parse_into(v);
  } catch (...) {
    t_values.pop_to(vbase);
    t_members.pop_to(mbase);
    t_values.trim();
    t_members.trim();
    throw;
  }
  t_values.trim();
  t_members.trim();
  return v;
}

// Bytes from the cursor to the first ']'. A list of numbers ends there; a
// list of texts there or later (a text may hold a ']'), which only makes
// its room grow as it is read. Room estimated from it stays within the list
// the cursor is in, where the rest of the text may hold many more lists
// (the rows of a series, each of which reserved for the whole rest).
std::size_t Cursor::list_extent() const noexcept {
  const std::size_t rest = static_cast<std::size_t>(end_ - p_);
  const void* close = std::memchr(p_, ']', rest);
  return close ? static_cast<std::size_t>(static_cast<const char*>(close) - p_) : rest;
}

__attribute__((flatten)) bool Cursor::read_string_run(std::vector<std::string>& out, bool& first,
                                                      std::size_t open) {
  for (;;) {
    if (!next_element(first)) {
      end_array();
      return true;
    }
    if (*p_ != '"') return false;
    if (out.size() == kDirectAfter) {
      const std::size_t here = offset();
      const std::size_t cap = estimate_total(out.size(), here - open, list_extent());
      out.reserve(cap);
      advise_huge(out.data(), cap * sizeof(std::string));
    }
    ++p_;
    const char* start = p_;
    KORV_JSON_SCAN_RUN()
    std::string& s = out.emplace_back(start, static_cast<std::size_t>(p_ - start));
    if (p_ != end_ && *p_ == '"')
      ++p_;
    else
      parse_string(s);
  }
}

#undef KORV_JSON_SCAN_RUN

// Containers are walked with the tree reader's own steps (same messages,
// same positions) but nothing is kept; scalars are read into a local value.
void Cursor::skip_value() {
  skip_ws();
  if (p_ != end_ && (*p_ == '[' || *p_ == '{')) {
    const bool array = *p_ == '[';
    ++p_;
    enter();
    bool first = true;
    if (array) {
      while (next_element(first)) skip_value();
      end_array();
    } else {
      while (next_member(first)) {
        (void)read_key(key_);
        skip_value();
      }
      end_object();
    }
    return;
  }
  // Numbers and strings are read over with nothing built: a long unread
  // member costs its scan, not a value for each of its elements.
  if (p_ != end_ && (*p_ == '-' || is_digit(*p_))) {
    (void)parse_double();
    return;
  }
  if (p_ != end_ && *p_ == '"') {
    ++p_;
    (void)parse_string_view(key_);
    return;
  }
  Value v;
  parse_into(v);
}

// Flattened: the separator, the number and the append form one loop.
template <class Doubles>
__attribute__((flatten)) bool Cursor::read_number_run(Doubles& out, bool& first, std::size_t open) {
  for (;;) {
    if (!next_element(first)) {
      end_array();
      return true;
    }
    if (*p_ != '-' && !is_digit(*p_)) return false;
    if (out.size() == kDirectAfter) {
      const std::size_t here = offset();
      const std::size_t extent = list_extent();
      const std::size_t cap = estimate_total(out.size(), here - open, extent);
      out.reserve(cap);
      advise_huge(out.data(), cap * sizeof(double));
      if (read_number_tail(out, extent)) {
        end_array();
        return true;
      }
    }
    out.push_back(parse_double());
  }
}

namespace {

// Where the pieces of a list of comma-separated values start, cut about
// every `piece` bytes: piece i is list[s[i], s[i + 1] - 1), so the comma
// between two pieces belongs to neither. The last entry closes the last piece.
std::vector<std::size_t> comma_piece_starts(std::string_view list, std::size_t piece) {
  std::vector<std::size_t> starts{0};
  for (std::size_t at = piece; at < list.size(); at = starts.back() + piece) {
    const std::size_t comma = list.find(',', at);
    if (comma == std::string_view::npos) break;
    starts.push_back(comma + 1);
  }
  starts.push_back(list.size() + 1);
  return starts;
}

// One piece of a list of numbers, cut at commas: numbers separated by
// commas, whitespace around them. False for anything else.
bool read_number_piece(std::string_view text, std::vector<double>& out) {
  try {
    Cursor c(text);
    for (;;) {
      c.skip_ws();
      double d;
      if (!c.read_number(d)) return false;
      out.push_back(d);
      c.skip_ws();
      if (c.at_end()) return true;
      if (c.peek() != ',') return false;
      c.advance();
    }
  } catch (const Error&) {
    return false;
  }
}

}  // namespace

// The cursor on an element of a list, past its first elements. In a list of
// plain numbers the first ']' closes it and every comma separates two of
// them, so the text up to that ']' is cut at commas into pieces read on
// several threads. False, with the cursor and out as they were, for any
// other list or a syntax error: the caller then goes on one element at a
// time, which gives the same values or the same error. True with the cursor
// on the list's ']'.
template <class Doubles>
bool Cursor::read_number_tail(Doubles& out, std::size_t close) {
  constexpr std::size_t kParallelFrom = std::size_t(4) << 20;
  const std::string_view rest(p_, static_cast<std::size_t>(end_ - p_));
  if (close >= rest.size() || close < kParallelFrom) return false;
  const std::string_view list = rest.substr(0, close);
  const std::vector<std::size_t> starts = comma_piece_starts(list, std::size_t(1) << 20);
  const std::size_t pieces = starts.size() - 1;
  std::vector<std::vector<double>> got(pieces);
  std::atomic<bool> failed{false};
  par::parallel_for(std::size_t(0), pieces, [&](std::size_t i) {
    if (failed.load(std::memory_order_relaxed)) return;
    const std::string_view text = list.substr(starts[i], starts[i + 1] - 1 - starts[i]);
    try {
      got[i].reserve(text.size() / 4 + 1);
      if (!read_number_piece(text, got[i])) failed.store(true, std::memory_order_relaxed);
    } catch (...) {  // no room for the piece: the caller reads it its own way
      failed.store(true, std::memory_order_relaxed);
    }
  });
  if (failed.load()) return false;
  std::size_t total = out.size();
  for (const std::vector<double>& g : got) total += g.size();
  std::vector<std::size_t> offs(pieces + 1, out.size());
  for (std::size_t i = 0; i < pieces; ++i) offs[i + 1] = offs[i] + got[i].size();
  out.resize(total);
  par::parallel_for(std::size_t(0), pieces, [&](std::size_t i) {
    std::memcpy(out.data() + offs[i], got[i].data(), got[i].size() * sizeof(double));
  });
  p_ += close;
  return true;
}

namespace {

inline bool is_ws(char c) noexcept { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

// Commas and '[' in a piece: a row holds one value per comma in it plus one,
// and one comma follows every row but the list's last.
void count_marks(std::string_view s, std::size_t& commas, std::size_t& opens) noexcept {
  const char* p = s.data();
  const char* const end = p + s.size();
  std::size_t c = 0, o = 0;
#if defined(__SSE2__)
  // Byte counters (a match subtracts -1), summed before any can wrap.
  const __m128i comma = _mm_set1_epi8(',');
  const __m128i open = _mm_set1_epi8('[');
  const __m128i zero = _mm_setzero_si128();
  while (end - p >= 16) {
    __m128i cc = zero, oc = zero;
    for (int k = 0; k < 255 && end - p >= 16; ++k, p += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      cc = _mm_sub_epi8(cc, _mm_cmpeq_epi8(v, comma));
      oc = _mm_sub_epi8(oc, _mm_cmpeq_epi8(v, open));
    }
    const __m128i cs = _mm_sad_epu8(cc, zero), os = _mm_sad_epu8(oc, zero);
    c += static_cast<std::size_t>(_mm_cvtsi128_si64(cs)) + static_cast<std::size_t>(_mm_extract_epi16(cs, 4));
    o += static_cast<std::size_t>(_mm_cvtsi128_si64(os)) + static_cast<std::size_t>(_mm_extract_epi16(os, 4));
  }
#endif
  for (; p != end; ++p) {
    c += *p == ',';
    o += *p == '[';
  }
  commas = c;
  opens = o;
}

// count_marks for a piece of a list of number lists, stopping at the first
// "]]" (the list's end) when the piece holds one: its offset, else npos. The
// piece either ends the text or is followed by a row's '[', so no pair
// straddles two pieces.
std::size_t count_row_marks(std::string_view s, std::size_t& commas, std::size_t& opens) noexcept {
  const char* const begin = s.data();
  const char* p = begin;
  const char* const end = p + s.size();
  std::size_t c = 0, o = 0;
#if defined(__SSE2__)
  const __m128i comma = _mm_set1_epi8(',');
  const __m128i open = _mm_set1_epi8('[');
  const __m128i close = _mm_set1_epi8(']');
  const __m128i zero = _mm_setzero_si128();
  bool paired = false;
  // One byte more is read than counted, for a pair at a block's last byte.
  while (!paired && end - p >= 17) {
    __m128i cc = zero, oc = zero;
    for (int k = 0; k < 255 && end - p >= 17; ++k) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
      if (_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(v, close), _mm_cmpeq_epi8(w, close)))) {
        paired = true;  // the block is counted byte by byte below
        break;
      }
      cc = _mm_sub_epi8(cc, _mm_cmpeq_epi8(v, comma));
      oc = _mm_sub_epi8(oc, _mm_cmpeq_epi8(v, open));
      p += 16;
    }
    const __m128i cs = _mm_sad_epu8(cc, zero), os = _mm_sad_epu8(oc, zero);
    c += static_cast<std::size_t>(_mm_cvtsi128_si64(cs)) + static_cast<std::size_t>(_mm_extract_epi16(cs, 4));
    o += static_cast<std::size_t>(_mm_cvtsi128_si64(os)) + static_cast<std::size_t>(_mm_extract_epi16(os, 4));
  }
#endif
  std::size_t at = std::string_view::npos;
  for (; p != end; ++p) {
    if (*p == ']' && p + 1 != end && p[1] == ']') {
      at = static_cast<std::size_t>(p - begin);
      break;
    }
    c += *p == ',';
    o += *p == '[';
  }
  commas = c;
  opens = o;
  return at;
}

}  // namespace

// The cursor is on the piece's first row. Rows "[n, ...]" separated by
// commas, a comma after the last one unless `last`; every value and length
// lands in the room given, which the piece must fill exactly.
// Flattened, so that the number reader runs inline.
__attribute__((flatten)) bool Cursor::read_rows_into(double* out, double* out_end, std::uint64_t* lens,
                                                     std::uint64_t* lens_end, bool last) {
  const char* p = p_;
  const char* const end = end_;
  double* o = out;
  std::uint64_t* l = lens;
  for (;;) {
    while (p != end && is_ws(*p)) ++p;
    if (p == end || *p != '[') return false;
    ++p;
    double* const row = o;
    while (p != end && is_ws(*p)) ++p;
    if (p != end && *p == ']') {
      ++p;
    } else {
      for (;;) {
        while (p != end && is_ws(*p)) ++p;
        if (o == out_end || p == end || (*p != '-' && !is_digit(*p))) return false;
        p_ = p;
        *o++ = parse_double();
        p = p_;
        while (p != end && is_ws(*p)) ++p;
        if (p == end) return false;
        if (*p == ',') {
          ++p;
          continue;
        }
        if (*p != ']') return false;
        ++p;
        break;
      }
    }
    if (l == lens_end) return false;
    *l++ = static_cast<std::uint64_t>(o - row);
    while (p != end && is_ws(*p)) ++p;
    const bool filled = o == out_end && l == lens_end;
    if (p == end) return last && filled;
    if (*p != ',') return false;
    ++p;
    while (p != end && is_ws(*p)) ++p;
    if (p == end) return !last && filled;
  }
}

bool Cursor::read_numbers_into(Value* out, Value* out_end) {
  Value* o = out;
  for (;;) {
    skip_ws();
    if (o == out_end || p_ == end_ || (*p_ != '-' && !is_digit(*p_))) return false;
    parse_number(*o++);
    skip_ws();
    if (p_ == end_) return o == out_end;
    if (*p_ != ',') return false;
    ++p_;
  }
}

bool Cursor::read_long_number_list(Value& dst) {
  constexpr std::size_t kParallelFrom = std::size_t(512) << 10;
  if (static_cast<std::size_t>(end_ - p_) < kParallelFrom || depth_ >= max_depth_) return false;
  // A list of numbers ends at its first ']'; in any other text the pieces
  // below fail and the one-pass reader reads it.
  const std::string_view rest(p_ + 1, static_cast<std::size_t>(end_ - p_ - 1));
  const std::size_t close = rest.find(']');
  if (close == std::string_view::npos || close < kParallelFrom) return false;
  const std::string_view list = rest.substr(0, close);
  const std::size_t piece = std::clamp<std::size_t>(list.size() / 64, std::size_t(128) << 10, std::size_t(1) << 20);
  const std::vector<std::size_t> starts = comma_piece_starts(list, piece);
  const std::size_t pieces = starts.size() - 1;
  std::vector<std::size_t> offs(pieces + 1, 0);
  std::atomic<bool> nested{false};
  par::parallel_for(std::size_t(0), pieces, [&](std::size_t i) {
    std::size_t commas = 0, opens = 0;
    count_marks(list.substr(starts[i], starts[i + 1] - 1 - starts[i]), commas, opens);
    offs[i + 1] = commas + 1;
    if (opens) nested.store(true, std::memory_order_relaxed);
  });
  if (nested.load()) return false;
  for (std::size_t i = 0; i < pieces; ++i) offs[i + 1] += offs[i];
  Array a(offs[pieces]);
  std::atomic<bool> failed{false};
  par::parallel_for(std::size_t(0), pieces, [&](std::size_t i) {
    try {
      Cursor c(list.substr(starts[i], starts[i + 1] - 1 - starts[i]));
      if (!c.read_numbers_into(a.data() + offs[i], a.data() + offs[i + 1])) failed.store(true, std::memory_order_relaxed);
    } catch (const Error&) {
      failed.store(true, std::memory_order_relaxed);
    }
  });
  if (failed.load()) return false;
  dst = Value(std::move(a));
  p_ += close + 2;  // past the ']'
  return true;
}

bool Cursor::plan_number_rows(RowsPlan& plan) {
  skip_ws();
  const std::string_view rest(p_, static_cast<std::size_t>(end_ - p_));
  // Below this the rows are read in one pass by the caller.
  constexpr std::size_t kParallelFrom = std::size_t(512) << 10;
  if (rest.size() < kParallelFrom || rest[0] != '[') return false;
  // In a list of number lists "]]" closes the list and occurs nowhere else;
  // in any other text the pieces read later fail and the caller reads it.
  // One pass over pieces each starting at a row's '[' (enough of them to
  // share out on a busy pool) finds that end and counts the values and rows
  // of each piece, so that every piece reads straight into its place.
  const std::size_t piece = std::clamp<std::size_t>(rest.size() / 256, std::size_t(64) << 10, std::size_t(1) << 20);
  std::vector<std::size_t> starts{0};
  for (std::size_t at = piece; at < rest.size(); at = starts.back() + piece) {
    const std::size_t next = rest.find('[', at);
    if (next == std::string_view::npos) break;
    starts.push_back(next);
  }
  starts.push_back(rest.size());
  struct Piece {
    std::size_t values = 0, rows = 0, close = std::string_view::npos;
  };
  std::vector<Piece> got(starts.size() - 1);
  std::atomic<std::size_t> first_close{std::string_view::npos};
  par::parallel_for(std::size_t(0), got.size(), [&](std::size_t i) {
    // Pieces after the end already found are not needed.
    if (starts[i] > first_close.load(std::memory_order_relaxed)) return;
    std::size_t commas = 0, opens = 0;
    const std::size_t at = count_row_marks(rest.substr(starts[i], starts[i + 1] - starts[i]), commas, opens);
    got[i].values = commas;
    got[i].rows = opens;
    if (at == std::string_view::npos) return;
    got[i].close = starts[i] + at;
    std::size_t cur = first_close.load(std::memory_order_relaxed);
    while (got[i].close < cur && !first_close.compare_exchange_weak(cur, got[i].close, std::memory_order_relaxed)) {
    }
  });
  const std::size_t close = first_close.load();
  if (close == std::string_view::npos || close + 2 < kParallelFrom) return false;
  std::size_t pieces = 0;
  while (got[pieces].close == std::string_view::npos) ++pieces;
  ++pieces;  // the piece holding the end is the last
  got.resize(pieces);
  starts.resize(pieces);
  plan.rows = rest.substr(0, close + 1);
  starts.push_back(plan.rows.size());
  got.back().values += 1;  // the last row has no comma after it
  plan.starts = std::move(starts);
  plan.offs.assign(pieces + 1, 0);
  plan.row_offs.assign(pieces + 1, 0);
  for (std::size_t i = 0; i < pieces; ++i) {
    plan.offs[i + 1] = plan.offs[i] + got[i].values;
    plan.row_offs[i + 1] = plan.row_offs[i] + got[i].rows;
  }
  plan.out = nullptr;
  plan.lens = nullptr;
  return true;
}

void Cursor::pass_rows(const RowsPlan& plan) {
  p_ = plan.rows.data() + plan.rows.size();  // on the list's ']'
  end_array();
}

bool Cursor::read_planned(std::span<RowsPlan* const> plans) {
  // Every piece of every list is one task of a single loop: short lists
  // beside a long one cost no pass of their own.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> tasks;
  for (std::size_t k = 0; k < plans.size(); ++k)
    for (std::size_t i = 0; i + 1 < plans[k]->starts.size(); ++i)
      tasks.emplace_back(static_cast<std::uint32_t>(k), static_cast<std::uint32_t>(i));
  std::atomic<bool> failed{false};
  par::parallel_for(std::size_t(0), tasks.size(), [&](std::size_t t) {
    if (failed.load(std::memory_order_relaxed)) return;
    const RowsPlan& pl = *plans[tasks[t].first];
    const std::size_t i = tasks[t].second;
    bool ok = false;
    try {
      Cursor c(pl.rows.substr(pl.starts[i], pl.starts[i + 1] - pl.starts[i]));
      ok = c.read_rows_into(pl.out + pl.offs[i], pl.out + pl.offs[i + 1], pl.lens + pl.row_offs[i],
                            pl.lens + pl.row_offs[i + 1], i + 2 == pl.starts.size());
    } catch (const Error&) {
    }
    // Empty rows (which the count takes for values) or another shape.
    if (!ok) failed.store(true, std::memory_order_relaxed);
  });
  return !failed.load();
}

template <class Doubles>
bool Cursor::read_number_rows(Doubles& out, std::vector<std::uint64_t>& lens) {
  RowsPlan plan;
  if (!plan_number_rows(plan)) return false;
  const std::size_t at = out.size(), lens_at = lens.size();
  out.resize(at + plan.values());
  lens.resize(lens_at + plan.count());
  plan.out = out.data() + at;
  plan.lens = lens.data() + lens_at;
  RowsPlan* const one[] = {&plan};
  if (!read_planned(one)) {
    out.resize(at);
    lens.resize(lens_at);
    return false;
  }
  pass_rows(plan);
  return true;
}

template bool Cursor::read_number_run(std::vector<double>&, bool&, std::size_t);
template bool Cursor::read_number_run(alloc::UnsetDoubles&, bool&, std::size_t);
template bool Cursor::read_number_rows(std::vector<double>&, std::vector<std::uint64_t>&);
template bool Cursor::read_number_rows(alloc::UnsetDoubles&, std::vector<std::uint64_t>&);

bool Cursor::read_number(double& out) {
  skip_ws();
  if (p_ == end_ || (*p_ != '-' && !is_digit(*p_))) return false;
  out = parse_double();
  return true;
}

void Cursor::read_string(std::string& out) {
  skip_ws();
  if (p_ == end_) fail("EOF while parsing a value");
  if (*p_ != '"') invalid_here(Text::expected);
  ++p_;
  out.clear();
  parse_string(out);
}

void Cursor::invalid_here(std::string_view expected) {
  skip_ws();
  if (p_ == end_) fail("EOF while parsing a value");
  switch (*p_) {
    case '[': fail_here(invalid_type_text("sequence", expected).message());
    case '{': fail_here(invalid_type_text("map", expected).message());
    case '"': case 't': case 'f': case 'n': case '-':
    case '0': case '1': case '2': case '3': case '4':
    case '5': case '6': case '7': case '8': case '9': {
      Value v = read_value();
      fail(invalid_type(v, expected).message());
    }
    default: fail_here("expected value");
  }
}

void Cursor::finish() {
  skip_ws();
  if (p_ != end_) fail_here("trailing characters");
}

Value parse(std::string_view text) {
  Cursor c(text);
  Value v = c.read_value();
  c.finish();
  return v;
}

bool try_parse(std::string_view text, Value& out, std::string* error) {
  try {
    out = parse(text);
    return true;
  } catch (const Error& e) {
    if (error) *error = e.text();
    return false;
  }
}

}  // namespace korv::json
