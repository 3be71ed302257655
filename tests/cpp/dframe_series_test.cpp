/*
 * Pins the text, key and position rules of the dframe columns, from number formatting and parsing
 * to inference, row picking, hashing and signed indexes. The first three tests walk tables of
 * cases, so a new rule is one more row. Inference and picking are read back as strings, so a
 * change in cell formatting can fail them too.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "services/data/dframe/mod.hpp"
#include "services/data/dframe/series.hpp"

using namespace korv::data;

TEST(DFrameSeries, FormatNumber) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Snapping to a whole number is one-sided: 3.0000000001 prints as 3, but 2.9999999999, just as
  // close from below, keeps its digits.
  const std::pair<double, const char*> cases[] = {
      {3.0, "3"}, {-0.0, "0"}, {1e-10, "0"}, {-1e-10, "0"}, {3.0000000001, "3"},
      {2.9999999999, "2.9999999999"}, {0.5, "0.5"}, {0.1 + 0.2, "0.30000000000000004"},
      {nan, ""}, {inf, "inf"}, {-inf, "-inf"}, {-7.0, "-7"},
      // Whole values past the 64-bit range keep their digits.
      {1e20, "100000000000000000000"}, {-1e20, "-100000000000000000000"},
      {9223372036854775807.0, "9223372036854776000"},
  };
  for (const auto& [x, want] : cases) EXPECT_EQ(format_number(x), want) << x;
}

TEST(DFrameSeries, ParseNumber) {
  struct C {
    const char* in;
    bool ok;
    double v;
  };
  // The whole string must be the number, with no trimming. An exponent out of range is still
  // accepted and saturates: 1e400 to infinity, 1e-400 to zero.
  const C cases[] = {
      {"1", true, 1}, {"1.", true, 1}, {".5", true, 0.5}, {"-2.5e3", true, -2500}, {"+4", true, 4},
      {"1E-2", true, 0.01}, {"1e400", true, std::numeric_limits<double>::infinity()}, {"1e-400", true, 0.0},
      {"INF", true, std::numeric_limits<double>::infinity()}, {"-Infinity", true, -std::numeric_limits<double>::infinity()},
      {".", false, 0}, {"", false, 0}, {" 1", false, 0}, {"1 ", false, 0}, {"0x10", false, 0}, {"1_000", false, 0},
      {"1,000", false, 0}, {"e5", false, 0}, {"1e", false, 0}, {"--1", false, 0}, {"+-1", false, 0}, {"nan(1)", false, 0},
      {"infinit", false, 0},
  };
  for (const C& c : cases) {
    const auto r = parse_number(c.in);
    EXPECT_EQ(r.has_value(), c.ok) << c.in;
    if (r && c.ok) {
      EXPECT_EQ(*r, c.v) << c.in;
    }
  }
  // NaN equals nothing, itself included, so the table's EXPECT_EQ could not hold it.
  EXPECT_TRUE(std::isnan(*parse_number("-NaN")));
}

namespace {
Column infer(std::vector<std::string> v) { return infer_column_from_strings(Column::text_owned(std::move(v)).texts()); }
}  // namespace

TEST(DFrameSeries, Inference) {
  struct C {
    std::vector<std::string> in;
    ColKind kind;
    std::vector<std::string> cells;
  };
  // One cell that fits neither kind, or a mix of both, turns the whole column to Text with its
  // strings unchanged. Blanks read as false among booleans and as missing among numbers.
  const C cases[] = {
      {{}, ColKind::Num, {}},
      {{"", ""}, ColKind::Num, {"", ""}},
      {{"TRUE", "", "false"}, ColKind::Bool, {"true", "false", "false"}},
      {{"1e3", "-inf", "NaN"}, ColKind::Num, {"1000", "-inf", ""}},
      {{" 1"}, ColKind::Text, {" 1"}},
      {{"1", "x"}, ColKind::Text, {"1", "x"}},
      {{"true", "1"}, ColKind::Text, {"true", "1"}},
      {{"tru"}, ColKind::Text, {"tru"}},
  };
  for (const C& c : cases) {
    const Column col = infer(c.in);
    EXPECT_EQ(col.kind(), c.kind);
    ASSERT_EQ(col.size(), c.cells.size());
    for (std::size_t i = 0; i < c.cells.size(); ++i) EXPECT_EQ(format_cell(col, i), c.cells[i]);
  }
  // The parallel road gives what the sequential road gives.
  std::vector<std::string> big(60000);
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = std::to_string(i) + ".25";
  const Column b = infer(big);
  ASSERT_EQ(b.kind(), ColKind::Num);
  for (std::size_t i = 0; i < big.size(); i += 977) EXPECT_EQ(b.nums()[i], double(i) + 0.25);
  // The bad cell is the very last, so a parallel scan that dropped its final stretch would still
  // answer Num.
  big[59999] = "x";
  EXPECT_EQ(infer(big).kind(), ColKind::Text);
}

TEST(DFrameSeries, TakeReadsShortColumnsAsMissing) {
  const Column n = Column::num({1, 2});
  const Column t = Column::text_owned({"a"});
  const Column b = Column::boolean({1});
  // Row 5 lies past all three columns, row 1 past the one-row text and boolean ones.
  const std::vector<std::uint64_t> idx = {1, 0, 5, 1};
  EXPECT_EQ(column_as_strings(column_take(n, idx)), (std::vector<std::string>{"2", "1", "", "2"}));
  EXPECT_EQ(column_as_strings(column_take(t, idx)), (std::vector<std::string>{"", "a", "", ""}));
  EXPECT_EQ(column_as_strings(column_take(b, idx)), (std::vector<std::string>{"false", "true", "false", "false"}));
}

TEST(DFrameSeries, RowHash) {
  EXPECT_EQ(row_hash({}, 0), 0u);
  // -0.0 is the key 0.0; NaNs are one key when their bits are.
  const double neg_nan = -std::numeric_limits<double>::quiet_NaN();
  const Column z = Column::num({0.0, -0.0, 1.0, std::numeric_limits<double>::quiet_NaN(), neg_nan});
  EXPECT_EQ(row_hash({&z}, 0), row_hash({&z}, 1));
  EXPECT_TRUE(key_cells_equal(z, 0, z, 1));
  EXPECT_NE(row_hash({&z}, 0), row_hash({&z}, 2));
  EXPECT_FALSE(key_cells_equal(z, 1, z, 2));
  EXPECT_TRUE(key_cells_equal(z, 3, z, 3));
  EXPECT_FALSE(key_cells_equal(z, 3, z, 4));
  const Column one = Column::boolean({0});
  EXPECT_FALSE(key_cells_equal(z, 0, one, 0));
  // Texts longer than one word fold every byte.
  const Column t = Column::text_owned({"abcdefghij", "abcdefghik", "abcdefghij"});
  // The first nine bytes agree, so a hash of the first eight alone would fail here.
  EXPECT_NE(row_hash({&t}, 0), row_hash({&t}, 1));
  EXPECT_EQ(row_hash({&t}, 0), row_hash({&t}, 2));
}

TEST(DFrameSeries, RowPosition) {
  EXPECT_EQ(row_position(-1, 3), 2u);
  EXPECT_EQ(row_position(-3, 3), 0u);
  EXPECT_EQ(row_position(2, 3), 2u);
  // For 3 rows the valid range is -3 to 2. The int64 minimum has no positive counterpart, so a
  // check that negated the index would overflow.
  for (std::int64_t bad : {std::int64_t(3), std::int64_t(-4), std::numeric_limits<std::int64_t>::min()}) EXPECT_ANY_THROW(row_position(bad, 3));
  try {
    // The loop above settles that -4 throws; this pins the message, which quotes the index as
    // passed.
    row_position(-4, 3);
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "row index -4 out of range for a frame with 3 rows");
  }
}
