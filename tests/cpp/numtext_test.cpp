/*
 * Pins the exact text that the number formatters of korv::text write, and checks the raw buffer
 * writers against the appending forms or against references. Small tables hold literal inputs with
 * their expected texts. The sweeps gather edge values, powers and random bit patterns, then
 * compare with std::to_chars, with std::from_chars or with plain arithmetic written out here.
 * Several sweeps count mismatches and print only the first few, so that one broken rule does not
 * flood the log, and then require a count of zero. The random engines have fixed seeds, which
 * makes their raw bit patterns repeat from run to run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/text/numtext.hpp"

namespace t = korv::text;

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A row compares texts and not numbers, so NaN can stand as an input and 0.0 and -0.0 can expect
// different results.
struct Case {
  double v;
  const char* want;
};
}  // namespace

TEST(NumText, TwoDecimals) {
  // Halves round away from zero on the scaled magnitude: 0.125 gives 12.5 + 0.5 = 13, hence 0.13.
  // The sign follows v < 0, so -0.001 keeps its minus although its digits are all zero, while -0.0
  // has none. Large values and infinities stop at 2^64 - 1 hundredths, which reads
  // 184467440737095516.15.
  const Case cases[] = {
      {3, "3.00"},          {0.125, "0.13"},        {-2.5, "-2.50"},
      {999.999, "1000.00"}, {kNaN, "0.00"},         {-0.004, "-0.00"},
      {-0.001, "-0.00"},    {0.005, "0.01"},        {12345.678, "12345.68"},
      {-0.0, "0.00"},       {0, "0.00"},            {0.994, "0.99"},
      {1e30, "184467440737095516.15"},              {kInf, "184467440737095516.15"},
      {-kInf, "-184467440737095516.15"},            {-kNaN, "0.00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(t::two_decimals(c.v), c.want) << c.v;
    // Starting from a buffer with content shows that the append form adds to it and does not
    // overwrite it.
    std::string buf = "x=";
    t::append_two_decimals(buf, c.v);
    EXPECT_EQ(buf, std::string("x=") + c.want);
  }
}

TEST(NumText, PixelConversion) {
  // Conversion cuts towards zero, so -59.999 gives -59, clamps at both int32 limits and turns NaN
  // into 0. The lower limit is spelled -2147483647 - 1 because 2147483648 does not fit an int and
  // the minus sign applies only afterwards.
  const struct {
    double v;
    std::int32_t want;
  } cases[] = {
      {0.0, 0},          {59.999, 59},        {-59.999, -59},
      {kNaN, 0},         {1e10, 2147483647},  {-1e10, -2147483647 - 1},
      {kInf, 2147483647}, {-kInf, -2147483647 - 1}, {2147483647.9, 2147483647},
      {-2147483648.7, -2147483647 - 1},       {-0.5, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(t::to_px(c.v), c.want) << c.v;
    std::string s;
    t::append_px(s, c.v);
    EXPECT_EQ(s, std::to_string(c.want));
  }
  // The 64-bit conversion keeps the same rule. A plain cast would be undefined for NaN and for
  // values out of range.
  EXPECT_EQ(t::to_i64_sat(kNaN), 0);
  EXPECT_EQ(t::to_i64_sat(1e300), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(t::to_i64_sat(-1e300), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(t::to_i64_sat(-12.9), -12);
}

TEST(NumText, Shortest) {
  // The form is positional at every size and never uses an exponent. The double nearest 1e23 lies
  // slightly below it, yet the text shows 1 and 23 zeros, as those digits already read back to the
  // same double.
  const Case cases[] = {
      {0.1, "0.1"},
      {3.0, "3"},
      {2.5, "2.5"},
      {-0.0, "-0"},
      {0.0, "0"},
      {1e-7, "0.0000001"},
      {1e21, "1000000000000000000000"},
      {1e23, "100000000000000000000000"},
      {123456.789, "123456.789"},
      {-1.5, "-1.5"},
      {kNaN, "NaN"},
      {kInf, "inf"},
      {-kInf, "-inf"},
  };
  for (const auto& c : cases) EXPECT_EQ(t::shortest(c.v), c.want) << c.v;
  // The largest double has 309 digits before the point and the smallest denormal needs 323 zeros
  // after it, so callers must expect texts of hundreds of characters.
  EXPECT_EQ(t::shortest(1.7976931348623157e308).size(), 309u);
  EXPECT_EQ(t::shortest(5e-324), "0." + std::string(323, '0') + "5");
}

TEST(NumText, ShortestReadsBack) {
  // 9007199254740993 is 2^53 + 1, which no double holds; the literal itself becomes
  // 9007199254740992, and that is the value that must come back.
  const double vals[] = {0.1, 1.0 / 3, 2.0 / 3e10, 6.02214076e23, 1e-300, 123.456e-10, 9007199254740993.0};
  for (double v : vals) {
    const std::string s = t::shortest(v);
    double back = 0;
    std::from_chars(s.data(), s.data() + s.size(), back);
    EXPECT_EQ(back, v) << s;
    EXPECT_EQ(s.find('e'), std::string::npos) << s;
  }
}

TEST(NumText, DebugFloat) {
  // Unlike the shortest form, whole numbers keep a ".0" here. The layout changes at both ends:
  // 1e15 is still written out but 1e16 takes an exponent, and 0.00001 is plain while 0.000001
  // becomes 1e-6.
  const Case cases[] = {
      {900.0, "900.0"},   {1.5, "1.5"},         {1e100, "1e100"},
      {2.0, "2.0"},       {0.5, "0.5"},         {1e21, "1e21"},
      {1e16, "1e16"},     {1e15, "1000000000000000.0"},
      {0.00001, "0.00001"}, {0.000001, "1e-6"}, {1.5e-7, "1.5e-7"},
      {2.5e20, "2.5e20"}, {-0.0, "-0.0"},       {0.0, "0.0"},
      {-2.25, "-2.25"},   {kNaN, "NaN"},        {-kInf, "-inf"},
  };
  for (const auto& c : cases) EXPECT_EQ(t::debug_float(c.v), c.want) << c.v;
}

namespace {

// Significant digits (no trailing zeros) and the exponent of the first, of a
// plain or exponent form such as "-0.00125", "900.0" or "1.5e-7".
std::pair<std::string, int> significant(std::string_view s) {
  if (!s.empty() && s[0] == '-') s.remove_prefix(1);
  int exp = 0;
  if (const std::size_t e = s.find('e'); e != std::string_view::npos) {
    // std::from_chars refuses a leading plus, so "e+16" needs one more character skipped; a minus
    // is read as part of the number.
    std::from_chars(s.data() + e + 1 + (s[e + 1] == '+'), s.data() + s.size(), exp);
    s = s.substr(0, e);
  }
  std::string digits;
  // Without a point in the text the number is whole, and the point counts as standing after its
  // last digit.
  int point = static_cast<int>(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '.') point = static_cast<int>(i);
    else digits += s[i];
  }
  // The cap at size - 1 leaves one digit of an all-zero text, where the search finds nothing and
  // returns npos.
  const std::size_t lead = std::min(digits.find_first_not_of('0'), digits.size() - 1);
  digits.erase(0, lead);
  point -= static_cast<int>(lead);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  // For "-0.00125" the digits are 000125 with the point at 1; dropping three zeros leaves 125 and
  // moves the point to -2, so the exponent is -3. "900.0" gives 9 and 2.
  return {digits, exp + point - 1};
}

}  // namespace

// The digits are the shortest that read back, and of those the closest to
// the value: the standard library's shortest scientific form is the reference.
TEST(NumText, ShortestDigitsAreTheLibrarysOverEveryKindOfDouble) {
  // 2.2250738585072009e-308 is the largest denormal and 2.2250738585072014e-308 the smallest
  // normal double, so the pair spans the change of representation.
  std::vector<double> vals = {5e-324, 1e-323, 2.2250738585072009e-308, 2.2250738585072014e-308,
                              1.7976931348623157e308, 9007199254740993.0, 0.3, 1e23, 8.41e21,
                              5.0e-324 * 3, 4.9406564584124654e-324, 123456789012345678.0};
  std::mt19937_64 g(7);
  std::uniform_real_distribution<double> unit(0, 1);
  std::normal_distribution<double> wide(0, 1e6);
  for (int i = 0; i < 200000; ++i) {
    std::uint64_t bits = g();
    double r;
    std::memcpy(&r, &bits, sizeof r);
    // Random bits reach every exponent alike, which a uniform real draw does not. Infinities and
    // NaN are dropped because they have no digits to compare.
    if (std::isfinite(r)) vals.push_back(r);
    vals.push_back(unit(g));
    vals.push_back(wide(g));
    vals.push_back(static_cast<double>(static_cast<std::int64_t>(wide(g))));
  }
  for (int e = -1074; e <= 1023; ++e) {
    vals.push_back(std::ldexp(1.0, e));  // the boundaries that are closer below
    // One step below 2^-1074, the smallest denormal, is 0, so this list does contain zeros.
    vals.push_back(std::nextafter(std::ldexp(1.0, e), 0.0));
  }
  for (int e = -323; e <= 308; ++e) {
    // Parsed from text because std::pow need not return the double nearest to a power of ten.
    // 1e-323 is the smallest power that does not become 0.
    const std::string ten = "1e" + std::to_string(e);
    double v = 0;
    std::from_chars(ten.data(), ten.data() + ten.size(), v);
    vals.push_back(v);
  }
  std::size_t wrong = 0;
  for (double v : vals) {
    if (v == 0) continue;  // in the tables above
    char ref[64];
    // Called without a precision, to_chars writes the fewest digits that read back exactly,
    // choosing the closest when several qualify.
    const char* end = std::to_chars(ref, ref + sizeof ref, v, std::chars_format::scientific).ptr;
    const auto want = significant(std::string_view(ref, static_cast<std::size_t>(end - ref)));
    const auto got_debug = significant(t::debug_float(v));
    const auto got_plain = significant(t::shortest(v));
    if (got_debug != want || got_plain != want) {
      // The increment sits in the condition, so each bad value is counted but only the first five
      // are printed.
      if (++wrong <= 5) ADD_FAILURE() << std::string_view(ref, static_cast<std::size_t>(end - ref)) << " debug " << t::debug_float(v) << " plain " << t::shortest(v);
    }
  }
  EXPECT_EQ(wrong, 0u) << "of " << vals.size();
}

TEST(NumText, FixedTiesToEven) {
  const struct {
    double v;
    unsigned d;
    const char* want;
  } cases[] = {
      {0.5, 2, "0.50"},  {0.125, 2, "0.12"},  {0.375, 2, "0.38"}, {2.5, 0, "2"},
      {3.5, 0, "4"},     {-2.5, 0, "-2"},     // exact binary halves go to even
      {0.1, 20, "0.10000000000000000555"},    // exact expansion, not a shortest pad
      {1.005, 2, "1.00"},                     // 1.005 is just below the half
      {12.5, 1, "12.5"}, {-0.0, 1, "-0.0"},  {1e22, 0, "10000000000000000000000"},
      {kNaN, 3, "NaN"},  {kInf, 1, "inf"},
  };
  for (const auto& c : cases) EXPECT_EQ(t::fixed(c.v, c.d), c.want) << c.v << " " << c.d;
  // The length is "0." plus 1200 decimals. Position 3 is the first place after "0.5", and from
  // there on only zeros may follow.
  const std::string longer = t::fixed(0.5, 1200);
  EXPECT_EQ(longer.size(), 1202u);
  EXPECT_EQ(longer.substr(0, 4), "0.50");
  EXPECT_EQ(longer.find_first_not_of('0', 3), std::string::npos);
}

TEST(NumText, IntegersAndColours) {
  std::string s;
  t::append_int(s, -2147483648LL);
  s += ' ';
  t::append_int(s, 0);
  s += ' ';
  t::append_uint(s, 18446744073709551615ULL);
  EXPECT_EQ(s, "-2147483648 0 18446744073709551615");
  EXPECT_EQ(t::hex_rgb(0x00CC96), "#00cc96");
  EXPECT_EQ(t::hex_rgb(0xFF636EFA), "#636efa");  // bits above the low 24 are ignored
  EXPECT_EQ(t::hex_rgb(0), "#000000");
}

// The raw forms of the hot loops write what the append forms append, at
// their widest inputs too, and a room keeps only what was written.
TEST(NumTextRaw, RawFormsMatchTheAppendForms) {
  // The last entry is the point where a hundredfold value reaches 2^64, and 1e300 lies far beyond
  // it.
  const double doubles[] = {0.0, -0.0, -0.001, 0.005, 1.005, 99.995, -12.5, 1e15, 1e300, -1e300,
                            std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(), 18446744073709551616.0 / 100.0};
  for (double v : doubles) {
    char buf[64];
    std::string want;
    korv::text::append_two_decimals(want, v);
    // The writer returns the end of what it wrote, so the string is built from that range and
    // needs no terminator in the buffer.
    EXPECT_EQ(std::string(buf, korv::text::write_two_decimals(buf, v)), want) << v;
    // The widest result, the saturated negative, takes 22 characters: a sign, 18 digits, the point
    // and two decimals.
    EXPECT_LE(want.size(), 24u) << v;
  }
  const std::int64_t ints[] = {0, -1, 7, std::numeric_limits<std::int64_t>::min(),
                               std::numeric_limits<std::int64_t>::max()};
  for (std::int64_t v : ints) {
    char buf[32];
    EXPECT_EQ(std::string(buf, korv::text::write_int(buf, v)), korv::text::int_text(v)) << v;
  }
  for (std::uint32_t c : {0u, 0xabcdefu, 0xffffffffu}) {
    char buf[8];
    EXPECT_EQ(std::string(buf, korv::text::write_hex_rgb(buf, c)), korv::text::hex_rgb(c));
  }
  std::string out = "ab";
  {
    // The inner scope ends the room before out is compared. Although 100 characters were asked
    // for, the result is the two already there plus the three written.
    korv::text::Room r(out, 100);
    r.p = korv::text::write_lit(r.p, "<x>");
  }
  EXPECT_EQ(out, "ab<x>");
}

namespace {
// The plain statement of the two-decimals rule, kept to check the fast form.
std::string two_decimals_reference(double v) {
  const double s = std::fabs(v) * 100.0 + 0.5;
  std::uint64_t m;
  // NaN has to be caught before the cast, which is undefined for it. The bound is 2^64 itself,
  // because 2^64 - 1 is not a double and a comparison with it would round up anyway.
  if (std::isnan(s)) m = 0;
  else if (s >= 18446744073709551616.0) m = std::numeric_limits<std::uint64_t>::max();
  else m = static_cast<std::uint64_t>(s);
  // The sign is taken from v and not from the rounded amount, so -0.001 gives "-0.00"; -0.0 is not
  // below 0 and gets no sign.
  std::string out = v < 0 ? "-" : "";
  // With v = 12.35 m is 1235: 1235 / 100 writes 12, then 35 / 10 gives the 3 and 1235 % 10 the 5.
  out += std::to_string(m / 100);
  out += '.';
  out += static_cast<char>('0' + (m % 100) / 10);
  out += static_cast<char>('0' + m % 10);
  return out;
}
}  // namespace

// The fast form writes the reference's bytes for every kind of double: the
// edges of its 32-bit path, halfway points, saturation, and random bits over
// every magnitude.
TEST(NumTextRaw, TwoDecimalsMatchesThePlainRuleOverEveryKindOfDouble) {
  // 42949672.95 scales to 4294967295, the largest 32-bit number, and 42949672.96 to the first one
  // past it.
  std::vector<double> vals = {0.0, -0.0, kNaN, -kNaN, kInf, -kInf, 9007199254740992.0, 9007199254740993.0,
                              18446744073709551616.0, 18446744073709551616.0 / 100.0, 1.8446744073709552e17,
                              42949672.95, 42949672.955, 42949672.96, 4294967295.0 / 100.0,
                              4294967296.0 / 100.0, 1e300, std::numeric_limits<double>::max(),
                              std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::min()};
  // around the 32-bit bound of the scaled value, and the u64 saturation
  for (double b : {4294967295.5, 4294967296.0, 4294967296.5, 18446744073709551616.0}) {
    double x = b;
    // Walking 64 doubles down and then 128 up covers both sides of the bound one representable
    // value at a time.
    for (int i = 0; i < 64; ++i) x = std::nextafter(x, 0.0);
    for (int i = 0; i < 128; ++i, x = std::nextafter(x, kInf)) {
      // Inverts the scaling of the rule to find the input that lands on x. The division rounds, so
      // both neighbours of the result are tried too.
      const double v = (x - 0.5) / 100.0;
      for (double w : {v, std::nextafter(v, 0.0), std::nextafter(v, kInf)}) {
        vals.push_back(w);
        vals.push_back(-w);
      }
    }
  }
  for (int e = -30; e <= 30; ++e) {
    // An inexact power does no harm here, since the reference works from the very same double.
    const double ten = std::pow(10.0, e);
    for (double w : {ten, std::nextafter(ten, 0.0), std::nextafter(ten, kInf)}) {
      vals.push_back(w);
      vals.push_back(-w);
    }
  }
  for (int e = -1074; e <= 1023; ++e) {
    vals.push_back(std::ldexp(1.0, e));
    vals.push_back(-std::ldexp(1.0, e));
  }
  // x.xx5 halfway points and their neighbours, and negatives that round to -0.00
  for (std::int64_t k = 0; k < 200000; ++k) {
    // k = 0 gives 0.005 and k = 199999 gives 1999.995. Most of these halves have no exact double,
    // so whether they round up depends on the product with 100, which the fast form must
    // reproduce.
    const double h = (static_cast<double>(k) + 0.5) / 100.0;
    for (double w : {h, std::nextafter(h, 0.0), std::nextafter(h, kInf)}) {
      vals.push_back(w);
      vals.push_back(-w);
    }
  }
  for (double w : {0.001, 0.004, 0.00499999, 0.005, 1e-300, 5e-324}) vals.push_back(-w);
  std::mt19937_64 g(11);
  std::uniform_int_distribution<int> mag(-12, 22);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int i = 0; i < 3000000; ++i) {
    std::uint64_t bits = g();
    double r;
    std::memcpy(&r, &bits, sizeof r);
    // Infinities and NaN stay in this list, unlike in the shortest-digits sweep, because the
    // two-decimals rule defines a text for them.
    vals.push_back(r);
    // Exponents up to 22 carry part of the draws past the saturation point near 1.8e17.
    const double scaled = unit(g) * std::pow(10.0, mag(g));
    vals.push_back((bits & 1) ? -scaled : scaled);
  }
  std::size_t wrong = 0;
  for (double v : vals) {
    char buf[32];
    const std::string got(buf, t::write_two_decimals(buf, v));
    const std::string want = two_decimals_reference(v);
    if (got != want && ++wrong <= 5) ADD_FAILURE() << "v=" << v << " got " << got << " want " << want;
    if (got.size() > 24 && ++wrong <= 5) ADD_FAILURE() << "too wide " << got;
  }
  EXPECT_EQ(wrong, 0u) << "of " << vals.size();
}

// The table forms of integers and colours write what the library's
// conversion and a nibble-by-nibble spelling write, across the bounds of
// their short paths.
TEST(NumTextRaw, IntegersAndColoursMatchThePlainSpelling) {
  // The signed minimum has no positive counterpart in int64, so a writer that simply negates its
  // input would overflow on it.
  std::vector<std::int64_t> ints = {0, 1, 9, 10, 99, 100, -1, -9, -10, std::numeric_limits<std::int64_t>::min(),
                                    std::numeric_limits<std::int64_t>::max()};
  // 10^18 is the last power of ten an int64 holds: the loop stops there
  // rather than multiplying past it.
  for (std::int64_t ten = 1;; ten *= 10) {
    for (std::int64_t d : {-1, 0, 1}) {
      ints.push_back(ten + d);
      // At 10^18 the sums and their negatives still fit, since the int64 limit is about 9.22 *
      // 10^18.
      ints.push_back(-(ten + d));
    }
    if (ten == 1000000000000000000) break;
  }
  std::mt19937_64 g(5);
  for (int i = 0; i < 300000; ++i) {
    ints.push_back(static_cast<std::int64_t>(g()));
    // Full 64-bit draws nearly all have 18 or more digits; the remainder keeps these at nine or
    // fewer to reach the short paths.
    ints.push_back(static_cast<std::int64_t>(g() % 200000000));
  }
  for (std::int64_t v : ints) {
    char want[32], got[32];
    const std::string_view w(want, static_cast<std::size_t>(std::to_chars(want, want + 32, v).ptr - want));
    ASSERT_EQ(std::string_view(got, static_cast<std::size_t>(t::write_int(got, v) - got)), w) << v;
    // A negative value wraps to the upper half of the unsigned range, -1 becoming 2^64 - 1, so the
    // same list tests write_uint with 20-digit numbers.
    const auto u = static_cast<std::uint64_t>(v);
    // Reuses want, the buffer that w points into, so w must not be read from here on.
    const std::string_view wu(want, static_cast<std::size_t>(std::to_chars(want, want + 32, u).ptr - want));
    ASSERT_EQ(std::string_view(got, static_cast<std::size_t>(t::write_uint(got, u) - got)), wu) << u;
  }
  for (std::uint32_t i = 0; i < 400000; ++i) {
    // Steps of 97 run to 19399903, past the 24-bit limit of 16777216; the random half also sets
    // the high bits, which must be ignored.
    const std::uint32_t c = i < 200000 ? i * 97u : static_cast<std::uint32_t>(g());
    char want[8] = {'#'};
    // Shifts of 20, 16, 12, 8, 4 and 0 pick the six nibbles from the top. For 0x00cc96 they give
    // 0, 0, c, c, 9 and 6.
    for (int k = 0; k < 6; ++k) want[1 + k] = "0123456789abcdef"[(c >> (20 - 4 * k)) & 0xF];
    char got[8];
    ASSERT_EQ(std::string_view(got, static_cast<std::size_t>(t::write_hex_rgb(got, c) - got)),
              std::string_view(want, 7))
        << c;
  }
}

TEST(NumText, ValueTexts) {
  // Two decimals are used when they state the value exactly, so 1.5 becomes 1.50 while 0.005 keeps
  // its third decimal. Outside the plain range the text turns to an exponent, as for 1e16 and
  // 1e-7. Both zeros, NaN and the infinities read 0.00.
  const Case cases[] = {
      {1.5, "1.50"},       {30, "30.00"},           {-2, "-2.00"},
      {1.23456, "1.23456"}, {-2.966, "-2.966"},     {0.0049, "0.0049"},
      {0.0617, "0.0617"},  {0.005, "0.005"},        {0.015, "0.015"},
      {-0.001, "-0.001"},  {0.1, "0.10"},           {0.01, "0.01"},
      {1e-5, "0.00001"},   {1e-7, "1e-7"},          {-1.5e-7, "-1.5e-7"},
      {0.0, "0.00"},       {-0.0, "0.00"},          {1e15, "1000000000000000.00"},
      {1e16, "1e16"},      {1.85e17, "1.85e17"},    {1.8446744073709552e17, "1.8446744073709552e17"},
      {1e300, "1e300"},    {-1e300, "-1e300"},      {9007199254740992.0, "9007199254740992.00"},
      {5e-324, "5e-324"},  {2.2250738585072014e-308, "2.2250738585072014e-308"},
      {123456789012345.67, "123456789012345.67"},  {999999999999999.0, "999999999999999.00"},
      {kNaN, "0.00"},      {kInf, "0.00"},          {-kInf, "0.00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(t::value_text(c.v), c.want) << c.v;
    std::string o = "v=";
    t::put_v(o, "", c.v);
    EXPECT_EQ(o, std::string("v=") + c.want);
  }
}

namespace {
// The value rule stated on the standard library's shortest forms: two
// decimals where the shortest fixed digits have at most two after the point
// below 10^16, else the shortest plain form for exponents -5..15, else the
// shortest scientific form written without "+" or leading exponent zeros.
std::string value_reference(double v) {
  if (!std::isfinite(v) || v == 0) return "0.00";
  char sci[64];
  const char* se = std::to_chars(sci, sci + sizeof sci, v, std::chars_format::scientific).ptr;
  const std::string_view s(sci, static_cast<std::size_t>(se - sci));
  const std::size_t epos = s.find('e');
  int e = 0;
  // to_chars writes at least two exponent digits and a sign, as in 1e+16 or 1.5e-07. Reading them
  // into an int drops the plus and the leading zero for the text built at the end.
  std::from_chars(s.data() + epos + 1 + (s[epos + 1] == '+'), s.data() + s.size(), e);
  if (e >= -5 && e <= 15) {
    char fx[64];
    std::string f(fx, std::to_chars(fx, fx + sizeof fx, v, std::chars_format::fixed).ptr);
    const std::size_t dot = f.find('.');
    const std::size_t after = dot == std::string::npos ? 0 : f.size() - dot - 1;
    // More than two decimals means the shortest digits are needed as they are. Otherwise the text
    // is padded: 1.5 has one decimal and gains one zero, and 30 has no point and gains ".00".
    if (after > 2) return f;
    if (dot == std::string::npos) f += '.';
    f.append(2 - after, '0');
    return f;
  }
  return std::string(s.substr(0, epos)) + "e" + std::to_string(e);
}
}  // namespace

// Every finite double reads back as itself from its value text, which is the
// reference's bytes, and today's two-decimal text wherever that text already
// reads back below the wide path: over the edges of the fast path, halfway
// points, two-decimal values of every size, denormals and random bits.
TEST(NumTextRaw, ValueReadsBackAndKeepsExactTwoDecimals) {
  // 35184372088832 is 2^45, the bound of the two-decimal comparison further down, listed with the
  // double just below it.
  std::vector<double> vals = {0.005, 0.015, 1e15, std::nextafter(1e15, 0.0), std::nextafter(1e15, kInf),
                              9007199254740992.0, 9007199254740993.0, 1.8446744073709552e17,
                              18446744073709551616.0 / 100.0, 1e300, std::numeric_limits<double>::max(),
                              std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::min(),
                              35184372088832.0, std::nextafter(35184372088832.0, 0.0)};
  for (int e = -1074; e <= 1023; ++e) vals.push_back(std::ldexp(1.0, e));
  for (int e = -30; e <= 30; ++e) {
    const double ten = std::pow(10.0, e);
    for (double w : {ten, std::nextafter(ten, 0.0), std::nextafter(ten, kInf)}) vals.push_back(w);
  }
  std::mt19937_64 g(13);
  std::uniform_int_distribution<int> mag(-9, 20);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int i = 0; i < 1000000; ++i) {
    std::uint64_t bits = g();
    double r;
    std::memcpy(&r, &bits, sizeof r);
    vals.push_back(r);
    vals.push_back(unit(g) * std::pow(10.0, mag(g)));
    // values of two decimals or fewer, read as a parser reads "1234.56"
    const std::int64_t k = static_cast<std::int64_t>(g() >> (g() % 64));
    // The random shift spreads k over all bit lengths instead of crowding it at 19 digits. The
    // remainders then keep the first value below 10^15 and the second below 1000.
    vals.push_back(static_cast<double>(k % 100000000000000000) / 100.0);
    vals.push_back(static_cast<double>(k % 100000) / 100.0);
  }
  const std::size_t n = vals.size();
  // The count is fixed beforehand because the loop appends to the vector it reads. Indices also
  // outlast a reallocation, which the iterators of a range-for would not.
  for (std::size_t i = 0; i < n; ++i) vals.push_back(-vals[i]);
  std::size_t wrong = 0;
  for (double v : vals) {
    char buf[t::kValueMax];
    const std::string got(buf, t::write_value(buf, v));
    if (!std::isfinite(v)) {
      if (got != "0.00" && ++wrong <= 5) ADD_FAILURE() << "not finite: " << got;
      // A value that is not finite cannot read back from 0.00, so the checks below do not apply to
      // it.
      continue;
    }
    // from_chars leaves its target untouched on failure, so starting at 1 keeps an unreadable text
    // from passing for a zero.
    double back = 1;
    const auto r = std::from_chars(got.data(), got.data() + got.size(), back);
    // The end pointer is checked as well, since a text with trailing characters could still yield
    // the right number.
    if ((r.ptr != got.data() + got.size() || back != v) && ++wrong <= 5)
      ADD_FAILURE() << "v=" << v << " wrote " << got << " read back " << back;
    const std::string want = value_reference(v);
    if (got != want && ++wrong <= 5) ADD_FAILURE() << "v=" << v << " got " << got << " want " << want;
    if (got.size() > 24 && ++wrong <= 5) ADD_FAILURE() << "too wide " << got;
    if (std::fabs(v) < 35184372088832.0) {
      char old[32];
      const std::string two(old, t::write_two_decimals(old, v));
      double tb = 1;
      std::from_chars(two.data(), two.data() + two.size(), tb);
      // Holds in both directions: two decimals that read back must be the value text, and two
      // decimals that lose something must not be. For 1.5 both texts are 1.50; for 0.125 the short
      // one is 0.13 and the value text has to differ.
      if ((tb == v) != (got == two) && ++wrong <= 5) ADD_FAILURE() << "v=" << v << " two " << two << " value " << got;
    }
  }
  EXPECT_EQ(wrong, 0u) << "of " << vals.size();
}

TEST(NumText, DerivedTexts) {
  // Rounding to fifteen digits removes the noise of arithmetic: 4.999999999999996 has sixteen
  // digits and becomes 5.00. Values with fewer digits pass unchanged, such as 0.125 and -2.966.
  const Case cases[] = {
      {0.6000000000000001, "0.60"}, {57.900000000000006, "57.90"}, {4.999999999999996, "5.00"},
      {0.15000000000000002, "0.15"}, {1.1999999999999997, "1.20"}, {0.125, "0.125"},
      {0.0123456789012345678, "0.0123456789012346"}, {-2.966, "-2.966"}, {1e-7, "1e-7"},
      {1.8446744073709552e17, "1.84467440737096e17"}, {1e300, "1e300"}, {0.0, "0.00"},
      {-0.0, "0.00"},        {kNaN, "0.00"},          {kInf, "0.00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(t::derived_text(c.v), c.want) << c.v;
    std::string o;
    t::put_derived(o, "=", c.v);
    EXPECT_EQ(o, std::string("=") + c.want);
  }
}

// Labels: two decimals where they show two significant digits, two
// significant digits below, the value's own text from 2^45.
TEST(NumText, LabelTexts) {
  // 16.111 keeps two decimals, but 0.0833333 would show only one significant digit that way and
  // becomes 0.083. Rounding can leave a trailing zero that is kept, as in 0.00030 for 0.000296,
  // while 0.05 and 0.07 are already exact and gain none.
  const Case cases[] = {
      {16.111111111111111, "16.11"}, {-2.966, "-2.97"},      {0.6000000000000001, "0.60"},
      {0.1, "0.10"},                 {0.0999, "0.10"},       {0.0833333, "0.083"},
      {0.05, "0.05"},                {0.07, "0.07"},         {0.0049, "0.0049"},
      {0.00123456, "0.0012"},        {-0.001, "-0.001"},     {-0.0045678, "-0.0046"},
      {0.000296, "0.00030"},         {-0.0196, "-0.020"},    {40 * 1e-6, "0.00004"},
      {0.0000596, "0.00006"},        {1.96e-7, "2.0e-7"},
      {1e-7, "1e-7"},                {1.23456e-7, "1.2e-7"}, {5e-324, "4.9e-324"},
      {35184372088831.99, "35184372088831.99"}, {999999999999999.0, "999999999999999.00"},
      {1e15, "1000000000000000.00"}, {1.85e17, "1.85e17"},   {-1e300, "-1e300"},
      {0.0, "0.00"},                 {-0.0, "0.00"},         {kNaN, "0.00"},
      {kInf, "0.00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(t::label_text(c.v), c.want) << c.v;
    std::string o;
    t::put_lbl(o, "=", c.v);
    EXPECT_EQ(o, std::string("=") + c.want);
  }
  // No value other than 0 reads as 0, and a small one is off by less than
  // half a unit of its second digit.
  std::mt19937_64 g(19);
  std::uniform_real_distribution<double> unit(-1, 1);
  for (int i = 0; i < 100000; ++i) {
    // The factor 0.1 keeps the magnitude below 0.1, where labels show two significant digits, and
    // the exponent takes it down to about 1e-300.
    const double v = unit(g) * std::pow(10.0, -static_cast<int>(g() % 300)) * 0.1;
    if (v == 0) continue;
    const std::string s = t::label_text(v);
    double back = 0;
    std::from_chars(s.data(), s.data() + s.size(), back);
    ASSERT_NE(back, 0.0) << v << " " << s;
    // Denormals are left out of the bound because they carry fewer bits of precision. The bound
    // itself is the worst case of two digits: half a unit on a leading 10 is 0.5 / 10, or 5
    // percent.
    if (std::fabs(v) >= std::numeric_limits<double>::min()) {
      ASSERT_LE(std::fabs(back - v), 0.05 * std::fabs(v)) << v << " " << s;
    }
  }
}

// The compact label of the value-labelled families: two decimals of the
// thousands, millions, billions or trillions, and past a thousand trillions
// the value's own leading digits with the exponent.
TEST(NumText, CompactLabelTexts) {
  // The suffix is chosen before rounding, so 999.999 shows 1000.00 and 999999.999 shows 1000.00k.
  // In the exponent form digits are cut and not rounded at the top of the range: 1.796e308 gives
  // 1.79e308, as 1.80e308 would exceed the largest double.
  const Case cases[] = {
      {1234.5, "1.23k"},    {1500000, "1.50M"},  {-2500, "-2.50k"},   {999.999, "1000.00"},
      {0.125, "0.13"},      {-0.001, "-0.001"},  {0.0049, "0.0049"},  {0.0356, "0.036"}, {0.05, "0.05"}, {-0.012, "-0.012"},  {1e-300, "1e-300"}, {-4.9e-324, "-4.9e-324"},   {80, "80.00"},       {-1e6, "-1.00M"},
      {999999.999, "1000.00k"}, {1.2345e12, "1.23T"},  {2.0707949957614855e13, "20.71T"},
      {8.073140890233031e11, "807.31B"}, {-4.5e9, "-4.50B"}, {999.99e12, "999.99T"},
      {1e15, "1e15"},       {3.5e19, "3.5e19"},  {6.02e23, "6.02e23"}, {-1.85e23, "-1.85e23"},
      {1e23, "1e23"},       {1.7976931348623157e308, "1.79e308"}, {-1.796e308, "-1.79e308"}, {1.794e308, "1.79e308"},
      {kNaN, "0.00"},       {kInf, "0.00"},
  };
  for (const auto& c : cases) {
    std::string o;
    t::append_compact_label(o, c.v);
    EXPECT_EQ(o, c.want) << c.v;
  }
  // Read back with its suffix, every label keeps the value's leading digits.
  std::mt19937_64 g(23);
  std::uniform_real_distribution<double> unit(-10, 10);
  for (int i = 0; i < 100000; ++i) {
    // from the subnormal numbers to the largest doubles
    const double v = unit(g) * std::pow(10.0, static_cast<int>(g() % 630) - 323);
    char buf[t::kValueMax];
    const char* end = t::write_compact_label(buf, v);
    double back = 0;
    const auto r = std::from_chars(buf, end, back);
    // from_chars stops at the suffix, so the character there gives the factor. A label read to its
    // end has factor 1, and any letter other than k, M or B counts as trillions.
    const double unit_of = r.ptr == end ? 1.0 : *r.ptr == 'k' ? 1e3 : *r.ptr == 'M' ? 1e6 : *r.ptr == 'B' ? 1e9 : 1e12;
    // Nine characters is reached by texts such as -4.9e-324 and -1000.00k.
    ASSERT_LE(end - buf, 9) << v;
    // below 0.1 two leading digits, above it two decimals
    const double within = std::fabs(v) < 0.1 ? 0.05 * std::fabs(v) : 0.005 * std::fabs(v) + 0.005;
    ASSERT_LE(std::fabs(back * unit_of - v), within) << v << " " << std::string(buf, static_cast<std::size_t>(end - buf));
  }
}

// A derived value's text is the value to fifteen significant digits (within
// half a unit of the fifteenth), in the value layout; wherever the value's
// own shortest digits are fifteen or fewer it is the value text itself.
TEST(NumTextRaw, DerivedIsTheValueToFifteenDigits) {
  std::vector<double> vals;
  std::mt19937_64 g(17);
  std::uniform_int_distribution<int> mag(-9, 20);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int i = 0; i < 300000; ++i) {
    std::uint64_t bits = g();
    double r;
    std::memcpy(&r, &bits, sizeof r);
    if (std::isfinite(r) && r != 0) vals.push_back(r);
    vals.push_back(unit(g) * std::pow(10.0, mag(g)));
    const double k = static_cast<double>(g() % 1000000) / 1000.0;  // three decimals, as data gives them
    // At most six significant digits, so these must come out the same from write_derived and
    // value_text.
    vals.push_back(k);
    // The division and the multiplication each round, so the result can land on a double beside k
    // that needs 16 or 17 digits.
    vals.push_back(k / 3.0 * 3.0);  // the same after arithmetic
  }
  std::size_t wrong = 0;
  for (double v : vals) {
    if (v == 0) continue;
    char buf[t::kValueMax];
    const std::string got(buf, t::write_derived(buf, v));
    double back = 0;
    std::from_chars(got.data(), got.data() + got.size(), back);
    // A precision of 14 means one digit before the point and 14 after, fifteen in all. Comparing
    // both numbers in that form checks that the text lost nothing within fifteen digits, whatever
    // layout it used.
    char ref[40];
    const char* e = std::to_chars(ref, ref + sizeof ref, back, std::chars_format::scientific, 14).ptr;
    char own[40];
    const char* f = std::to_chars(own, own + sizeof own, v, std::chars_format::scientific, 14).ptr;
    if (std::string_view(ref, static_cast<std::size_t>(e - ref)) != std::string_view(own, static_cast<std::size_t>(f - own)) &&
        ++wrong <= 5)
      ADD_FAILURE() << "v=" << v << " derived " << got;
    if (got.size() > 24 && ++wrong <= 5) ADD_FAILURE() << "too wide " << got;
    char sh[40];
    const char* s = std::to_chars(sh, sh + sizeof sh, v, std::chars_format::scientific).ptr;
    const std::string_view shv(sh, static_cast<std::size_t>(s - sh));
    // The place of the e counts the characters before it, from which the point is taken off: in
    // 1.5e+00 the e stands at 3, leaving two digits.
    const std::size_t sig = shv.find('e') - (shv.find('.') != std::string_view::npos ? 1 : 0);
    if (sig <= 15 && got != t::value_text(v) && ++wrong <= 5)
      ADD_FAILURE() << "v=" << v << " derived " << got << " value " << t::value_text(v);
  }
  EXPECT_EQ(wrong, 0u) << "of " << vals.size();
}
