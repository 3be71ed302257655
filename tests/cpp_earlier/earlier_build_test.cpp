// What the earlier build's file says of itself where Python cannot look: its
// build and its API reference tree. Linked with the earlier edition, beside
// the C interface's poisoned-lock tests, which it runs too.
#include <gtest/gtest.h>

#include "services/docs/api_reference.hpp"
#include "services/registry/build_facts.hpp"

TEST(EarlierBuild, IsTheEarlierBuild) {
  EXPECT_EQ(korv::build::this_build(), korv::build::Build::earlier);
  EXPECT_EQ(korv::build::version(), "2.7.25");
}

TEST(EarlierBuild, ApiReferenceTreeCarriesItsVersion) {
  const auto tree = korv::docs::build_api_reference();
  ASSERT_TRUE(tree);
  EXPECT_EQ(tree->name, "Korvanth");
  EXPECT_EQ(tree->version, "2.7.25");
  EXPECT_EQ(tree->modules.size(), 5u);
}
