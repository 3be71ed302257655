// The reader's quick paths (chunked digits, the one-operation decimals, the
// 16-byte string scan, long containers filled in place) against the plain
// answers they stand in for.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "platform/json/json.hpp"

using namespace korv::json;

namespace {

std::string parse_error(std::string_view text) {
  std::string err;
  Value v;
  if (try_parse(text, v, &err)) return "OK";
  return err;
}

std::uint64_t bits(double d) {
  std::uint64_t b;
  std::memcpy(&b, &d, sizeof b);
  return b;
}

// A decimal must read as the correctly rounded double, the same bits as
// std::from_chars; checked alone, at the end of the text and inside a list.
void expect_decimal(const std::string& text) {
  double want;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), want);
  ASSERT_EQ(r.ec, std::errc()) << text;
  ASSERT_EQ(r.ptr, text.data() + text.size()) << text;
  const Value alone = parse(text);
  ASSERT_EQ(alone.kind(), Kind::F64) << text;
  EXPECT_EQ(bits(alone.as_f64()), bits(want)) << text;
  const Value list = parse("[" + text + "," + text + "]");
  ASSERT_EQ(list.items().size(), 2u);
  EXPECT_EQ(bits(list.items()[0].as_f64()), bits(want)) << text;
  EXPECT_EQ(bits(list.items()[1].as_f64()), bits(want)) << text;
}

std::string digits(std::mt19937_64& rng, int n, bool lead_nonzero) {
  std::string s;
  for (int i = 0; i < n; ++i) {
    int d = static_cast<int>(rng() % 10);
    if (i == 0 && lead_nonzero && d == 0) d = 1 + static_cast<int>(rng() % 9);
    s += static_cast<char>('0' + d);
  }
  return s;
}

}  // namespace

TEST(JsonFastPath, RandomDecimalsMatchFromChars) {
  std::mt19937_64 rng(12345);
  for (int i = 0; i < 200000; ++i) {
    std::string t;
    if (rng() % 4 == 0) t += '-';
    const int int_digits = static_cast<int>(rng() % 21);
    if (int_digits == 0)
      t += '0';
    else
      t += digits(rng, int_digits, true);
    const int frac_digits = static_cast<int>(rng() % 24);
    const bool exp = rng() % 3 == 0;
    if (frac_digits == 0 && !exp) t += ".0";
    if (frac_digits > 0) t += "." + digits(rng, frac_digits, false);
    if (exp) {
      t += (rng() & 1) ? 'e' : 'E';
      const int sign = static_cast<int>(rng() % 3);
      if (sign == 1) t += '-';
      if (sign == 2) t += '+';
      t += std::to_string(rng() % 40);
    }
    expect_decimal(t);
    if (HasFatalFailure()) return;
  }
}

TEST(JsonFastPath, RandomDoublesRoundTrip) {
  std::mt19937_64 rng(777);
  for (int i = 0; i < 100000; ++i) {
    double d;
    do {
      const std::uint64_t b = rng();
      std::memcpy(&d, &b, sizeof d);
    } while (!std::isfinite(d));
    int e2 = 0;
    const double frac = std::fabs(std::frexp(d, &e2));
    // Half of them near 1: small powers of ten, the quick paths' range.
    const double scaled = (i % 2) ? std::ldexp(frac, static_cast<int>(rng() % 80) - 40) : d;
    for (int prec : {15, 16, 17, 19}) {
      char buf[64];
      const int n = std::snprintf(buf, sizeof buf, "%.*e", prec, scaled);
      expect_decimal(std::string(buf, static_cast<std::size_t>(n)));
      if (HasFatalFailure()) return;
    }
  }
}

TEST(JsonFastPath, NineteenDigitMantissasNearHalfway) {
  // 19 significant digits with small powers of ten go through the extended
  // one-operation path; values next to a halfway point between two doubles
  // must still read as from_chars reads them.
  std::mt19937_64 rng(99);
  for (int i = 0; i < 20000; ++i) {
    double d = std::ldexp(1.0 + static_cast<double>(rng() >> 12) * 0x1p-52, static_cast<int>(rng() % 60) - 10);
    const double up = std::nextafter(d, INFINITY);
    const long double mid = (static_cast<long double>(d) + static_cast<long double>(up)) / 2;
    for (int prec : {18, 19, 20, 21}) {
      char buf[80];
      const int n = std::snprintf(buf, sizeof buf, "%.*Le", prec, mid);
      expect_decimal(std::string(buf, static_cast<std::size_t>(n)));
      if (HasFatalFailure()) return;
    }
  }
  for (const char* t : {"9007199254740993.0", "9007199254740993e0", "9007199254740995.0", "1.00000000000000011102230246251565404e0",
                        "1000000000000000088817841970012523233890533447265625e-51", "4503599627370497.5",
                        "9223372036854775807.5", "0.1000000000000000055511151231257827", "1844674407370955161.5e-3",
                        "1.7976931348623157e308", "2.2250738585072014e-308", "4.9e-324", "123456789012345678.9"})
    expect_decimal(t);
  // Below the smallest double: the nearest value, signed.
  for (const char* t : {"1e-400", "-1e-400", "2.4703282292062327e-324", "123456789e-340"}) {
    const Value v = parse(t);
    ASSERT_EQ(v.kind(), Kind::F64) << t;
    EXPECT_EQ(bits(v.as_f64()), bits(std::strtod(t, nullptr))) << t;
  }
}

TEST(JsonFastPath, WholeNumbersAroundChunkAndKindBounds) {
  struct Case {
    std::string text;
    Kind kind;
  };
  std::vector<Case> cases = {
      {"0", Kind::U64},
      {"-0", Kind::F64},
      {"18446744073709551615", Kind::U64},
      {"18446744073709551616", Kind::F64},
      {"99999999999999999999", Kind::F64},
      {"100000000000000000000", Kind::F64},
      {"9223372036854775808", Kind::U64},
      {"-9223372036854775808", Kind::I64},
      {"-9223372036854775809", Kind::F64},
      {"-18446744073709551615", Kind::F64},
  };
  // Every length from 1 to 20 digits, so that each split into 8-digit
  // chunks and single digits is met.
  std::mt19937_64 rng(5);
  for (int n = 1; n <= 20; ++n) {
    for (int rep = 0; rep < 50; ++rep) {
      std::string t = digits(rng, n, true);
      cases.push_back({t, Kind::U64});
      cases.push_back({"-" + t, Kind::I64});
    }
  }
  for (const Case& c : cases) {
    for (const std::string& text : {c.text, "[" + c.text + "]", "[" + c.text + " ]", "{\"k\":" + c.text + "}"}) {
      Value v = parse(text);
      if (v.is_array()) v = v.items()[0];
      if (v.is_object()) v = v.members()[0].value;
      const bool neg = c.text[0] == '-';
      unsigned long long u = 0;
      const auto r = std::from_chars(c.text.data() + (neg ? 1 : 0), c.text.data() + c.text.size(), u);
      const bool fits_u = r.ec == std::errc();
      Kind want = c.kind;
      if (want == Kind::U64 && !fits_u) want = Kind::F64;
      if (want == Kind::I64 && (!fits_u || u > (1ull << 63))) want = Kind::F64;
      if (c.text == "-0") want = Kind::F64;
      ASSERT_EQ(v.kind(), want) << text;
      if (want == Kind::U64) {
        EXPECT_EQ(v.as_u64(), u) << text;
      }
      if (want == Kind::I64) {
        EXPECT_EQ(v.as_i64(), static_cast<std::int64_t>(0 - u)) << text;
      }
      if (want == Kind::F64) {
        double d;
        std::from_chars(c.text.data(), c.text.data() + c.text.size(), d);
        EXPECT_EQ(bits(v.as_f64()), bits(d)) << text;
      }
    }
  }
  EXPECT_TRUE(std::signbit(parse("-0").as_f64()));
}

TEST(JsonFastPath, NumberErrorsAtEveryLength) {
  // The chunked digit reading must stop at the same byte as the grammar.
  for (int n = 1; n <= 20; ++n) {
    const std::string d(static_cast<std::size_t>(n), '7');
    const std::string col = std::to_string(n + 2);
    EXPECT_EQ(parse_error(d + ".x"), "invalid number at line 1 column " + col) << n;
    EXPECT_EQ(parse_error(d + "e+"), "EOF while parsing a value at line 1 column " + col) << n;
    EXPECT_EQ(parse_error(d + "x"), "trailing characters at line 1 column " + std::to_string(n + 1)) << n;
    EXPECT_EQ(parse_error("[" + d + "x]"), "expected `,` or `]` at line 1 column " + col) << n;
    EXPECT_EQ(parse_error("0." + d + "ee"), "invalid number at line 1 column " + std::to_string(n + 4)) << n;
    EXPECT_EQ(parse_error("-0" + d), "invalid number at line 1 column 3") << n;
  }
  EXPECT_EQ(parse_error("1e400"), "number out of range at line 1 column 5");
  EXPECT_EQ(parse_error("[-1e999999999]"), "number out of range at line 1 column 13");
}

TEST(JsonFastPath, StringScanStopsAtEveryOffset) {
  // Plain runs of every length up to past two 16-byte steps, ended by each
  // kind of byte that stops the scan, at the end of the text and inside it.
  for (std::size_t n = 0; n <= 40; ++n) {
    const std::string run(n, 'a');
    const std::string col = std::to_string(n + 2);
    EXPECT_EQ(parse("\"" + run + "\"").str(), run) << n;
    EXPECT_EQ(parse("[\"" + run + "\",1]").items()[0].str(), run) << n;
    EXPECT_EQ(parse("\"" + run + "\\n" + run + "\"").str(), run + "\n" + run) << n;
    EXPECT_EQ(parse("\"" + run + "\\u00e9\"").str(), run + "\xC3\xA9") << n;
    EXPECT_EQ(parse("\"" + run + "\xC3\xA9" + run + "\x7F\"").str(), run + "\xC3\xA9" + run + "\x7F") << n;
    EXPECT_EQ(parse("\"" + run + "\xF0\x9F\x98\x80\"").str(), run + "\xF0\x9F\x98\x80") << n;
    EXPECT_EQ(parse_error("\"" + run + "\x01\"" + std::string(20, ' ')),
              "control character (\\u0000-\\u001F) found while parsing a string at line 1 column " + col)
        << n;
    EXPECT_EQ(parse_error("\"" + run + std::string(1, '\0') + "\"" + std::string(20, ' ')),
              "control character (\\u0000-\\u001F) found while parsing a string at line 1 column " + col)
        << n;
    EXPECT_EQ(parse_error("\"" + run + "\xFF\"" + std::string(20, ' ')), "invalid unicode code point at line 1 column " + col)
        << n;
    EXPECT_EQ(parse_error("\"" + run + "\xC3\"" + std::string(20, ' ')), "invalid unicode code point at line 1 column " + col)
        << n;
    EXPECT_EQ(parse_error("\"" + run), "EOF while parsing a string at line 1 column " + std::to_string(n + 1)) << n;
    EXPECT_EQ(parse_error("\"" + run + "\n\""), "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0")
        << n;
    EXPECT_EQ(parse_error("{\"" + run + "\x02\":1}"),
              "control character (\\u0000-\\u001F) found while parsing a string at line 1 column " + std::to_string(n + 3))
        << n;
  }
}

namespace {

// A list of n mixed values; value i is recognisable from i.
std::string mixed_list(std::size_t n) {
  std::string t = "[";
  for (std::size_t i = 0; i < n; ++i) {
    if (i) t += ',';
    switch (i % 5) {
      case 0: t += std::to_string(i); break;
      case 1: t += "\"s" + std::to_string(i) + "\""; break;
      case 2: t += "[" + std::to_string(i) + "]"; break;
      case 3: t += "{\"k\":" + std::to_string(i) + "}"; break;
      default: t += "-" + std::to_string(i) + ".5"; break;
    }
  }
  return t + "]";
}

void expect_mixed(const Value& v, std::size_t n) {
  ASSERT_TRUE(v.is_array());
  ASSERT_EQ(v.items().size(), n);
  EXPECT_LE(v.items().capacity(), n + n / 2 + 64);
  for (std::size_t i = 0; i < n; ++i) {
    const Value& e = v.items()[i];
    switch (i % 5) {
      case 0: ASSERT_EQ(e, Value(static_cast<std::uint64_t>(i))) << i; break;
      case 1: ASSERT_EQ(e, Value("s" + std::to_string(i))) << i; break;
      case 2: ASSERT_EQ(e, Value(Array{Value(static_cast<std::uint64_t>(i))})) << i; break;
      case 3:
        ASSERT_TRUE(e.is_object()) << i;
        ASSERT_EQ(*e.find("k"), Value(static_cast<std::uint64_t>(i))) << i;
        break;
      default: ASSERT_EQ(e, Value(-static_cast<double>(i) - 0.5)) << i; break;
    }
  }
}

}  // namespace

TEST(JsonFastPath, LongListsAroundTheDirectThreshold) {
  for (std::size_t n : {0u, 1u, 4095u, 4096u, 4097u, 4098u, 8193u, 100000u}) {
    expect_mixed(parse(mixed_list(n)), n);
    // Long lists side by side and nested: each keeps its own elements.
    const Value pair = parse("[" + mixed_list(n) + "," + mixed_list(n / 2) + ",[" + mixed_list(n) + "]]");
    ASSERT_EQ(pair.items().size(), 3u);
    expect_mixed(pair.items()[0], n);
    expect_mixed(pair.items()[1], n / 2);
    expect_mixed(pair.items()[2].items()[0], n);
  }
  // A long list early in a long text must not keep room for the whole text.
  const Value v = parse("[" + mixed_list(5000) + "," + std::string(1 << 20, ' ') + "0]");
  expect_mixed(v.items()[0], 5000);
}

TEST(JsonFastPath, LongObjectsKeepOrderAndRepeats) {
  for (std::size_t n : {4095u, 4096u, 4097u, 20000u}) {
    std::string t = "{";
    for (std::size_t i = 0; i < n; ++i) {
      if (i) t += ',';
      t += "\"k" + std::to_string(i % 3000) + "\":" + std::to_string(i);
    }
    t += "}";
    const Value v = parse(t);
    ASSERT_TRUE(v.is_object());
    ASSERT_EQ(v.members().size(), n);
    for (std::size_t i = 0; i < n; ++i) {
      ASSERT_EQ(v.members()[i].key, "k" + std::to_string(i % 3000)) << i;
      ASSERT_EQ(v.members()[i].value, Value(static_cast<std::uint64_t>(i))) << i;
    }
  }
}

TEST(JsonFastPath, ErrorsInsideLongContainers) {
  std::string ones = "[";
  for (int i = 0; i < 6000; ++i) ones += i ? ",1" : "1";
  const std::string col = std::to_string(ones.size() + 1);
  EXPECT_EQ(parse_error(ones + ",]"), "trailing comma at line 1 column " + std::to_string(ones.size() + 2));
  EXPECT_EQ(parse_error(ones + " 2]"), "expected `,` or `]` at line 1 column " + std::to_string(ones.size() + 2));
  EXPECT_EQ(parse_error(ones), "EOF while parsing a list at line 1 column " + std::to_string(ones.size()));
  EXPECT_EQ(parse_error(ones + ",x]"), "expected value at line 1 column " + std::to_string(ones.size() + 2));
  EXPECT_EQ(parse_error(ones + ",\n\"a]"), "EOF while parsing a string at line 2 column 3");
  std::string members = "{";
  for (int i = 0; i < 6000; ++i) members += (i ? ",\"a\":" : "\"a\":") + std::to_string(i);
  EXPECT_EQ(parse_error(members + ",}"), "trailing comma at line 1 column " + std::to_string(members.size() + 2));
  EXPECT_EQ(parse_error(members + ",1:2}"), "key must be a string at line 1 column " + std::to_string(members.size() + 2));
  EXPECT_EQ(parse_error(members + ",\"b\" 1}"), "expected `:` at line 1 column " + std::to_string(members.size() + 6));
  // After a failure the next read starts clean.
  expect_mixed(parse(mixed_list(5000)), 5000);
}

TEST(JsonFastPath, EverySmallExponentMatchesFromChars) {
  // Mantissas of 1 to 19 digits at each power of ten the product path takes,
  // and just outside it.
  std::mt19937_64 rng(2024);
  for (int q = -29; q <= 29; ++q) {
    for (int i = 0; i < 3000; ++i) {
      const int n = 1 + static_cast<int>(rng() % 19);
      expect_decimal(digits(rng, n, true) + "e" + std::to_string(q));
      if (HasFatalFailure()) return;
    }
  }
}

TEST(JsonFastPath, ExactHalfwayDecimalsRoundToEven) {
  // The midpoint of two neighbouring doubles above 2^53 is a whole number:
  // written plainly and with its trailing zeros moved into the exponent.
  std::mt19937_64 rng(31);
  for (int i = 0; i < 20000; ++i) {
    const int e = 53 + static_cast<int>(rng() % 10);
    const double d = std::ldexp(1.0 + static_cast<double>(rng() >> 12) * 0x1p-52, e);
    const std::uint64_t lo = static_cast<std::uint64_t>(d);
    const std::uint64_t mid = lo + (static_cast<std::uint64_t>(std::nextafter(d, INFINITY)) - lo) / 2;
    std::string t = std::to_string(mid);
    expect_decimal(t + ".0");
    int zeros = 0;
    while (t.size() > 1 && t.back() == '0') t.pop_back(), ++zeros;
    expect_decimal(t + "e" + std::to_string(zeros));
    if (HasFatalFailure()) return;
  }
}

namespace {

// The rows of a list of number lists read one by one, as the callers do
// when the parallel reader declines.
bool rows_one_by_one(std::string_view text, std::vector<double>& out, std::vector<std::uint64_t>& lens) {
  Cursor c(text);
  if (!c.begin_array()) return false;
  bool outer = true;
  while (c.next_element(outer)) {
    if (!c.begin_array()) return false;
    const std::size_t before = out.size();
    bool first = true;
    if (!c.read_number_run(out, first, c.offset())) return false;
    lens.push_back(out.size() - before);
  }
  c.end_array();
  return true;
}

std::string number_rows(std::size_t rows, const char* sep) {
  std::mt19937_64 g(5);
  std::string s = "[";
  for (std::size_t r = 0; r < rows; ++r) {
    if (r) s += sep;
    s += '[';
    const std::size_t width = r == 70000 ? 2 : 5;  // one short row
    for (std::size_t k = 0; k < width; ++k) {
      if (k) s += sep;
      const std::uint64_t u = g();
      char buf[40];
      double v;
      switch (u % 4) {
        case 0: std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(u >> 20) - (1LL << 42)); break;
        case 1: std::memcpy(&v, &u, 8); std::snprintf(buf, sizeof buf, "%.17g", std::isfinite(v) ? v : 0.5); break;
        case 2: std::snprintf(buf, sizeof buf, "%.6e", static_cast<double>(u % 100000) / 7.0); break;
        default: std::snprintf(buf, sizeof buf, "-0.%06u", static_cast<unsigned>(u % 1000000)); break;
      }
      s += buf;
    }
    s += ']';
  }
  s += ']';
  return s;
}

}  // namespace

// The rows land in plain lists and in the unset ones the ML requests use.
template <class Doubles>
class NumberRowsInto : public ::testing::Test {};
using RowLists = ::testing::Types<std::vector<double>, korv::alloc::UnsetDoubles>;
TYPED_TEST_SUITE(NumberRowsInto, RowLists);

TYPED_TEST(NumberRowsInto, ParallelRowsMatchTheOnePassReader) {
  // What follows the list may hold more rows, whose end the reader must
  // not take for the list's.
  for (const char* sep : {",", ", "})
  for (const std::string& after : {std::string(", \"after\""), ", " + number_rows(300000, ",")}) {
    const std::string text = number_rows(300000, sep) + after;
    const std::string_view list(text.data(), text.size() - after.size());
    std::vector<double> want;
    std::vector<std::uint64_t> want_lens;
    ASSERT_TRUE(rows_one_by_one(list, want, want_lens));
    Cursor c(text);
    ASSERT_TRUE(c.begin_array());
    TypeParam got{42.0};  // appended to, not replaced
    std::vector<std::uint64_t> lens;
    ASSERT_TRUE(c.read_number_rows(got, lens)) << "separator '" << sep << "'";
    EXPECT_EQ(c.offset(), list.size());
    EXPECT_EQ(lens, want_lens);
    ASSERT_EQ(got.size(), want.size() + 1);
    for (std::size_t i = 0; i < want.size(); ++i) ASSERT_EQ(bits(got[i + 1]), bits(want[i])) << i;
  }
}

TYPED_TEST(NumberRowsInto, RowsDeclineWhatTheyDoNotTake) {
  const std::string rows = number_rows(300000, ",");
  const std::string mid = rows.substr(0, rows.size() / 2);
  const std::size_t cut = mid.rfind('[');
  const std::string head = rows.substr(0, cut), tail = rows.substr(cut);
  const std::string cases[] = {
      head + "[1,[2]]," + tail,    // a list inside a row
      head + "[1,\"a\"]," + tail,  // a text
      head + "[1,null]," + tail,   // a null
      head + "{}," + tail,         // an object for a row
      head + "[1,2],," + tail,     // a missing row
      head + "[01]," + tail,       // a bad number
      rows.substr(0, rows.size() - 1) + ",]",  // a trailing comma
      rows.substr(0, rows.size() - 1) + " ]",  // "]]" only further on
      "[[1,2],[3,4]]",             // too short to split
  };
  for (const std::string& t : cases) {
    Cursor c(t);
    ASSERT_TRUE(c.begin_array());
    TypeParam out{1.0};
    std::vector<std::uint64_t> lens{3};
    EXPECT_FALSE(c.read_number_rows(out, lens));
    EXPECT_EQ(c.offset(), 1u);
    EXPECT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], 1.0);
    EXPECT_EQ(lens.size(), 1u);
  }
}

namespace {

// What a run over a list gives: its values, whether the list ended, where
// the cursor stopped, and the error text if it failed.
struct RunResult {
  std::vector<std::uint64_t> values;
  bool ended = false;
  std::size_t offset = 0;
  std::string error;
  bool operator==(const RunResult&) const = default;
};

RunResult run_whole(const std::string& text) {
  RunResult r;
  Cursor c(text);
  std::vector<double> out{7.0};  // appended to, not replaced
  try {
    EXPECT_TRUE(c.begin_array());
    bool first = true;
    r.ended = c.read_number_run(out, first, c.offset());
  } catch (const Error& e) {
    r.error = e.what();
  }
  EXPECT_EQ(bits(out.at(0)), bits(7.0));
  for (std::size_t i = 1; i < out.size(); ++i) r.values.push_back(bits(out[i]));
  r.offset = c.offset();
  return r;
}

// The same list one element at a time, as a caller reads after a run stops.
RunResult run_one_by_one(const std::string& text) {
  RunResult r;
  Cursor c(text);
  try {
    EXPECT_TRUE(c.begin_array());
    bool first = true;
    for (;;) {
      if (!c.next_element(first)) {
        c.end_array();
        r.ended = true;
        break;
      }
      const std::size_t at = c.offset();
      double d;
      if (!c.read_number(d)) {
        EXPECT_EQ(c.offset(), at);
        break;
      }
      r.values.push_back(bits(d));
    }
  } catch (const Error& e) {
    r.error = e.what();
  }
  r.offset = c.offset();
  return r;
}

std::string number_list(std::size_t n, const char* sep) {
  std::mt19937_64 g(9);
  std::string s = "[";
  for (std::size_t k = 0; k < n; ++k) {
    if (k) s += sep;
    const std::uint64_t u = g();
    char buf[40];
    double v;
    switch (u % 5) {
      case 0: std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(u >> 20) - (1LL << 42)); break;
      case 1: std::memcpy(&v, &u, 8); std::snprintf(buf, sizeof buf, "%.17g", std::isfinite(v) ? v : 0.5); break;
      case 2: std::snprintf(buf, sizeof buf, "%.6e", static_cast<double>(u % 100000) / 7.0); break;
      case 3: std::snprintf(buf, sizeof buf, "%llu", static_cast<unsigned long long>(u)); break;
      default: std::snprintf(buf, sizeof buf, "-0.%06u", static_cast<unsigned>(u % 1000000)); break;
    }
    s += buf;
  }
  s += ']';
  return s;
}

// Numbers in the forms the row reader takes itself and in those it leaves to
// the full reader, each written in several ways.
std::string tricky_number(std::uint64_t u) {
  static const char* const fixed[] = {
      "-0",     "0",      "-0.0",    "0.0",    "1E5",   "2e+3",   "-7e-003", "1e0001", "0.000000000000000000000000000001234",
      "1e-320", "5e+300", "1234567890123456", "12345678901234567", "123456789012345678901234", "0.1234567890123456789",
      "-9223372036854775808", "18446744073709551615", "18446744073709551616", "9007199254740993", "0.30000000000000004",
      "1.7976931348623157e308", "4.9406564584124654e-324", "2.2250738585072014e-308", "12345678901234567.5"};
  constexpr std::size_t kFixed = sizeof fixed / sizeof fixed[0];
  char buf[48];
  double v;
  switch (u % 5) {
    case 0: return fixed[(u >> 8) % kFixed];
    case 1: std::memcpy(&v, &u, 8); std::snprintf(buf, sizeof buf, "%.17g", std::isfinite(v) ? v : -2.5); break;
    case 2: std::snprintf(buf, sizeof buf, "%.*e", int(u >> 59), static_cast<double>(u % 1000003) * 1e-3); break;
    case 3: std::snprintf(buf, sizeof buf, "%.*f", int((u >> 58) % 22), static_cast<double>(u % 99991) / 13.0); break;
    default: std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(u >> 3) * ((u & 4) ? -1 : 1)); break;
  }
  return buf;
}

std::string tricky_rows(std::size_t rows, std::size_t width, const char* sep) {
  std::mt19937_64 g(11);
  std::string s = "[";
  for (std::size_t r = 0; r < rows; ++r) {
    if (r) s += sep;
    s += '[';
    for (std::size_t k = 0; k < width; ++k) {
      if (k) s += sep;
      s += tricky_number(g());
    }
    s += ']';
  }
  return s + ']';
}

}  // namespace

// A long list of numbers is read in pieces on several threads past its first
// elements; whatever the list holds, the run must end as reading it one
// element at a time does: the same values, the same stop, the same error.
TEST(JsonFastPaths, LongNumberRunsMatchOneElementAtATime) {
  const std::string list = number_list(600000, ",");
  ASSERT_GT(list.size(), std::size_t(8) << 20);
  const std::string body = list.substr(0, list.size() - 1);  // without its ']'
  const std::string head = body.substr(0, body.size() / 2), tail = body.substr(body.size() / 2);
  const std::string split_at = head.substr(0, head.rfind(',') + 1);
  const std::string rest = body.substr(split_at.size());
  const std::string cases[] = {
      list,
      number_list(600000, ", "),
      number_list(600000, " ,\n\t"),
      list + ", 1]",                          // the next ']' is not the list's
      split_at + "null," + rest + "]",        // a missing value deep in the list
      split_at + "[1]," + rest + "]",         // a list inside
      split_at + "\"x\"," + rest + "]",       // a text
      split_at + "01," + rest + "]",          // a bad number
      split_at + "1e," + rest + "]",          // a cut exponent
      split_at + "," + rest + "]",            // a missing element
      split_at + "1 2," + rest + "]",         // no separator
      body + ",]",                            // a trailing comma
      body + " ]",
      body,                                   // never closed
      list.substr(0, 5 << 20) + "]",          // closed early
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const RunResult want = run_one_by_one(cases[i]);
    const RunResult got = run_whole(cases[i]);
    EXPECT_EQ(got.ended, want.ended) << "case " << i;
    EXPECT_EQ(got.offset, want.offset) << "case " << i;
    EXPECT_EQ(got.error, want.error) << "case " << i;
    EXPECT_EQ(got.values.size(), want.values.size()) << "case " << i;
    EXPECT_TRUE(got.values == want.values) << "case " << i;
  }
}

// Every number form, near and far from the end of a piece, with and without
// white space, reads to the bits of the one-pass reader.
TEST(JsonFastPaths, NumberRowsOfEveryFormMatchTheOnePassReader) {
  for (const char* sep : {",", " ,\n\t", ", "}) {
    for (std::size_t width : {1u, 7u}) {
      const std::string list = tricky_rows(700000 / width, width, sep);
      std::vector<double> want;
      std::vector<std::uint64_t> want_lens;
      ASSERT_TRUE(rows_one_by_one(list, want, want_lens));
      Cursor c(list);
      ASSERT_TRUE(c.begin_array());
      std::vector<double> got;
      std::vector<std::uint64_t> lens;
      ASSERT_TRUE(c.read_number_rows(got, lens)) << "separator '" << sep << "' width " << width;
      EXPECT_EQ(c.offset(), list.size());
      EXPECT_EQ(lens, want_lens);
      ASSERT_EQ(got.size(), want.size());
      for (std::size_t i = 0; i < want.size(); ++i) ASSERT_EQ(bits(got[i]), bits(want[i])) << i;
    }
  }
}

// Empty rows (counted as values by the piece count) are left to the caller,
// who reads them the one-pass way.
TEST(JsonFastPaths, NumberRowsLeaveEmptyRowsToTheCaller) {
  const std::string rows = number_rows(300000, ",");
  const std::size_t cut = rows.rfind('[', rows.size() / 2);
  for (const std::string& t : {rows.substr(0, cut) + "[]," + rows.substr(cut), rows.substr(0, rows.size() - 1) + ",[ ]]"}) {
    Cursor c(t);
    ASSERT_TRUE(c.begin_array());
    std::vector<double> out;
    std::vector<std::uint64_t> lens;
    EXPECT_FALSE(c.read_number_rows(out, lens));
    EXPECT_EQ(c.offset(), 1u);
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(lens.empty());
  }
}

// A long list of numbers read as a value: the same kinds and values as the
// same list read inside an object (one pass), and the same errors.
TEST(JsonFastPaths, LongNumberListsMatchTheOnePassReader) {
  std::mt19937_64 g(3);
  for (const char* sep : {",", " , "}) {
    std::string list = "[";
    for (int i = 0; i < 150000; ++i) {
      if (i) list += sep;
      list += tricky_number(g());
    }
    list += ']';
    const Value fast = parse(list);
    const Value one = parse("{\"a\":" + list + "}");
    ASSERT_TRUE(fast.is_array());
    ASSERT_EQ(fast.items().size(), 150000u);
    EXPECT_TRUE(fast == *one.find("a"));
    for (std::size_t i = 0; i < fast.items().size(); ++i)
      ASSERT_EQ(fast.items()[i].kind(), one.find("a")->items()[i].kind()) << i;
    // Other lists read as the one-pass reader reads them, and broken ones
    // fail as it fails, at the same place.
    const std::size_t mid = list.find(sep, list.size() / 2);
    const std::string other[] = {
        list.substr(0, mid) + sep + "null" + list.substr(mid),
        list.substr(0, mid) + sep + "[1]" + list.substr(mid),
        list.substr(0, mid) + sep + "\"]\"" + list.substr(mid),
        list.substr(0, mid) + sep + sep + list.substr(mid),
        list.substr(0, list.size() - 1) + ",]",
        list.substr(0, mid) + sep + "01" + list.substr(mid),
        list.substr(0, mid) + sep + "1." + list.substr(mid),
    };
    for (const std::string& b : other) {
      Value plain_v, wrapped_v;
      std::string plain_e, wrapped_e;
      const bool plain_ok = try_parse(b, plain_v, &plain_e);
      const bool wrapped_ok = try_parse("{\"a\":" + b + "}", wrapped_v, &wrapped_e);
      ASSERT_EQ(plain_ok, wrapped_ok);
      if (plain_ok) {
        EXPECT_TRUE(plain_v == *wrapped_v.find("a"));
        continue;
      }
      // The wrapper moves every column by 5 on this one line.
      const std::size_t at = plain_e.rfind(' ');
      const std::size_t col = std::stoul(plain_e.substr(at + 1));
      EXPECT_EQ(plain_e.substr(0, at + 1) + std::to_string(col + 5), wrapped_e);
    }
  }
}
