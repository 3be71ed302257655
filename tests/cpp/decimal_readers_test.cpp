// Both decimal readers (the CSV loader's text::read_decimal and the JSON
// reader's numbers) against the library's converter, bit for bit, over
// random texts of every form, each read alone (where its end is the text's)
// and followed by more text (where whole 16-byte blocks are scanned).
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "platform/json/json.hpp"
#include "platform/text/decimal.hpp"

using korv::text::read_decimal;
namespace json = korv::json;

namespace {

std::uint64_t bits(double d) {
  std::uint64_t b;
  std::memcpy(&b, &d, sizeof b);
  return b;
}

// The JSON number grammar without its sign.
bool json_grammar(const std::string& t) {
  std::size_t i = 0;
  auto digit = [&](std::size_t k) { return k < t.size() && t[k] >= '0' && t[k] <= '9'; };
  if (!digit(0)) return false;
  if (t[0] == '0') ++i;
  else
    while (digit(i)) ++i;
  if (i < t.size() && t[i] == '.') {
    if (!digit(++i)) return false;
    while (digit(i)) ++i;
  }
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    if (!digit(i)) return false;
    while (digit(i)) ++i;
  }
  return i == t.size();
}

struct Want {
  bool reads;  // the library reads the whole text
  double v;    // then its value; out of range as strtod rounds it
};

Want library(const std::string& t) {
  double v = 0;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  Want w{(r.ec == std::errc() || r.ec == std::errc::result_out_of_range) && r.ptr == t.data() + t.size(), v};
  if (w.reads && r.ec == std::errc::result_out_of_range) w.v = std::strtod(t.c_str(), nullptr);
  return w;
}

// Text after a number in a list: a comma, then pad bytes (0..40) of more numbers.
std::string padding(std::mt19937_64& rng) {
  static const std::string more = ",0.5,12345678901234567,-3.25e-7,1,2,3,4,5,6";
  return more.substr(0, 1 + rng() % 41);
}

// One unsigned text: read_decimal on it, the JSON reader on it with and
// without a sign, alone and inside a list with text after it.
void check(const std::string& t, std::mt19937_64& rng) {
  const Want w = library(t);
  const std::string pad = padding(rng);
  {
    double got = 0;
    const char* at = read_decimal(t.data(), t.data() + t.size(), got);
    ASSERT_EQ(at == t.data() + t.size(), w.reads) << t;
    if (w.reads) {
      ASSERT_EQ(bits(got), bits(w.v)) << t;
    }
    const std::string line = t + pad;
    got = 0;
    at = read_decimal(line.data(), line.data() + line.size(), got);
    ASSERT_EQ(at == line.data() + t.size(), w.reads) << line;
    if (w.reads) {
      ASSERT_EQ(bits(got), bits(w.v)) << line;
    }
  }
  const bool valid = json_grammar(t);
  const std::string list_pad = pad.substr(0, pad.rfind(','));  // whole numbers only
  for (const bool neg : {false, true}) {
    const std::string s = (neg ? "-" : "") + t;
    const std::string list = "[" + s + list_pad + "]";
    json::Value alone, in_list;
    std::string err;
    const bool ok_alone = json::try_parse(s, alone, &err);
    if (!valid) {
      ASSERT_FALSE(ok_alone) << s;
      ASSERT_FALSE(json::try_parse(list, in_list, &err)) << list;
      continue;
    }
    const double want = neg ? -w.v : w.v;
    if (std::isinf(want)) {  // an overflow is refused
      ASSERT_FALSE(ok_alone) << s;
      ASSERT_EQ(err.rfind("number out of range at line 1 column ", 0), 0u) << s;
      continue;
    }
    ASSERT_TRUE(ok_alone) << s << ": " << err;
    ASSERT_TRUE(json::try_parse(list, in_list, &err)) << list << ": " << err;
    const json::Value& first = in_list.items()[0];
    ASSERT_EQ(first.kind(), alone.kind()) << s;
    ASSERT_EQ(bits(alone.number()), bits(want)) << s;
    ASSERT_EQ(bits(first.number()), bits(want)) << list;
    // Whole numbers keep their integer kinds while they fit them.
    const bool whole = t.find_first_of(".eE") == std::string::npos;
    json::Kind kind = json::Kind::F64;
    if (whole) {
      std::uint64_t u;
      const auto r = std::from_chars(t.data(), t.data() + t.size(), u);
      const bool fits = r.ec == std::errc();
      if (fits && !neg) kind = json::Kind::U64;
      if (fits && neg && u != 0 && u <= (std::uint64_t{1} << 63)) kind = json::Kind::I64;
    }
    ASSERT_EQ(alone.kind(), kind) << s;
  }
}

std::string shortest(double d) {
  char buf[64];
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, d).ptr);
}

std::string digit_string(std::mt19937_64& rng, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += char('0' + rng() % 10);
  return s;
}

// A double with a random bit pattern, finite and positive.
double random_double(std::mt19937_64& rng) {
  for (;;) {
    const std::uint64_t b = rng() >> 1;
    double d;
    std::memcpy(&d, &b, 8);
    if (std::isfinite(d)) return d;
  }
}

}  // namespace

TEST(DecimalReaders, RandomTextsOfEveryForm) {
  std::mt19937_64 rng(20261227);
  std::normal_distribution<double> normal;
  char buf[128];
  constexpr int kForms = 9;
  for (int i = 0; i < 1800000; ++i) {
    std::string t;
    switch (i % kForms) {
      case 0:  // shortest round-trip forms of normal draws, as Python writes them
        t = shortest(std::fabs(normal(rng)));
        break;
      case 1:  // shortest forms of any double, subnormals too
        t = shortest(random_double(rng));
        break;
      case 2: {  // %.Ng, %.Ne and %.Nf for N 1..25 over many magnitudes
        const int n = 1 + int(rng() % 25);
        const double d = std::fabs(normal(rng)) * std::pow(10.0, int(rng() % 61) - 30);
        const char* fmt = (rng() % 3 == 0) ? "%.*e" : (rng() % 2 ? "%.*g" : "%.*f");
        std::snprintf(buf, sizeof buf, fmt, n, d);
        t = buf;
        break;
      }
      case 3: {  // exponents near and far past both ends of the range
        static const int exps[] = {-400, -330, -325, -324, -323, -320, -310, -308, -307, -300, -28, -27,
                                   -23,  -22,  22,   23,   27,   28,   300,  307,  308,  309,  400, 100001};
        t = digit_string(rng, 1 + int(rng() % 20));
        if (rng() % 2) t.insert(1 + rng() % t.size(), 1, '.');
        if (t.back() == '.') t += '5';
        const int e = exps[rng() % (sizeof exps / sizeof exps[0])] + int(rng() % 5) - 2;
        t += (rng() % 2 ? "e" : "E") + std::string(e >= 0 && rng() % 2 ? "+" : "") + std::to_string(e);
        break;
      }
      case 4: {  // subnormal and near-normal borders at 17 digits
        std::uint64_t b = rng() % (std::uint64_t{1} << 53);
        double d;
        std::memcpy(&d, &b, 8);
        std::snprintf(buf, sizeof buf, "%.*e", int(rng() % 19), d);
        t = buf;
        break;
      }
      case 5: {  // 19, 20 and 21 digits, the point anywhere, maybe an exponent
        t = digit_string(rng, 19 + int(rng() % 3));
        if (t[0] == '0') t[0] = '1' + char(rng() % 9);
        if (rng() % 3) t.insert(rng() % (t.size() + 1), 1, '.');
        if (t[0] == '.') t.insert(0, 1, '0');
        if (t.back() == '.') t += '0';
        if (rng() % 3 == 0) t += "e-" + std::to_string(rng() % 30);
        break;
      }
      case 6: {  // leading zeros before and after the point; "0" and "0.0" forms
        t = std::string(rng() % 4, '0') + digit_string(rng, int(rng() % 3)) + "." +
            std::string(rng() % 22, '0') + digit_string(rng, int(rng() % 20));
        if (t[0] == '.') t.insert(0, 1, '0');
        if (t.back() == '.') t.pop_back();
        break;
      }
      case 7: {  // halfway between two doubles, exactly and a hair above
        const std::uint64_t m = (std::uint64_t{1} << 52) | (rng() & ((std::uint64_t{1} << 52) - 1));
        const int e = int(rng() % 80) - 70;
        const long double half = std::ldexp(static_cast<long double>(2 * m + 1), e - 1);
        std::snprintf(buf, sizeof buf, "%.*Lf", e < 0 ? 1 - e : 0, half);
        t = buf;
        if (t.find('.') != std::string::npos) {
          while (t.back() == '0') t.pop_back();
          if (t.back() == '.') t.pop_back();
        }
        if (rng() % 2) t += t.find('.') == std::string::npos ? ".000001" : "000001";  // a hair above
        break;
      }
      default: {  // whole numbers at the 2^53, 2^63 and 2^64 borders, plain and with ".0" or ".5"
        const int shifts[] = {53, 63, 64};
        unsigned __int128 v = static_cast<unsigned __int128>(1) << shifts[rng() % 3];
        v = v + (rng() % 7) - 3;
        char* e = buf + sizeof buf;
        do {
          *--e = char('0' + int(v % 10));
          v /= 10;
        } while (v != 0);
        t.assign(e, buf + sizeof buf);
        if (rng() % 3 == 0) t += rng() % 2 ? ".0" : ".5";
      }
    }
    if (t.empty()) continue;
    check(t, rng);
    if (HasFatalFailure()) return;
  }
}

TEST(DecimalReaders, NamedHardCases) {
  std::mt19937_64 rng(7);
  const char* cases[] = {
      "0", "0.0", "0e0", "0.000e999", "9007199254740993", "9007199254740993.0", "9007199254740992.5",
      "18446744073709551615", "18446744073709551616", "18446744073709551615.5", "9223372036854775807",
      "9223372036854775808", "9223372036854775809", "0.12573022240813154", "1.3210541104466726",
      "1.2345678e-05", "3.25", "0.5", "123456", "1234567890123456", "12345678901234567", "0.1234567890123456789",
      "0.01234567890123456789", "0.001234567890123456789", "1.7976931348623157e308", "1.7976931348623158e308",
      "4.9406564584124654e-324", "2.4703282292062327e-324", "2.4703282292062328e-324", "2.2250738585072011e-308",
      "2.2250738585072014e-308", "1e23", "8.589973e9", "7.0e-10", "1e-27", "1e27", "1e-28", "1e28", "1.",
      "1.e5", ".5", "0001.5", "00", "1e", "1e+", "1e-", "1.2.3", "1x", "1234567890123456.", "9999999999999999.9999",
  };
  for (const char* c : cases) check(c, rng);
}

TEST(DecimalReaders, JsonNumberErrorsWithTextAfterThem) {
  // Each error alone, then inside a list with enough text after it that the
  // reader scans whole blocks: the same error at the same byte.
  struct Case {
    const char* text;
    const char* alone;
    const char* in_list;  // "[<text>, 1111111111111111111111111111111]"
  };
  const Case cases[] = {
      {"01", "invalid number at line 1 column 2", "invalid number at line 1 column 3"},
      {"-01", "invalid number at line 1 column 3", "invalid number at line 1 column 4"},
      {"00.5", "invalid number at line 1 column 2", "invalid number at line 1 column 3"},
      {"0123456789012345678.5", "invalid number at line 1 column 2", "invalid number at line 1 column 3"},
      {"1.x", "invalid number at line 1 column 3", "invalid number at line 1 column 4"},
      {"1.", "EOF while parsing a value at line 1 column 2", "invalid number at line 1 column 4"},
      {"1.e5", "invalid number at line 1 column 3", "invalid number at line 1 column 4"},
      {"1e", "EOF while parsing a value at line 1 column 2", "invalid number at line 1 column 4"},
      {"1e+", "EOF while parsing a value at line 1 column 3", "invalid number at line 1 column 5"},
      {"1.5e-x", "invalid number at line 1 column 6", "invalid number at line 1 column 7"},
      {"0.1234567890123456E", "EOF while parsing a value at line 1 column 19", "invalid number at line 1 column 21"},
      {"-", "EOF while parsing a value at line 1 column 1", "invalid number at line 1 column 3"},
      {"-x", "invalid number at line 1 column 2", "invalid number at line 1 column 3"},
      {"-.5", "invalid number at line 1 column 2", "invalid number at line 1 column 3"},
      {"1e400", "number out of range at line 1 column 5", "number out of range at line 1 column 6"},
      {"-1e309", "number out of range at line 1 column 6", "number out of range at line 1 column 7"},
      {"1234567890123456.5e999", "number out of range at line 1 column 22", "number out of range at line 1 column 23"},
      {"1.5x", "trailing characters at line 1 column 4", "expected `,` or `]` at line 1 column 5"},
      {"12345678901234567890x", "trailing characters at line 1 column 21", "expected `,` or `]` at line 1 column 22"},
  };
  for (const Case& c : cases) {
    json::Value v;
    std::string err;
    EXPECT_FALSE(json::try_parse(c.text, v, &err)) << c.text;
    EXPECT_EQ(err, c.alone) << c.text;
    err.clear();
    const std::string list = std::string("[") + c.text + ", 1111111111111111111111111111111]";
    EXPECT_FALSE(json::try_parse(list, v, &err)) << list;
    EXPECT_EQ(err, c.in_list) << list;
  }
}
