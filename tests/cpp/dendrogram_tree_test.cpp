/*
 * Checks the tree that build_dendrogram_tree makes, either by clustering matrix rows or by
 * following parent names, and the functions that read it. Nodes refer to each other by index; in a
 * clustered tree the leaves take the first indices and the merges follow. layout_dendrogram writes
 * x and y into those same nodes, so it needs a built tree. Small cases carry numbers worked out by
 * hand, while the random ones compare ordered_leaves with a sort by root path.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "services/plot/statistical/dendrogram/dendrogram_record.hpp"

using namespace korv::plot;

namespace {

// The tests fill this as an aggregate, so the order labels, parents, matrix, k decides what each
// brace means. Leaving k out asks for three clusters.
struct Input {
  std::vector<std::string> labels;
  std::vector<std::string> parents;
  std::vector<std::vector<double>> matrix;
  std::uint64_t k = 3;
  DendrogramSpec spec() const {
    DendrogramSpec s;
    s.labels = labels;
    s.parents = parents;
    s.matrix = matrix;
    s.k = k;
    return s;
  }
};

using Idx = std::vector<std::size_t>;

}  // namespace

TEST(DendrogramTree, ClusteredThreeRowsWorkedExample) {
  // A and B are 1 apart and merge first, as node 3. C is 3 from A and 2 from B, so the root, node
  // 4, gets the average, 2.5.
  Input in{{"A", "B", "C"}, {}, {{0}, {1}, {3}}, 2};
  auto t = build_dendrogram_tree(in.spec());
  ASSERT_TRUE(t);
  ASSERT_EQ(t->nodes.size(), 5u);
  EXPECT_EQ(t->nodes[3].children, (Idx{0, 1}));
  EXPECT_DOUBLE_EQ(t->nodes[3].height, 1.0);
  // The lower index comes first among the children, which puts C to the left of the A and B merge.
  EXPECT_EQ(t->nodes[4].children, (Idx{2, 3}));
  EXPECT_DOUBLE_EQ(t->nodes[4].height, 2.5);
  EXPECT_EQ(t->roots, (Idx{4}));
  // Cutting into two clusters leaves C alone and A with B. C is the leftmost leaf and has number
  // 0. The root joins both clusters, so it counts as unclustered.
  EXPECT_EQ(t->nodes[2].cluster, 0u);
  EXPECT_EQ(t->nodes[0].cluster, 1u);
  EXPECT_EQ(t->nodes[1].cluster, 1u);
  EXPECT_EQ(t->nodes[3].cluster, 1u);
  EXPECT_FALSE(t->nodes[3].unclustered);
  EXPECT_TRUE(t->nodes[4].unclustered);
  EXPECT_EQ(t->nodes[0].depth, 2u);
  EXPECT_EQ(t->nodes[2].depth, 1u);
  EXPECT_EQ(ordered_leaves(t->nodes), (Idx{2, 0, 1}));
  EXPECT_TRUE(root_path_less(t->nodes, 2, 0));
  EXPECT_FALSE(root_path_less(t->nodes, 1, 0));
  // The drawing area runs from x = 20 to 820 - 40 = 780 and from y = 32 to 480 - 48 = 432. Three
  // leaves in display order then stand 380 apart.
  layout_dendrogram(*t, 820, 480, 20, 40, 32, 48);
  EXPECT_DOUBLE_EQ(t->nodes[2].x, 20);
  EXPECT_DOUBLE_EQ(t->nodes[0].x, 400);
  EXPECT_DOUBLE_EQ(t->nodes[1].x, 780);
  // A parent sits midway between its children: (400 + 780) / 2 = 590, then (20 + 590) / 2 = 305.
  // Its y follows its height: 432 - 400 * 1.0 / 2.5 = 272.
  EXPECT_DOUBLE_EQ(t->nodes[3].x, 590);
  EXPECT_DOUBLE_EQ(t->nodes[3].y, 272);
  EXPECT_DOUBLE_EQ(t->nodes[4].x, 305);
  EXPECT_DOUBLE_EQ(t->nodes[4].y, 32);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(t->nodes[i].y, 432);
}

TEST(DendrogramTree, ParentLinksWorkedExample) {
  Input in{{"Root", "A", "B", "A1"}, {"", "Root", "Root", "A"}, {}};
  auto t = build_dendrogram_tree(in.spec());
  ASSERT_TRUE(t);
  EXPECT_EQ(t->roots, (Idx{0}));
  const std::vector<std::uint64_t> depths{0, 1, 1, 2};
  // With parent links the height is the deepest level minus the node's own depth, so B is a leaf
  // yet has height 2 - 1 = 1.
  const std::vector<double> heights{2, 1, 1, 0};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(t->nodes[i].depth, depths[i]);
    EXPECT_DOUBLE_EQ(t->nodes[i].height, heights[i]);
    // The default k of 3 does not split a linked tree: everything below one root shares its
    // cluster.
    EXPECT_EQ(t->nodes[i].cluster, 0u);
    EXPECT_FALSE(t->nodes[i].unclustered);
  }
  EXPECT_EQ(ordered_leaves(t->nodes), (Idx{3, 2}));
  layout_dendrogram(*t, 820, 480, 20, 40, 32, 48);
  EXPECT_DOUBLE_EQ(t->nodes[3].x, 20);
  EXPECT_DOUBLE_EQ(t->nodes[3].y, 432);
  EXPECT_DOUBLE_EQ(t->nodes[2].x, 780);
  // B is drawn at its own height, 432 - 400 * 1 / 2 = 232, and not on the bottom line with A1.
  EXPECT_DOUBLE_EQ(t->nodes[2].y, 232);
  EXPECT_DOUBLE_EQ(t->nodes[1].x, 20);
  EXPECT_DOUBLE_EQ(t->nodes[1].y, 232);
  EXPECT_DOUBLE_EQ(t->nodes[0].x, 400);
  EXPECT_DOUBLE_EQ(t->nodes[0].y, 32);
}

TEST(DendrogramTree, EveryParentUnknownMakesRootsAtTheTop) {
  Input in{{"a", "b", "c"}, {"", "zzz", ""}, {}};
  auto t = build_dendrogram_tree(in.spec());
  ASSERT_TRUE(t);
  EXPECT_EQ(t->roots, (Idx{0, 1, 2}));
  layout_dendrogram(*t, 820, 480, 20, 40, 32, 48);
  for (std::size_t i = 0; i < 3; ++i) {
    // All depths are 0 here, yet the height is 1 and not 0, so dividing by the greatest height
    // stays defined and the roots land on the top line.
    EXPECT_DOUBLE_EQ(t->nodes[i].height, 1.0);
    EXPECT_EQ(t->nodes[i].cluster, i);
    EXPECT_DOUBLE_EQ(t->nodes[i].y, 32);
  }
}

TEST(DendrogramTree, ClusterCountTable) {
  // k -> number of distinct clusters among the leaves and unclustered merges.
  struct Case {
    std::uint64_t k;
    std::size_t clusters;
    std::size_t unclustered;
  };
  // k is held between 1 and the number of leaves: 0 acts as 1 and 9 acts as 3. Cutting into c
  // clusters leaves c - 1 merges above the cut.
  for (const Case c : {Case{0, 1, 0}, Case{1, 1, 0}, Case{2, 2, 1}, Case{3, 3, 2}, Case{9, 3, 2}}) {
    Input in{{"A", "B", "C"}, {}, {{0}, {1}, {3}}, c.k};
    auto t = build_dendrogram_tree(in.spec());
    ASSERT_TRUE(t);
    std::vector<bool> seen(3, false);
    std::size_t distinct = 0, uncl = 0;
    for (std::size_t i = 0; i < 3; ++i)
      if (!seen[t->nodes[i].cluster]) seen[t->nodes[i].cluster] = true, ++distinct;
    for (std::size_t i = 3; i < 5; ++i) uncl += t->nodes[i].unclustered;
    EXPECT_EQ(distinct, c.clusters) << c.k;
    EXPECT_EQ(uncl, c.unclustered) << c.k;
  }
}

TEST(DendrogramTree, IdenticalRowsMergeFirstPairFirst) {
  // Every pair is at distance 0, so only the tie rule decides: the pair with the lowest indices
  // merges first.
  Input in{{"a", "b", "c"}, {}, {{5, 5}, {5, 5}, {5, 5}}};
  auto t = build_dendrogram_tree(in.spec());
  ASSERT_TRUE(t);
  EXPECT_EQ(t->nodes[3].children, (Idx{0, 1}));
  EXPECT_DOUBLE_EQ(t->nodes[3].height, 0.0);
  EXPECT_EQ(t->nodes[4].children, (Idx{2, 3}));
}

TEST(DendrogramTree, ExtraRowsOrLabelsAreIgnoredAndOneRowIsOneLeaf) {
  // The shorter of labels and rows sets the leaf count: two leaves and one merge make three nodes
  // in both cases.
  Input more_labels{{"a", "b", "c", "d"}, {}, {{0}, {1}}};
  EXPECT_EQ(build_dendrogram_tree(more_labels.spec())->nodes.size(), 3u);
  Input more_rows{{"a", "b"}, {}, {{0}, {1}, {2}, {3}}};
  EXPECT_EQ(build_dendrogram_tree(more_rows.spec())->nodes.size(), 3u);
  Input one{{"solo"}, {}, {{1, 2}}};
  auto t = build_dendrogram_tree(one.spec());
  ASSERT_TRUE(t);
  ASSERT_EQ(t->nodes.size(), 1u);
  EXPECT_EQ(t->roots, (Idx{0}));
  // A single leaf has no neighbour to be spaced from and goes to the left edge.
  layout_dendrogram(*t, 820, 480, 20, 40, 32, 48);
  EXPECT_DOUBLE_EQ(t->nodes[0].x, 20);
}

TEST(DendrogramTree, MatrixWinsOverParentsAndNothingGivesNoTree) {
  // Parent links would give two nodes; the third one shows that the matrix was clustered.
  Input both{{"A", "B"}, {"", "A"}, {{0}, {4}}};
  auto t = build_dendrogram_tree(both.spec());
  ASSERT_TRUE(t);
  EXPECT_EQ(t->nodes.size(), 3u);
  // Labels without links or rows, and rows without labels, both give an empty result.
  EXPECT_FALSE(build_dendrogram_tree(Input{{"a"}, {}, {}}.spec()));
  EXPECT_FALSE(build_dendrogram_tree(Input{{}, {"x"}, {{1}}}.spec()));
  EXPECT_FALSE(build_dendrogram_tree(Input{}.spec()));
}

TEST(DendrogramTree, DuplicateLabelResolvesToLastIndex) {
  Input in{{"P", "P", "c"}, {"", "", "P"}, {}};
  auto t = build_dendrogram_tree(in.spec());
  ASSERT_TRUE(t);
  EXPECT_TRUE(t->nodes[0].children.empty());
  EXPECT_EQ(t->nodes[1].children, (Idx{2}));
}

TEST(DendrogramTree, ParentCyclesEndEveryWalk) {
  // a <-> b form a cycle, c hangs below b, d names itself; r is the only root.
  Input in{{"r", "a", "b", "c", "d"}, {"", "b", "a", "b", "d"}, {}};
  auto t = build_dendrogram_tree(in.spec());
  ASSERT_TRUE(t);
  EXPECT_EQ(t->roots, (Idx{0}));
  // Nodes that no root reaches keep depth 0.
  for (std::size_t i = 1; i < 5; ++i) EXPECT_EQ(t->nodes[i].depth, 0u);
  // a and b have children and d is its own child, so none of them is a leaf.
  const auto leaves = ordered_leaves(t->nodes);
  EXPECT_EQ(leaves.size(), 2u);  // r and c
  layout_dendrogram(*t, 820, 480, 20, 40, 32, 48);
  // Both walkers append to the same list, hence the bound of twice the node count. Reaching it at
  // all shows that they stop on the a and b cycle.
  Idx out;
  collect_subtree_leaves(t->nodes, 1, out);
  collect_descendants(t->nodes, 1, out);
  EXPECT_LE(out.size(), 2 * t->nodes.size());
  // Comparing a node with itself must give false, or root_path_less could not serve as a sort
  // order.
  EXPECT_FALSE(root_path_less(t->nodes, 3, 3));
}

TEST(DendrogramTree, Walkers) {
  // Balanced tree of eight leaves from parent links.
  Input in{{"R", "L", "M", "L1", "L2", "M1", "M2", "a", "b", "c", "d", "e", "f", "g", "h"},
           {"", "R", "R", "L", "L", "M", "M", "L1", "L1", "L2", "L2", "M1", "M1", "M2", "M2"},
           {}};
  auto t = build_dendrogram_tree(in.spec());
  ASSERT_TRUE(t);
  Idx second;
  collect_second_level_nodes(t->nodes, 0, second);
  EXPECT_EQ(second, (Idx{3, 4, 5, 6}));
  Idx leaves;
  collect_subtree_leaves(t->nodes, 1, leaves);
  EXPECT_EQ(leaves, (Idx{7, 8, 9, 10}));
  Idx desc;
  // Descendants come parent first, each branch finished before the next, and without the starting
  // node. A leaf passed to collect_subtree_leaves, by contrast, yields itself.
  collect_descendants(t->nodes, 1, desc);
  EXPECT_EQ(desc, (Idx{3, 7, 8, 4, 9, 10}));
  Idx self;
  collect_subtree_leaves(t->nodes, 7, self);
  EXPECT_EQ(self, (Idx{7}));
  // The range is half open: indices 2 and 3, which are M and L1.
  const auto fresh = collect_leaf_nodes(in.labels, 2, 4);
  ASSERT_EQ(fresh.size(), 2u);
  EXPECT_EQ(fresh[0].label, "M");
  EXPECT_TRUE(fresh[1].children.empty());
  EXPECT_FALSE(fresh[1].parent);
}

namespace {

// The leaves sorted by their whole root paths, compared pairwise.
Idx leaves_by_root_paths(const std::vector<DendrogramNode>& nodes) {
  Idx leaves;
  for (std::size_t i = 0; i < nodes.size(); ++i)
    if (nodes[i].children.empty()) leaves.push_back(i);
  std::stable_sort(leaves.begin(), leaves.end(),
                   [&](std::size_t a, std::size_t b) { return root_path_less(nodes, a, b); });
  return leaves;
}

}  // namespace

TEST(DendrogramTree, LeafOrderIsTheRootPathOrderOfRandomTrees) {
  // Parent lists in any order, several roots, links to unknown names, cycles
  // with leaves hanging below them, self links; and clustered matrices.
  std::uint64_t s = 0x2545F4914F6CDD1Dull;
  // The fixed seed makes each run build the same trees. m must not be 0, which is why next(i)
  // below is skipped for i == 0.
  const auto next = [&](std::uint64_t m) {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return s % m;
  };
  for (int round = 0; round < 400; ++round) {
    const std::size_t n = 1 + next(40);
    Input in;
    for (std::size_t i = 0; i < n; ++i) in.labels.push_back("n" + std::to_string(i));
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint64_t pick = next(10);
      if (pick == 0) in.parents.push_back("");
      else if (pick == 1) in.parents.push_back("none");
      else if (round % 4 == 0) in.parents.push_back(in.labels[next(n)]);  // cycles likely
      else in.parents.push_back(i == 0 ? "" : in.labels[next(i)]);      // a forest
    }
    // Forest links point to earlier rows. Reversing the list lets them point forward too, and can
    // close cycles.
    if (round % 4 == 1) std::reverse(in.parents.begin(), in.parents.end());
    if (round % 8 == 3) {
      // Parents are emptied and rows supplied, so these rounds go through clustering; the small
      // value ranges make tied distances likely.
      in.parents.clear();
      for (std::size_t i = 0; i < n; ++i) in.matrix.push_back({double(next(100)), double(next(7))});
    }
    auto t = build_dendrogram_tree(in.spec());
    ASSERT_TRUE(t);
    EXPECT_EQ(ordered_leaves(t->nodes), leaves_by_root_paths(t->nodes)) << "round " << round;
  }
}

TEST(DendrogramTree, LeavesUnderCyclesKeepTheirRootPathOrder) {
  struct Case {
    std::vector<std::string> labels, parents;
  };
  const std::vector<Case> cases = {
      // a <-> b with leaves at several distances below either side
      {{"a", "b", "x", "y", "z", "w"}, {"b", "a", "a", "b", "x", "y"}},
      // a three-cycle, leaves below it, and a tree whose root index lies between
      {{"c0", "r", "c1", "c2", "l0", "l1", "t", "l2"}, {"c2", "", "c0", "c1", "c1", "c0", "r", "l0"}},
      // a self link below a root, beside a cycle
      {{"r", "s", "a", "b", "l"}, {"", "s", "b", "a", "r"}},
  };
  for (const Case& c : cases) {
    Input in{c.labels, c.parents, {}};
    auto t = build_dendrogram_tree(in.spec());
    ASSERT_TRUE(t);
    EXPECT_EQ(ordered_leaves(t->nodes), leaves_by_root_paths(t->nodes)) << c.labels[0];
  }
}
