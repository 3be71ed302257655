// Every documentation record registered at load: names are unique, and each
// record carries both texts, a category and a page.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "services/registry/doc_record.hpp"

using namespace korv;

TEST(DocRecords, NamesAreUniqueAndRecordsComplete) {
  std::set<std::string> names;
  docs::doc_records.for_each([&](const docs::DocRecord& r) {
    EXPECT_TRUE(names.insert(std::string(r.name)).second) << "twice: " << r.name;
    EXPECT_FALSE(r.category.empty()) << r.name;
    EXPECT_FALSE(r.page.empty()) << r.name;
    EXPECT_FALSE(r.en.empty()) << r.name;
    EXPECT_FALSE(r.fr.empty()) << r.name;
    for (auto a : r.aliases) EXPECT_NE(a, r.name) << r.name;
  });
  EXPECT_TRUE(names.count("Table.groupby_agg"));
}
