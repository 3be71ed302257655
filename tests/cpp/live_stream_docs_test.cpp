// The LiveStream documentation records as registered at load.
#include <gtest/gtest.h>

#include <string>

#include "services/registry/doc_record.hpp"

using namespace korv;

// Each wanted record is looked up by scanning the whole registry, so the test depends on names and
// not on registration order.
TEST(LiveStreamDocs, FiveRecordsWithTheirParametersAndAliases) {
  struct Want {
    const char* name;
    std::size_t params;
    std::string aliases;
    const char* first_param;
  } want[] = {{"LiveStream", 6, "", "kind"},
              {"LiveStream.push", 2, "append,add_point", "x"},
              {"LiveStream.extend", 2, "add_points,append_many", "xs"},
              {"LiveStream.clear", 0, "reset", nullptr},
              {"LiveStream.render", 0, "snapshot,to_chart", nullptr}};
  for (const auto& w : want) {
    // Counts matches because a missing record would run none of the checks inside the callback and
    // pass unnoticed; exactly one also catches a double registration.
    int seen = 0;
    docs::doc_records.for_each([&](const docs::DocRecord& r) {
      if (r.name != w.name) return;
      ++seen;
      EXPECT_EQ(r.category, "chart_method");
      EXPECT_EQ(r.page, "config/streaming.md");
      EXPECT_EQ(r.params.size(), w.params) << w.name;
      if (w.first_param) {
        EXPECT_EQ(r.params[0].name, w.first_param);
      }
      std::string al;
      // Joins the aliases in stored order, so "append" then "add_point" must read
      // "append,add_point"; swapped aliases fail.
      for (auto a : r.aliases) al += (al.empty() ? "" : ",") + std::string(a);
      EXPECT_EQ(al, w.aliases) << w.name;
      EXPECT_FALSE(r.en.empty());
      EXPECT_FALSE(r.fr.empty());
    });
    EXPECT_EQ(seen, 1) << w.name;
  }
}
