/*
 * Pins leading_request_text, which shortens the lists of a JSON request directly in its text,
 * without a parse. Each case passes a limit of 4 and compares the result byte for byte, or expects
 * no result where the text cannot be read. Besides the plain cut of each list, a flat list of grid
 * cells has to follow the cut of the axes it belongs to.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/plot/statistical/common/page_budget.hpp"

using namespace korv::plot;

namespace {

// n whole numbers counting up from `from`: numbers(3, 10) gives [10,11,12]. As each value tells
// its own position, a cell kept from the wrong place shows at once.
std::string numbers(std::size_t n, std::size_t from = 0) {
  std::string out = "[";
  for (std::size_t i = 0; i < n; ++i) out += (i ? "," : "") + std::to_string(from + i);
  return out + "]";
}

std::string names(const char* prefix, std::size_t n) {
  std::string out = "[";
  for (std::size_t i = 0; i < n; ++i) out += std::string(i ? "," : "") + "\"" + prefix + std::to_string(i) + "\"";
  return out + "]";
}

}  // namespace

// A request cut from its text keeps what its parsed form cut to the same
// items holds, whatever lies between them.
TEST(PageBudgetText, ListsAreCutToTheirLeadingItemsAtEachDepth) {
  struct Case {
    const char* what;
    std::string text, want;
  };
  // Strings are the trap here: a bracket, comma or escaped quote inside one must not count as
  // structure. The expected texts also drop blanks between items but copy numbers and words as
  // written, so NaN and 1e5 come through unchanged.
  const std::vector<Case> cases{
      {"lists at each depth, a name past them kept",
       R"({"a":[1,2,3,4,5,6],"t":"x]\"[","o":{"l":[7,8,9,10,11]}})", R"({"a":[1,2,3,4],"t":"x]\"[","o":{"l":[7,8,9,10]}})"},
      {"lists of lists", R"({"s":[[1,2,3,4,5],[6,7,8,9,10],[1,1,1,1,1],[2,2,2,2,2],[3,3,3,3,3]]})",
       R"({"s":[[1,2,3,4],[6,7,8,9],[1,1,1,1],[2,2,2,2]]})"},
      {"spaces and lines", " {\n \"a\" : [ 1 , 2 ,\t3 , 4 , 5 ] ,\r\n \"b\" : \"] ,\" } ",
       R"({"a":[1,2,3,4],"b":"] ,"})"},
      {"names with quotes, escapes and brackets", R"({"l":["a\\\"]","b[{","c\"}","d\u00e9","e"]})",
       R"({"l":["a\\\"]","b[{","c\"}","d\u00e9"]})"},
      {"words as given", R"({"v":[NaN,-Infinity,1e5,null,true,false]})", R"({"v":[NaN,-Infinity,1e5,null]})"},
      {"a list of records", R"({"r":[{"x":[1,2,3,4,5]},{"y":1},{},{"z":[]},{"w":2}]})",
       R"({"r":[{"x":[1,2,3,4]},{"y":1},{},{"z":[]}]})"},
      {"empty lists and objects", R"({"a":[],"b":{},"c":[[],[1]]})", R"({"a":[],"b":{},"c":[[],[1]]})"},
      {"a request that is a list", "[1,2,3,4,5,6]", "[1,2,3,4]"},
  };
  for (const Case& c : cases) {
    const auto got = leading_request_text(c.text, 4);
    // Stops the case before an empty optional is dereferenced.
    ASSERT_TRUE(got.has_value()) << c.what;
    EXPECT_EQ(*got, c.want) << c.what;
  }
}

// A grid's cells keep those of its leading rows and columns: two axes row
// by row, three with x fastest.
TEST(PageBudgetText, AGridKeepsTheCellsOfItsKeptRowsAndColumns) {
  const std::string two = "{\"labels\":" + names("r", 5) + ",\"col_labels\":" + names("c", 6) +
                          ",\"values\":" + numbers(30) + "}";
  // The kept cells are not the first 16 values: rows are 6 wide, so row 1 starts at 6 and its kept
  // cells are 6 to 9, with 4 and 5 left out.
  std::string cells = "[";
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) cells += (r || c ? "," : "") + std::to_string(r * 6 + c);
  EXPECT_EQ(leading_request_text(two, 4), "{\"labels\":" + names("r", 4) + ",\"col_labels\":" + names("c", 4) +
                                              ",\"values\":" + cells + "]}");

  // The axes hold 5, 6 and 7 items, so there are 5 * 6 * 7 = 210 cells. The differing lengths make
  // a swapped axis order give other numbers.
  const std::string three = "{\"x\":" + numbers(5) + ",\"y\":" + numbers(6, 10) + ",\"z\":" + numbers(7, 20) +
                            ",\"value\":" + numbers(210, 100) + "}";
  cells = "[";
  for (int z = 0; z < 4; ++z)
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) cells += (x || y || z ? "," : "") + std::to_string(100 + x + 5 * (y + 6 * z));
  EXPECT_EQ(leading_request_text(three, 4), "{\"x\":" + numbers(4) + ",\"y\":" + numbers(4, 10) + ",\"z\":" +
                                                numbers(4, 20) + ",\"value\":" + cells + "]}");
}

// A text the cut cannot read is not cut: the page is drawn whole, as the
// parse that reads it decides.
TEST(PageBudgetText, ATextItCannotReadIsNotCut) {
  // Well-formed, yet nested 200 lists deep: it is refused for its depth, unlike the others, which
  // are broken or empty.
  std::string deep(200, '[');
  deep += std::string(200, ']');
  for (const std::string& text : {std::string(R"({"a":[1,2})"), std::string(R"({"a":[1,2]} x)"),
                                  std::string(R"({"a" [1]})"), std::string(R"({"a":"open)"), deep, std::string()})
    EXPECT_FALSE(leading_request_text(text, 4).has_value()) << text.substr(0, 40);
}
