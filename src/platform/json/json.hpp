#pragma once
// JSON reader, writers and record mapping.
//
// Reading: `parse` builds a generic `Value` tree; `Cursor` is the lower-level
// reader that record readers drive themselves (member by member, with the
// nesting budget and the syntax errors of the tree reader). Every failure is
// one `Error` exception: a description, and for syntax errors the position
// (" at line L column C", L from 1, C bytes from the line start).
//
// Typed reading: the kinds (`F64`, `I32`, `Text`, `List<K>`, `Opt<K>`, ...)
// turn a `Value` into a C++ value or throw the "invalid type: <found>,
// expected <kind>" / "invalid value: ..." error without position; the caller
// (or `Cursor::read_as`) attaches the position where its reading stands.
//
// Records: a `RecordSpec<T>` lists a record's fields once (name, member,
// kind); `read_record` reads the object form and the fixed-length array form
// from a `Value` or straight from a `Cursor`.
//
// Writing: `write` (a tree, compact, optionally with object keys sorted in
// byte order) and `Writer` (ordered, field by field) append to a caller's
// reserved std::string.
#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/alloc/no_fill.hpp"

namespace korv::json {

// ---------------------------------------------------------------- values

enum class Kind : std::uint8_t { Null, Bool, U64, I64, F64, String, Array, Object };

class Value;
struct Member;
using Array = std::vector<Value>;
using Object = std::vector<Member>;  // document order, repeated keys kept

// A whole number is held as U64 when not negative, as I64 when negative and
// fitting, else as F64; "-0", fractions and exponents are F64.
class Value {
 public:
  Value() noexcept : kind_(Kind::Null), u_(0) {}
  Value(std::nullptr_t) noexcept : Value() {}
  Value(bool b) noexcept : kind_(Kind::Bool), u_(b ? 1 : 0) {}
  template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
  Value(T v) noexcept {
    if constexpr (std::is_signed_v<T>) {
      if (v < 0) {
        kind_ = Kind::I64;
        i_ = static_cast<std::int64_t>(v);
        return;
      }
    }
    kind_ = Kind::U64;
    u_ = static_cast<std::uint64_t>(v);
  }
  Value(double v) noexcept : kind_(Kind::F64), f_(v) {}
  Value(std::string s) noexcept : kind_(Kind::String) { new (&s_) std::string(std::move(s)); }
  Value(std::string_view s) : kind_(Kind::String) { new (&s_) std::string(s); }
  Value(const char* s) : Value(std::string_view(s)) {}
  Value(Array a) noexcept : kind_(Kind::Array) { new (&a_) Array(std::move(a)); }
  Value(Object o) noexcept;

  static Value array() { return Value(Array{}); }
  static Value object();

  Value(const Value& o);
  Value(Value&& o) noexcept;
  Value& operator=(const Value& o);
  Value& operator=(Value&& o) noexcept;
  ~Value();

  Kind kind() const noexcept { return kind_; }
  bool is_null() const noexcept { return kind_ == Kind::Null; }
  bool is_bool() const noexcept { return kind_ == Kind::Bool; }
  bool is_number() const noexcept { return kind_ == Kind::U64 || kind_ == Kind::I64 || kind_ == Kind::F64; }
  bool is_integer() const noexcept { return kind_ == Kind::U64 || kind_ == Kind::I64; }
  bool is_string() const noexcept { return kind_ == Kind::String; }
  bool is_array() const noexcept { return kind_ == Kind::Array; }
  bool is_object() const noexcept { return kind_ == Kind::Object; }

  // Raw access; the caller has checked the kind.
  bool as_bool() const noexcept { return u_ != 0; }
  std::uint64_t as_u64() const noexcept { return u_; }
  std::int64_t as_i64() const noexcept { return i_; }
  double as_f64() const noexcept { return f_; }
  // Any number as a double (U64 / I64 converted to the nearest double).
  double number() const noexcept;
  const std::string& str() const noexcept { return s_; }
  std::string& str() noexcept { return s_; }
  const Array& items() const noexcept { return a_; }
  Array& items() noexcept { return a_; }
  const Object& members() const noexcept { return o_; }
  Object& members() noexcept { return o_; }

  // Objects: first member with this key, or nullptr (also for non-objects).
  const Value* find(std::string_view key) const noexcept;
  Value* find(std::string_view key) noexcept;
  // Objects: replaces the first member with this key, else appends (map
  // insertion for answers built as trees).
  Value& set(std::string_view key, Value v);
  // Arrays: appends.
  Value& push(Value v);

  friend bool operator==(const Value& a, const Value& b) noexcept;
  friend class Cursor;  // builds values in place

 private:
  void destroy() noexcept;
  void copy_from(const Value& o);
  void move_from(Value&& o) noexcept;

  Kind kind_;
  union {
    std::uint64_t u_;
    std::int64_t i_;
    double f_;
    std::string s_;
    Array a_;
    Object o_;
  };
};

struct Member {
  std::string key;
  Value value;
  friend bool operator==(const Member&, const Member&) = default;
};

// ---------------------------------------------------------------- errors

struct Position {
  std::uint32_t line = 1;
  std::uint32_t column = 0;
};

class Error : public std::exception {
 public:
  explicit Error(std::string message) : message_(std::move(message)), text_(message_) {}
  Error(std::string message, Position pos) : message_(std::move(message)) { locate(pos); }

  const std::string& message() const noexcept { return message_; }
  bool has_position() const noexcept { return positioned_; }
  Position position() const noexcept { return pos_; }
  // Attaches a position once; later calls keep the first.
  void locate(Position pos);
  // "<message>" or "<message> at line L column C".
  const std::string& text() const noexcept { return text_; }
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  std::string message_;
  std::string text_;
  Position pos_{};
  bool positioned_ = false;
};

// The <found> of a data error: "null", "boolean `true`", "integer `5`",
// "floating point `1.5`" (shortest round trip, whole values keep ".0",
// "1e100" beyond the plain range), "string \"text\"" (quote, backslash and
// control characters escaped, cut as quoted_excerpt cuts), "sequence", "map".
std::string found(const Value& v);
void append_found(std::string& out, const Value& v);
// The string form alone, for readers that describe a string they did not keep.
std::string found_string(std::string_view s);
// A caller's text as a message quotes it, the string form's quote: escaped
// as above, and past 200 characters cut to them, with an ellipsis before the
// closing quote and a note of the full size after it.
// A name in a diagnostic line is quoted the same way, in its line's quote
// character: no control character of it (C0, C1, DEL, U+2028, U+2029, a byte
// of no valid UTF-8) reaches stderr. `whole` is the size of the text that s
// was cut from, when a caller kept only its head: the note then names it.
std::string quoted_excerpt(std::string_view s, char quote = '"');
void append_quoted_excerpt(std::string& out, std::string_view s, char quote = '"',
                           std::size_t whole = std::string_view::npos);
// Characters a quoted text keeps before it is cut: a label of megabytes
// makes no line of megabytes.
inline constexpr std::size_t kQuotedChars = 200;
// The bytes of s that its quoted form shows (its first kQuotedChars
// characters), at most `room`, cut between whole UTF-8 sequences: what a
// caller keeps of a text it quotes later.
std::size_t quoted_head_size(std::string_view s, std::size_t room) noexcept;

// Data error texts (no position).
Error invalid_type(const Value& v, std::string_view expected);
Error invalid_type_text(std::string_view found_text, std::string_view expected);
Error invalid_value(const Value& v, std::string_view expected);
Error invalid_value_text(std::string_view found_text, std::string_view expected);
Error invalid_length(std::size_t n, std::string_view expected);
Error missing_field(std::string_view name);
Error duplicate_field(std::string_view name);
// "unknown field `x`, expected `a`" / "... expected `a` or `b`" /
// "... expected one of `a`, `b`, `c`" / "..., there are no fields".
Error unknown_field(std::string_view name, std::span<const std::string_view> expected);
// Same forms with "unknown variant" and "there are no variants".
Error unknown_variant(std::string_view tag, std::span<const std::string_view> expected);
// Index of tag in names (byte-exact), else throws unknown_variant.
std::size_t variant_index(std::string_view tag, std::span<const std::string_view> names);

// ---------------------------------------------------------------- reading

inline constexpr int kMaxDepth = 127;  // the outer container is level 1

// Reads one document: whitespace (space, tab, LF, CR) around one value,
// nothing after it. Throws Error with position.
Value parse(std::string_view text);
// Non-throwing form: false and the error text ("... at line L column C").
bool try_parse(std::string_view text, Value& out, std::string* error = nullptr);

namespace detail {
// Room for a whole list (n elements read so far in `used` bytes) if it ran to
// the end of the text at that density, with a margin; never more than one
// element per two remaining bytes.
std::size_t estimate_total(std::size_t n, std::size_t used, std::size_t rest) noexcept;
}  // namespace detail

class Cursor {
 public:
  explicit Cursor(std::string_view text) noexcept
      : p_(text.data()), begin_(text.data()), end_(text.data() + text.size()) {}

  std::string_view text() const noexcept { return {begin_, static_cast<std::size_t>(end_ - begin_)}; }
  std::size_t offset() const noexcept { return static_cast<std::size_t>(p_ - begin_); }
  bool at_end() const noexcept { return p_ == end_; }
  // Next byte, or -1 at the end; nothing is skipped.
  int peek() const noexcept { return p_ == end_ ? -1 : static_cast<unsigned char>(*p_); }
  void advance() noexcept { ++p_; }
  void skip_ws() noexcept {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\t' || *p_ == '\r')) ++p_;
  }
  // Skips whitespace, then consumes c when it is next.
  bool eat(char c) noexcept {
    skip_ws();
    if (p_ != end_ && *p_ == c) {
      ++p_;
      return true;
    }
    return false;
  }

  // Position of the last consumed byte (C = bytes of the line consumed so far).
  Position position() const noexcept { return position_at(offset()); }
  Position position_at(std::size_t offset) const noexcept;
  // Error at the current position.
  [[noreturn]] void fail(std::string message) const;
  // Error at the byte under the cursor (as if it had been consumed).
  [[noreturn]] void fail_here(std::string message) const;
  // Gives e the current position unless it has one; returns it for rethrow.
  Error& locate(Error& e) const;

  // Nesting budget: enter() fails with "recursion limit exceeded" at level
  // kMaxDepth + 1 (or the budget a record reader set).
  void enter();
  void set_depth_budget(int levels) noexcept { max_depth_ = levels; }
  void leave() noexcept { --depth_; }
  int depth() const noexcept { return depth_; }

  // Objects. begin_object: skips whitespace; EOF -> "EOF while parsing a
  // value"; '{' is consumed with a level taken and true returned; any other
  // byte leaves the cursor there and returns false.
  bool begin_object();
  // Before each member: skips whitespace; returns false at '}' (not
  // consumed). Handles the separating comma ("expected `,` or `}`"),
  // "trailing comma", "EOF while parsing an object" and, after a comma,
  // "EOF while parsing a value". On true the cursor is on the key.
  bool next_member(bool& first);
  // Reads the key string ("key must be a string") and its colon
  // ("expected `:`"; EOF: "EOF while parsing an object"). The view points
  // into the text when the key has no escapes, else into scratch.
  std::string_view read_key(std::string& scratch);
  // The two halves of read_key, for readers that check a key before its colon.
  std::string_view read_key_name(std::string& scratch);
  void expect_colon();
  // Consumes '}' and releases the level; the cursor must be on '}'.
  void end_object() noexcept {
    ++p_;
    --depth_;
  }

  // Arrays: the same steps with '[' ']' and "expected `,` or `]`",
  // "EOF while parsing a list".
  bool begin_array();
  bool next_element(bool& first);
  void end_array() noexcept {
    ++p_;
    --depth_;
  }
  // Closes a fixed-length array after its last wanted element: whitespace,
  // ']' ends it; ',' then ']' -> "trailing comma"; anything else ->
  // "trailing characters"; EOF -> "EOF while parsing a list".
  void end_tuple();

  // Values. Each skips whitespace first; EOF -> "EOF while parsing a value".
  Value read_value();
  void skip_value();  // reads over a value, syntax checked, nothing kept
  // A number straight to the double F64 reads from it, with no value built;
  // false, with only whitespace consumed, when the next value is no number.
  bool read_number(double& out);
  // Inside a list (begin_array done; `first` as for next_element): reads the
  // elements while they are numbers, each straight to its double, onto out.
  // True once the list has ended (its ']' consumed); false with the cursor on
  // an element that is no number (its separator consumed). A long list makes
  // its room once, from the density of its first elements since `open`, and
  // the rest of a long list of plain numbers is read in parallel.
  // Onto a std::vector<double> or an alloc::UnsetDoubles.
  template <class Doubles>
  bool read_number_run(Doubles& out, bool& first, std::size_t open);
  // Inside a list whose elements are lists of numbers (begin_array done, the
  // cursor before the first row's '['): reads every row onto out and its
  // length onto lens, then the closing ']' (level released). A long list is
  // read in parallel, by rows. False, with the cursor where it was and out
  // and lens as they were, for any other shape or any syntax error: the
  // caller then reads the list its own way, which gives the same values or
  // the same error.
  template <class Doubles>
  bool read_number_rows(Doubles& out, std::vector<std::uint64_t>& lens);
  // A long list of number lists found and counted but not yet read, so that
  // several lists are read in one pass on the pool: plan_number_rows (the
  // cursor as for read_number_rows) counts it, leaving the cursor where it
  // was; the caller makes room for values() doubles and count() lengths,
  // points out and lens at it, and may pass_rows to go on past the list
  // before read_planned reads every plan. False from plan_number_rows for a
  // short list or another shape; false from read_planned when a list turns
  // out not to be rows of numbers (empty rows among them), with the room
  // partly written.
  struct RowsPlan {
    std::string_view rows;                    // first row's '[' to the last row's ']'
    std::vector<std::size_t> starts;          // of each piece in rows, then rows.size()
    std::vector<std::size_t> offs, row_offs;  // values and rows before each piece, then in all
    double* out = nullptr;
    std::uint64_t* lens = nullptr;
    std::size_t values() const noexcept { return offs.back(); }
    std::size_t count() const noexcept { return row_offs.back(); }
  };
  bool plan_number_rows(RowsPlan& plan);
  void pass_rows(const RowsPlan& plan);
  static bool read_planned(std::span<RowsPlan* const> plans);
  // The same for a run of strings, each decoded straight into out.
  bool read_string_run(std::vector<std::string>& out, bool& first, std::size_t open);
  // A JSON string into out (cleared); a non-string fails as invalid_here.
  void read_string(std::string& out);
  // Reads a generic value and converts it with kind K; a data error gets
  // the position where the value ended.
  template <class K>
  typename K::type read_as() {
    Value v = read_value();
    try {
      return K::read(v);
    } catch (Error& e) {
      throw locate(e);
    }
  }
  // Fails with "invalid type: <found>, expected <expected>" describing the
  // value under the cursor: '[' "sequence", '{' "map" (not read), a scalar is
  // read first; a byte that starts no value gives "expected value".
  [[noreturn]] void invalid_here(std::string_view expected);

  // After the document: whitespace, then "trailing characters" if anything.
  void finish();

 private:
  void parse_string(std::string& out);  // cursor after the opening quote
  std::string_view parse_string_view(std::string& scratch);
  void parse_number(Value& dst);
  // Every form, with the grammar's errors; kept out of the loops above.
  [[gnu::noinline]] void parse_number_any(Value& dst);
  // parse_number's value as a double, with no Value on the way.
  double parse_double();
  [[gnu::noinline]] double parse_double_any();
  static void set_whole(Value& v, std::uint64_t m, bool neg) noexcept;
  // `close`: the offset of the first ']' from the cursor (list_extent()).
  template <class Doubles>
  bool read_number_tail(Doubles& out, std::size_t close);
  std::size_t list_extent() const noexcept;
  static void set_u64(Value& v, std::uint64_t x) noexcept { v.kind_ = Kind::U64, v.u_ = x; }
  static void set_i64(Value& v, std::int64_t x) noexcept { v.kind_ = Kind::I64, v.i_ = x; }
  static void set_f64(Value& v, double x) noexcept { v.kind_ = Kind::F64, v.f_ = x; }
  void parse_literal(const char* rest, std::size_t n);  // after first byte
  [[noreturn]] void fail_at(const char* where, std::string message) const;

  void parse_into(Value& dst);
  void parse_array(Value& dst);
  void parse_object(Value& dst);
  void parse_long_array(Value& dst, std::size_t base, const char* open);
  void parse_long_object(Value& dst, std::size_t base, const char* open);
  // The rows of one piece of a list of number lists (see read_number_rows)
  // onto exactly the room given; false for anything else.
  bool read_rows_into(double* out, double* out_end, std::uint64_t* lens, std::uint64_t* lens_end, bool last);
  // A long list of numbers (the cursor on its '['), read by pieces on the
  // pool; false, with nothing consumed, for any other text.
  bool read_long_number_list(Value& dst);
  // Numbers separated by commas to the end of the text, one per slot given.
  bool read_numbers_into(Value* out, Value* out_end);

  const char* p_;
  const char* begin_;
  const char* end_;
  int depth_ = 0;
  int max_depth_ = kMaxDepth;
  std::string key_;
};

// ---------------------------------------------------------------- kinds
//
// A kind K has `type`, `expected` (the <kind> text) and
// `static type read(const Value&)`, which throws a data error. `Opt<K>`
// reads null as absent; `required` tells the record reader whether an absent
// field is "missing field".

namespace detail {
template <class T>
T read_int(const Value& v, std::string_view expected);
double read_f64(const Value& v, std::string_view expected);
}  // namespace detail

#define KORV_JSON_INT_KIND(Name, T, Text)                                                   \
  struct Name {                                                                             \
    using type = T;                                                                         \
    static constexpr std::string_view expected = Text;                                      \
    static constexpr bool required = true;                                                  \
    static type read(const Value& v) { return detail::read_int<T>(v, expected); }           \
  };
KORV_JSON_INT_KIND(I32, std::int32_t, "i32")
KORV_JSON_INT_KIND(U32, std::uint32_t, "u32")
KORV_JSON_INT_KIND(U8, std::uint8_t, "u8")
KORV_JSON_INT_KIND(I64, std::int64_t, "i64")
KORV_JSON_INT_KIND(U64, std::uint64_t, "u64")
KORV_JSON_INT_KIND(Usize, std::uint64_t, "usize")
#undef KORV_JSON_INT_KIND

struct F64 {
  using type = double;
  static constexpr std::string_view expected = "f64";
  static constexpr bool required = true;
  static type read(const Value& v) { return detail::read_f64(v, expected); }
};
struct F32 {
  using type = float;
  static constexpr std::string_view expected = "f32";
  static constexpr bool required = true;
  static type read(const Value& v) { return static_cast<float>(detail::read_f64(v, expected)); }
};
struct Bool {
  using type = bool;
  static constexpr std::string_view expected = "a boolean";
  static constexpr bool required = true;
  static type read(const Value& v);
};
struct Text {
  using type = std::string;
  static constexpr std::string_view expected = "a string";
  static constexpr bool required = true;
  static type read(const Value& v);
};
struct Any {
  using type = Value;
  static constexpr std::string_view expected = "any valid JSON value";
  static constexpr bool required = true;
  static type read(const Value& v) { return v; }
};

template <class K>
struct List {
  using type = std::vector<typename K::type>;
  static constexpr std::string_view expected = "a sequence";
  static constexpr bool required = true;
  static type read(const Value& v) {
    if (!v.is_array()) throw invalid_type(v, expected);
    type out;
    out.reserve(v.items().size());
    for (const Value& e : v.items()) out.push_back(K::read(e));
    return out;
  }
};

template <class K>
struct Opt {
  using type = std::optional<typename K::type>;
  static constexpr std::string_view expected = K::expected;
  static constexpr bool required = false;
  static type read(const Value& v) {
    if (v.is_null()) return std::nullopt;
    return K::read(v);
  }
};

// An object of values of one kind into the map type M (keyed by text); a
// repeated key keeps its last value.
template <class K, class M>
struct Map {
  using type = M;
  static constexpr std::string_view expected = "a map";
  static constexpr bool required = true;
  static type read(const Value& v) {
    if (!v.is_object()) throw invalid_type(v, expected);
    type out;
    for (const Member& m : v.members()) out[m.key] = K::read(m.value);
    return out;
  }
};

// Exactly N elements: "invalid length n, expected a tuple of size N".
std::string tuple_expected(std::size_t n);
template <class K, std::size_t N>
struct Tuple {
  using type = std::array<typename K::type, N>;
  static constexpr bool required = true;
  static type read(const Value& v) {
    if (!v.is_array()) throw invalid_type(v, tuple_expected(N));
    if (v.items().size() != N) throw invalid_length(v.items().size(), tuple_expected(N));
    type out{};
    for (std::size_t i = 0; i < N; ++i) out[i] = K::read(v.items()[i]);
    return out;
  }
};

// ---------------------------------------------------------------- records

template <class T>
struct Field {
  std::string_view name;
  void (*read)(const Value&, T&);
  bool required;
};

namespace detail {
template <class M>
struct member_traits;
template <class C, class M>
struct member_traits<M C::*> {
  using owner = C;
  using type = M;
};
template <auto Member, class K>
void read_member(const Value& v, typename member_traits<decltype(Member)>::owner& o) {
  o.*Member = K::read(v);
}
}  // namespace detail

// field<&Annotation::x, Opt<F64>>("x")
template <auto Member, class K>
constexpr Field<typename detail::member_traits<decltype(Member)>::owner> field(std::string_view name) {
  static_assert(std::is_same_v<typename detail::member_traits<decltype(Member)>::type, typename K::type>,
                "member type and kind type differ");
  return {name, &detail::read_member<Member, K>, K::required};
}

enum class Unknown : std::uint8_t { Ignore, Refuse };

template <class T>
struct RecordSpec {
  std::string_view name;  // "Annotation": "struct Annotation"
  std::span<const Field<T>> fields;
  Unknown unknown = Unknown::Ignore;
};

// Untyped core shared by every record; `read` of each field is called with
// the record object.
struct RecordCore {
  std::string_view name;
  std::size_t count;
  std::string_view (*field_name)(const void* spec, std::size_t i);
  bool (*field_required)(const void* spec, std::size_t i);
  void (*field_read)(const void* spec, std::size_t i, const Value& v, void* out);
  Unknown unknown;
  const void* spec;
};
void read_record_value(const Value& v, void* out, const RecordCore& core);
void read_record_cursor(Cursor& c, void* out, const RecordCore& core);

namespace detail {
template <class T>
RecordCore core_of(const RecordSpec<T>& s) {
  return RecordCore{
      s.name,
      s.fields.size(),
      [](const void* p, std::size_t i) { return static_cast<const RecordSpec<T>*>(p)->fields[i].name; },
      [](const void* p, std::size_t i) { return static_cast<const RecordSpec<T>*>(p)->fields[i].required; },
      [](const void* p, std::size_t i, const Value& v, void* o) {
        static_cast<const RecordSpec<T>*>(p)->fields[i].read(v, *static_cast<T*>(o));
      },
      s.unknown,
      &s};
}
}  // namespace detail

// Object form: members in any order, "duplicate field `x`" before the value is
// read, unknown keys ignored or "unknown field", then "missing field `x`" for
// the first absent required field in declaration order. Array form: the
// fields in declaration order; too short: "invalid length n, expected struct
// <Name> with <m> elements"; too long: "invalid length n, expected <m>
// elements in sequence" (from a Value) or "trailing characters" (from a
// cursor). Anything else: "invalid type: <found>, expected struct <Name>".
// Fields are read into out as they come; on failure out is partly written.
template <class T>
void read_record(const Value& v, T& out, const RecordSpec<T>& spec) {
  read_record_value(v, &out, detail::core_of(spec));
}
template <class T>
void read_record(Cursor& c, T& out, const RecordSpec<T>& spec) {
  read_record_cursor(c, &out, detail::core_of(spec));
}

// Kind of a record type that declares `static const RecordSpec<T>& json_record()`.
template <class T>
struct Record {
  using type = T;
  static constexpr bool required = true;
  static type read(const Value& v) {
    T out{};
    read_record(v, out, T::json_record());
    return out;
  }
};

// Kind of a record read by a spec function of its own.
template <class T, const RecordSpec<T>& (*Spec)()>
struct RecordBy {
  using type = T;
  static constexpr bool required = true;
  static type read(const Value& v) {
    T out{};
    read_record(v, out, Spec());
    return out;
  }
};

// ---------------------------------------------------------------- writing

// Float text of the writers: shortest round trip, whole values keep ".0",
// -0.0 as "-0.0", plain while the decimal exponent lies in -5..15, beyond
// that mantissa and exponent: SignedExp "1e+16" / "2.5e-7" (the replies and
// stores), Short "1e16". Non-finite values are written as null.
enum class FloatForm : std::uint8_t { SignedExp, Short };

struct WriteOptions {
  bool sort_keys = false;  // objects sorted by key in byte order (stable)
  FloatForm floats = FloatForm::SignedExp;
};

// Quoted and escaped: '"' and '\' with a backslash, \b \t \n \f \r, other
// bytes below 0x20 as \u00XX (lower-case hex); all else unchanged.
void write_string(std::string& out, std::string_view s);
void write_f64(std::string& out, double v, FloatForm form = FloatForm::SignedExp);
// The raw form for loops over many numbers: writes within kF64Max bytes of p
// (the caller has made the room, see text::Room; bytes past the returned end
// may be written over), returns the end.
inline constexpr std::size_t kF64Max = 32;
// The longest text write_f64 gives, in either form: a sign, 17 digits, the
// point and "e-308" (or "null").
inline constexpr std::size_t kF64Text = 24;
char* write_f64(char* p, double v, FloatForm form = FloatForm::SignedExp) noexcept;
void write(const Value& v, std::string& out, const WriteOptions& opt = {});
std::string to_string(const Value& v, const WriteOptions& opt = {});

// Ordered compact writer; commas are placed by the writer.
class Writer {
 public:
  explicit Writer(std::string& out, FloatForm floats = FloatForm::SignedExp) : out_(out), floats_(floats) {}

  Writer& begin_object() { return open('{'); }
  Writer& end_object() { return close('}'); }
  Writer& begin_array() { return open('['); }
  Writer& end_array() { return close(']'); }
  Writer& key(std::string_view k);

  Writer& null();
  Writer& value(bool b);
  Writer& value(double d);
  Writer& value(std::string_view s);
  Writer& value(const char* s) { return value(std::string_view(s)); }
  Writer& value(const std::string& s) { return value(std::string_view(s)); }
  Writer& value(const Value& v);
  // An array of texts.
  Writer& strings(std::span<const std::string_view> items);
  template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
  Writer& value(T v) {
    before_value();
    if constexpr (std::is_signed_v<T>)
      write_i64(static_cast<std::int64_t>(v));
    else
      write_u64(static_cast<std::uint64_t>(v));
    return *this;
  }
  // Already written JSON text, placed as one value.
  Writer& raw(std::string_view json);

  std::string& out() noexcept { return out_; }

 private:
  Writer& open(char c);
  Writer& close(char c);
  void before_value();
  // Takes the value's place: the comma it needs before it, or 0.
  char comma() noexcept;
  void write_i64(std::int64_t v);
  void write_u64(std::uint64_t v);

  std::string& out_;
  FloatForm floats_;
  bool need_comma_ = false;
  bool after_key_ = false;
};

// ---------------------------------------------------------------- Value inline

inline Value::Value(Object o) noexcept : kind_(Kind::Object) { new (&o_) Object(std::move(o)); }
inline Value Value::object() { return Value(Object{}); }
inline Value::Value(const Value& o) { copy_from(o); }
inline Value::Value(Value&& o) noexcept { move_from(std::move(o)); }
inline Value& Value::operator=(const Value& o) {
  if (this != &o) {
    Value tmp(o);
    destroy();
    move_from(std::move(tmp));
  }
  return *this;
}
inline Value& Value::operator=(Value&& o) noexcept {
  if (this != &o) {
    destroy();
    move_from(std::move(o));
  }
  return *this;
}
inline Value::~Value() { destroy(); }
inline void Value::destroy() noexcept {
  if (kind_ < Kind::String) {
    kind_ = Kind::Null;
    return;
  }
  switch (kind_) {
    case Kind::String: s_.~basic_string(); break;
    case Kind::Array: a_.~vector(); break;
    case Kind::Object: o_.~vector(); break;
    default: break;
  }
  kind_ = Kind::Null;
}
inline void Value::move_from(Value&& o) noexcept {
  kind_ = o.kind_;
  switch (kind_) {
    case Kind::String: new (&s_) std::string(std::move(o.s_)); break;
    case Kind::Array: new (&a_) Array(std::move(o.a_)); break;
    case Kind::Object: new (&o_) Object(std::move(o.o_)); break;
    default: u_ = o.u_; break;
  }
}

}  // namespace korv::json
