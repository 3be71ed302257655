// The one-pass decimal reader against the library's converter, which gives
// the correctly rounded double for every text it reads.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "platform/text/decimal.hpp"

using korv::text::read_decimal;

namespace {

// Whether the reader and the library agree on the text (ending at its end)
// and, where it is read, on every bit of the value.
void expect_as_library(const std::string& s) {
  const char* b = s.data();
  const char* e = b + s.size();
  double got = 0;
  const char* at = read_decimal(b, e, got);
  double want = 0;
  const auto r = std::from_chars(b, e, want);
  const bool lib_reads = (r.ec == std::errc() || r.ec == std::errc::result_out_of_range) && r.ptr == e;
  ASSERT_EQ(at == e, lib_reads) << s;
  if (!lib_reads) return;
  if (r.ec == std::errc::result_out_of_range) want = std::strtod(s.c_str(), nullptr);
  std::uint64_t g, w;
  std::memcpy(&g, &got, 8);
  std::memcpy(&w, &want, 8);
  EXPECT_EQ(g, w) << s;
}

}  // namespace

TEST(DecimalText, HardCases) {
  const char* cases[] = {
      // halfway between two doubles, and one unit either side of it
      "9007199254740993", "9007199254740992.5", "9007199254740993.0000000001", "2.2250738585072011e-308",
      "4.9406564584124654e-324", "1.7976931348623157e308", "1.7976931348623159e308", "1e23", "8.589973e9",
      "0.1", "0.30000000000000004", "123456789012345678", "1234567890123456789", "12345678901234567890",
      "99999999999999999999", "0.000000000000000000000000000001", "1e-27", "1e27", "1e-28", "1e28",
      "7.0e-10", "3.0000000001", "2.9999999999", "1.", ".5", "1.e5", "00000000000000000000001.5", "0.00012345678",
      "123456781234567812345678", "1.2345678123456781234", "0e999", "0.0", "000", "1e400", "1e-400",
      // not numbers on their own
      ".", "e5", "1e", "1e+", "1.2.3", "1e5.5", "", "..5", "1x",
  };
  for (const char* c : cases) expect_as_library(c);
}

TEST(DecimalText, StopsAtTheFirstByteAfterTheNumber) {
  struct C {
    const char* in;
    std::size_t read;  // bytes read, or 0 for none
    double v;
  };
  const C cases[] = {{"12,3", 2, 12}, {"1.5e3\r", 5, 1500}, {"7e,", 0, 0}, {"2.5.1", 3, 2.5}, {"12345678,9", 8, 12345678}};
  for (const C& c : cases) {
    double v = 0;
    const char* at = read_decimal(c.in, c.in + std::strlen(c.in), v);
    if (c.read == 0) {
      EXPECT_EQ(at, nullptr) << c.in;
    } else {
      ASSERT_NE(at, nullptr) << c.in;
      EXPECT_EQ(std::size_t(at - c.in), c.read) << c.in;
      EXPECT_EQ(v, c.v) << c.in;
    }
  }
}

TEST(DecimalText, AgreesWithTheLibraryOnRandomTexts) {
  std::mt19937_64 rng(20261227);
  char buf[64];
  for (int i = 0; i < 300000; ++i) {
    std::string s;
    switch (i % 3) {
      case 0: {  // shortest forms of random doubles
        const std::uint64_t bits = rng() & ~(std::uint64_t{1} << 63);
        double d;
        std::memcpy(&d, &bits, 8);
        if (d != d || d - d != 0) continue;
        s.assign(buf, std::to_chars(buf, buf + sizeof buf, d).ptr);
        break;
      }
      case 1: {  // fixed forms near the range of the one-product path
        const double d = double(rng() >> 11) * 0x1p-53 * std::pow(10.0, int(rng() % 40) - 20);
        s.assign(buf, std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed).ptr);
        break;
      }
      default: {  // digit strings with a point and an exponent anywhere
        const int n = 1 + int(rng() % 24);
        for (int k = 0; k < n; ++k) s += char('0' + rng() % 10);
        if (rng() % 2) s.insert(rng() % (s.size() + 1), 1, '.');
        if (rng() % 2) s += "e" + std::string(rng() % 2 ? "-" : "") + std::to_string(rng() % 60);
      }
    }
    expect_as_library(s);
  }
}
