#pragma once
// A page past its budget thins its marks, never its numbers.
//
// The page door (page_budget.hpp) draws such a page from the whole request
// under an allowance: the most items of each list the draw may lay out. A
// family comes onto it in three steps:
//   1. Beside its call row it declares its forms (services/registry/
//      page_thinning.hpp): KORV_THINNING(build_bar, kFoldForm | kDecimateForm).
//      A call that declares kLeadingCut is cut to its leading items, as
//      before; so is a declared call whose draw notes no thinning.
//   2. Its renderer reads the whole request and computes every number it
//      writes (shares, totals, quartiles, N, scales, ticks, spans) from all
//      of it. Where a list holds more than draw_allowance() items it plans
//      what it lays out with plan_fold, plan_pixel_columns or plan_sample,
//      and every list beside the values (tooltips, sizes, colours, labels)
//      follows the same plan (gather_kept).
//   3. It says what each such list became with note_thinned(drawn, total,
//      "bars", kDecimateForm), drawn whole or not, and where Chart methods
//      read statistics off its marks note_whole_values(values). The door
//      writes the page's note and the stderr line from these.
// Outside a cut the allowance is unlimited and nothing is noted: a page
// within its budget is drawn as it always was.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "services/plot/statistical/common/reserve.hpp"
#include "services/registry/page_thinning.hpp"

namespace korv::plot {

inline constexpr std::size_t kNoAllowance = std::numeric_limits<std::size_t>::max();

// The allowance of the draw on this thread (read it on the drawing thread,
// not in a parallel body): kNoAllowance outside a cut.
std::size_t draw_allowance() noexcept;

// What one list of a draw under an allowance became.
struct Thinned {
  std::size_t drawn = 0;  // items drawn as themselves
  std::size_t total = 0;  // items the whole request holds
  std::string items;      // "tiles", "bars", "series", "points"
  ThinForm form = kFoldForm;
};
// Noted for each list the family thins, drawn whole or not: the door reads
// the longest to give a draw that thinned nothing the allowance it needs.
void note_thinned(std::size_t drawn, std::size_t total, std::string_view items, ThinForm form);

// The present values whose statistics Chart methods read off a page's
// marks (a mean line, a stats badge, a quantile band, a trend): on a
// thinned page they read these. Quantiles interpolate between closest
// ranks, as the page scripts take them; the fit is least squares over the
// items' own indices, missing ones left out.
inline constexpr std::size_t kWholeQuantiles = 101;  // at every whole percent
inline constexpr std::size_t kWholeRanks = 100;      // the greatest items a thinned page draws as themselves
struct WholeValues {
  std::size_t n = 0;
  double mean = 0.0, median = 0.0;
  double sum = 0.0, sd = 0.0, min = 0.0, max = 0.0;  // sd over n, as the scripts take it
  double slope = 0.0, first = 0.0, last = 0.0;       // the fit, at the first and last index
  std::vector<double> quantiles;                     // kWholeQuantiles, or none
  std::vector<double> running;  // the running total through each drawn item, in the order drawn
  std::vector<double> prior;    // the whole's item before each drawn one (0 where none or missing)
  // at each whole percent p, the drawn item nearest the one where the
  // whole's share, greatest first, reaches p (kWholeQuantiles, or none)
  std::vector<double> share_cut;
};
void note_whole_values(std::span<const double> values);
// The running total of `values` (the whole's, in the order drawn, a missing
// one adding nothing) through each of the `kept` indices of a present value
// (the items drawn), and the whole's item before each: a cumulative line
// and each drawn item's change from the one before it are then the whole's.
// After note_whole_values.
void note_whole_running(std::span<const double> values, std::span<const std::size_t> kept,
                        std::span<const std::size_t> cuts = {});
// The pairs of a chart of points (each pair's x and y, both present): their
// count, means and sums of squared and crossed deviations, which a thinned
// page carries for the scripts that read a correlation or a fitted line off
// its points.
struct WholePairs {
  std::size_t n = 0;
  double mean_x = 0.0, mean_y = 0.0, sxx = 0.0, syy = 0.0, sxy = 0.0;
};
void note_whole_pairs(std::span<const double> xs, std::span<const double> ys);

// The items of `values` a method marks by the whole's order, greatest
// first (ties to the earlier, a missing one as 0): at each whole percent
// the one where the running share reaches it (none where the total is not
// above 0), and the kWholeRanks greatest present ones, ascending. A thinned
// page keeps them drawn.
struct WholeMarks {
  std::vector<std::size_t> share_cuts;  // kWholeQuantiles, or none
  std::vector<std::size_t> greatest;
};
WholeMarks whole_marks(std::span<const double> values);

// The door draws one request at each of its turns: what a draw computes of
// its whole values (their sort, the items they mark) is kept across the
// turns, found again by the values themselves.
class WholeMemo {
 public:
  struct Entry;
  WholeMemo() noexcept;
  ~WholeMemo();
  WholeMemo(const WholeMemo&) = delete;
  WholeMemo& operator=(const WholeMemo&) = delete;
  // this scope's entry for these values (a new one where none matches)
  Entry& entry(std::span<const double> values);

 private:
  std::vector<std::unique_ptr<Entry>> entries_;
  WholeMemo* saved_;
};

// Set by the door for one draw; what the draw noted is read back from it.
class DrawAllowance {
 public:
  explicit DrawAllowance(std::size_t keep) noexcept;
  ~DrawAllowance();
  DrawAllowance(const DrawAllowance&) = delete;
  DrawAllowance& operator=(const DrawAllowance&) = delete;
  std::size_t keep() const noexcept { return keep_; }
  const std::vector<Thinned>& thinned() const noexcept { return thinned_; }
  // the longest list the draw noted, thinned or not
  std::size_t longest() const noexcept { return longest_; }
  const std::optional<WholeValues>& whole() const noexcept { return whole_; }
  const std::optional<WholePairs>& pairs() const noexcept { return pairs_; }

 private:
  friend void note_thinned(std::size_t, std::size_t, std::string_view, ThinForm);
  friend void note_whole_values(std::span<const double>);
  friend void note_whole_running(std::span<const double>, std::span<const std::size_t>, std::span<const std::size_t>);
  friend void note_whole_pairs(std::span<const double>, std::span<const double>);
  std::size_t keep_;
  std::size_t longest_ = 0;
  DrawAllowance* saved_;
  std::vector<Thinned> thinned_;
  std::optional<WholeValues> whole_;
  std::optional<WholePairs> pairs_;
};

// The planners. Each answers the input indices drawn, ascending.

// Parts of a whole: where there are more than `keep` items, the keep - 1
// of greatest weight are drawn as themselves (ties to the earlier) and the
// rest folded into one item; an item whose weight is missing or not above
// 0 is no part, and folds with them.
struct FoldPlan {
  std::vector<std::size_t> kept;
  std::vector<std::size_t> folded;
  double sum = 0.0;  // the compensated sum of the folded parts' weights
  bool folds() const noexcept { return !folded.empty(); }
};
FoldPlan plan_fold(std::span<const double> weights, std::size_t keep);
// The label of the item the folded ones are drawn as: "Other (12 items)"
// (the pie's sub-pixel slices: "Other (12 slices)").
std::string other_label(std::size_t count, std::string_view items = "items");

// A forest (circle packs, sunbursts, icicles): node i's parent is a node,
// or kRootGroup for a root; a node no root reaches is unplaced. Where there
// are more than `keep` nodes, the nodes of greatest value are kept, a child
// only after its parent, and each group of siblings (a node's children, the
// roots, the unplaced nodes) with members left out takes one node more, of
// their subtrees: at most `keep` nodes are drawn. A single leaf left out of
// its group is kept in that node's place.
inline constexpr std::size_t kRootGroup = static_cast<std::size_t>(-1);
inline constexpr std::size_t kUnplacedGroup = static_cast<std::size_t>(-2);
struct TreeFold {
  struct Group {
    std::size_t parent = kRootGroup;  // the node whose children these are, or a group above
    std::vector<std::size_t> members;  // the siblings left out, in input order
    std::size_t count = 0;             // the nodes they hold, their subtrees' too
    double sum = 0.0;                  // the compensated sum of their values
  };
  std::vector<char> kept;     // by node
  std::vector<Group> groups;  // the roots', then by parent node, the unplaced last
  std::size_t drawn = 0;      // nodes kept
  bool folds() const noexcept { return !groups.empty(); }
};
TreeFold plan_tree_fold(std::span<const std::size_t> parent, std::span<const char> placed,
                        std::span<const double> values, std::size_t keep);

// Items ranked by their weight (words, sets), none standing for others:
// the `keep` of greatest weight (ties to the earlier, a missing weight
// after every present one), ascending; every item where they fit.
std::vector<std::size_t> plan_largest(std::span<const double> weights, std::size_t keep);

// The label of one item a thinned draw merges consecutive ones into (a
// candle of a pixel column's rows, a waterfall's steps): "first to last",
// in ASCII (a character past it in every mark would make the page's Python
// string take two bytes a character).
std::string merged_label(std::string_view first, std::string_view last);

// A series of n items along an axis of `columns` pixels, item i at
// i * columns / n: each column keeps its first and last item and, for each
// key list, its least and greatest present key. Fewer columns where `keep`
// holds fewer than four a column. Every item where they all fit.
std::vector<std::size_t> plan_pixel_columns(std::size_t n, double columns, std::size_t keep,
                                            std::span<const std::span<const double>> keys);
std::vector<std::size_t> plan_pixel_columns(std::size_t n, double columns, std::size_t keep,
                                            std::span<const double> key);

// Lines along one axis (a series, or several sharing its items): the
// pixel columns' plan over each line's values, where every column also keeps
// the first and last places a line breaks (its missing items, a short line's
// end among them, and the present items either side of a break), so a line
// broken in the whole is broken where it is drawn; and every `marked` item
// (those a page marks or names whatever it draws). Each line keeps its own
// least and greatest where the allowance holds them at every pixel column;
// past that, the greatest and least of all lines at each item (their
// envelope) are kept, and where any of them breaks.
struct LineKeys {
  std::span<const std::span<const double>> values;  // what each line is drawn at
  std::span<const std::span<const double>> breaks;  // the lines whose missing items break them
  std::span<const std::size_t> marked;              // ascending
  double step = std::numeric_limits<double>::quiet_NaN();  // a step past it breaks a line too
};
std::vector<std::size_t> plan_line_columns(std::size_t n, double columns, std::size_t keep, const LineKeys& keys);

// Lines past the allowance that are no parts of a whole (a multi-line
// chart's series): at most `keep` of them, those holding the least and the
// greatest value always among them (so the value axis is the whole's), an
// even stride over the rest. Ascending.
// Where an item is drawn as `per` lines (a band's two edges), item i is
// lines i * per .. i * per + per - 1.
std::vector<std::size_t> plan_line_sample(std::span<const std::span<const double>> lines, std::size_t keep,
                                          std::size_t per = 1);

// What the folded lines are drawn as: their compensated sum at each of the
// first n items, missing where none of them holds a value.
std::vector<double> folded_sums(std::span<const std::span<const double>> lines, std::span<const std::size_t> folded,
                                std::size_t n);

// A list's values at the planned indices (missing past its end), and its
// texts (empty past its end): what a thinned draw's marks and cards name.
std::vector<double> values_at(std::span<const std::size_t> kept, std::span<const double> values);
std::vector<std::string> texts_at(std::span<const std::size_t> kept, std::span<const std::string> texts);

// The items along an axis a draw lays out: every one of the whole's, or on a
// thinned page those a plan kept, drawn item d being the whole's at[d].
struct DrawnItems {
  std::vector<std::size_t> at;  // ascending; empty: every item
  std::size_t whole = 0;

  DrawnItems() = default;
  // the plan's items, none kept apart where it kept them all
  DrawnItems(std::vector<std::size_t>&& plan, std::size_t n) : at(std::move(plan)), whole(n) {
    if (at.size() >= whole) at.clear();
  }
  bool thinned() const noexcept { return !at.empty(); }
  std::size_t size() const noexcept { return at.empty() ? whole : at.size(); }
  std::size_t operator[](std::size_t d) const noexcept { return at.empty() ? d : at[d]; }
  // How many drawn items lie among the whole's first `len`.
  std::size_t within(std::size_t len) const noexcept {
    return at.empty() ? std::min(len, whole) : std::size_t(std::lower_bound(at.begin(), at.end(), len) - at.begin());
  }
  // The drawn place of the whole's item i, npos where it is not drawn.
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);
  std::size_t place_of(std::size_t i) const noexcept {
    if (at.empty()) return i;
    const std::size_t d = within(i);
    return d < at.size() && at[d] == i ? d : npos;
  }
  // Whether drawn items d - 1 and d are neighbours in the whole.
  bool adjacent(std::size_t d) const noexcept { return at.empty() || at[d] == at[d - 1] + 1; }
};

// Items of no value to keep the ends of (a chart's axes): at most `keep` of
// n, the first and the last among them and an even stride between, and
// every `marked` item besides. Ascending; every item where they fit.
std::vector<std::size_t> plan_stride(std::size_t n, std::size_t keep, std::span<const std::size_t> marked = {});

// Points over statistics: at most `keep` of n, an even stride between the
// least and greatest present value, which are always kept.
std::vector<std::size_t> plan_sample(std::span<const double> values, std::size_t keep);
// Points on a plane (scatters, bubbles): at most about `keep` of the first
// n, a point being present where each of the first `place` keys is. For
// each key the present points of its least and greatest value are kept (a
// key past `place`, a colour's, also its ends among every point, as a scale
// of all its values reads them), so every span and scale is the whole's;
// for each group list its groups' first points (up to a quarter of `keep`),
// so groups are numbered and coloured as the whole numbers them; an even
// stride over the present ones for the rest. Ascending; every present point
// where they fit.
std::vector<std::size_t> plan_point_sample(std::size_t n, std::span<const std::span<const double>> keys,
                                           std::size_t place, std::span<const std::span<const std::string>> groups,
                                           std::size_t keep);
// An allowance shared by lists of these sizes, each in proportion, none
// below the two items that hold its span (or its own size).
std::vector<std::size_t> split_allowance(std::span<const std::size_t> sizes, std::size_t keep);

// A graph's nodes and links past the allowance: the nodes of each group
// (a column, an axis; one group where there is none) share it, those of
// least weight folding into one node of the group's own, and the links are
// merged between the nodes drawn, each pair one link of their summed
// weights; fewer nodes are kept while the links so merged pass it. A link
// with an end outside the nodes or a missing weight is no link. Nothing
// folds or merges where the nodes and links fit it.
struct GraphFold {
  std::vector<std::size_t> kept;     // the input nodes drawn as themselves, ascending
  std::vector<std::size_t> node_of;  // an input node's drawn node: kept ones first, then one a folding group
  struct Other {
    std::size_t group = 0, count = 0;
  };
  std::vector<Other> others;  // drawn node kept.size() + j stands for others[j].count nodes
  std::vector<std::int32_t> sources, targets;
  std::vector<double> weights;
  std::size_t links = 0;  // the input's links with both ends and a weight
  bool thinned = false;
  std::size_t drawn_nodes() const noexcept { return kept.size() + others.size(); }
};
GraphFold plan_graph_fold(std::span<const double> node_weights, std::span<const std::size_t> groups,
                          std::span<const std::int32_t> sources, std::span<const std::int32_t> targets,
                          std::span<const double> weights, std::size_t keep);
// What a fold's links became, noted as "links" (their merged pairs, or all
// of them where nothing folded).
void note_folded_links(const GraphFold& f);
// The same with the links held to `link_keep` (a family whose links are
// marks of another measure than its nodes: a chord's ribbons).
GraphFold plan_graph_fold(std::span<const double> node_weights, std::span<const std::size_t> groups,
                          std::span<const std::int32_t> sources, std::span<const std::int32_t> targets,
                          std::span<const double> weights, std::size_t keep, std::size_t link_keep);

// A list beside a fold's nodes, an item a drawn node: a kept node's own
// (where the list reaches it), `fill` for a folded one.
template <class T>
std::vector<T> drawn_items(const GraphFold& f, std::span<const T> list, const T& fill) {
  std::vector<T> out;
  out.reserve(f.drawn_nodes());
  for (std::size_t i : f.kept) out.push_back(i < list.size() ? list[i] : fill);
  out.resize(f.drawn_nodes(), fill);
  return out;
}
// The drawn nodes' names: a folded one "Other (N items)".
std::vector<std::string> drawn_names(const GraphFold& f, std::span<const std::string> names);
// The drawn nodes' colours where a node takes its place's: a kept node the
// colour of its own place, a folded one grey.
std::vector<std::uint32_t> drawn_colours(const GraphFold& f, std::span<const std::uint32_t> palette);

// A list's items at the planned indices (moved out of it).
template <class T>
std::vector<T> gather_kept(std::span<const std::size_t> kept, std::vector<T>&& list) {
  std::vector<T> out;
  out.reserve(kept.size());
  for (std::size_t i : kept)
    if (i < list.size()) out.push_back(std::move(list[i]));
  return out;
}

// A grid's items (slot r * n + j for item j of row r: a chart's tooltips by
// series and point) at the kept rows and items; slots past the grid follow.
// A list too short to be the grid comes back as it is.
template <class T>
std::vector<T> gather_grid_kept(std::span<const T> grid, std::size_t rows, std::size_t n,
                                std::span<const std::size_t> kept_rows, std::span<const std::size_t> kept) {
  const std::size_t whole = sat_mul(rows, n);
  if (rows == 0 || n == 0 || grid.size() < whole) return std::vector<T>(grid.begin(), grid.end());
  std::vector<T> out;
  out.reserve(sat_add(sat_mul(kept_rows.size(), kept.size()), grid.size() - whole));
  for (std::size_t r : kept_rows)
    for (std::size_t j : kept)
      if (r < rows && j < n) out.push_back(grid[r * n + j]);
  out.insert(out.end(), grid.begin() + std::ptrdiff_t(whole), grid.end());
  return out;
}

// What the door writes on a thinned page: its note ("54,541 of 100,000
// bars drawn; the rest folded into 'Other'"), in a strip of its own added
// under the page's svg (so no mark, axis or text lies under it, and an
// export of the svg holds it), and the whole values on the svg where
// noted; a page of framed pages (a joint view) holds it in a line under
// them; a 3D scene's page, which holds no svg, shows it as the scene's own
// note. False where the page holds none of them to write it in.
std::string thinned_note(std::span<const Thinned> thinned);
// The note of a page cut to its first (a stream's: its newest) items:
// "The first 26,458 of 100,000 items drawn; the rest left out".
std::string cut_note(std::size_t drawn, std::size_t total, bool newest);
bool write_page_note(std::string& page, std::string_view note, const std::optional<WholeValues>& whole,
                     const std::optional<WholePairs>& pairs = std::nullopt);

}  // namespace korv::plot
