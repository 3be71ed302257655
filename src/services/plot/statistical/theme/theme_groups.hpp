#pragma once
// The data marks a theme effect's mark rules match, read from a finished
// page, and the same page with those marks drawn through one filter a group:
// a browser paints a filtered element in a pass of its own on every frame,
// so ten thousand filtered marks hold the tab for seconds where the same
// filter given once to the group that holds them costs one pass.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "services/plot/html/ink_script.hpp"

namespace korv::plot::theme {

// What a theme's filter costs the browser on each mark it is given to: a pass
// a primitive over the region it paints, the mark's box grown by how far the
// filter paints past it (its blurs and offsets).
struct FilterCost {
  double weight = 0;  // the filter's primitives
  double reach = 0;   // px past the mark's box, its mark tail's shadows too
  double spread = 0;  // px past the mark's box the filter itself paints
  double share = 0;   // the least share of a mark's box its region holds past each side
};

// The most share of a mark's box its filter region holds past each side.
inline constexpr double kMostMargin = 4;

// Each filtered element also costs a pass of its own, whatever its size: as
// if it painted this many more px.
inline constexpr double kPassArea = 2500;
// Past this weighted area (px x primitives) a page's filters go to the groups
// that hold its marks: 400 points of radius 5 under the deluxe filter (18
// primitives reaching 33 px), where one pass over the plot began to cost less
// than a pass per mark (bench/bench_theme_pages.mjs).
inline constexpr double kPaintBudget = 400 * (kPassArea + 76.0 * 76.0) * 18;
// What the groups that split runs of overlapping marks apart (so that a
// later mark's glow falls over the ones before it) may paint on top of one
// group a run (weighed as kPaintBudget is), on a page whose marks' own
// filters would paint `weighed`: twice the paint budget up to twice past
// it, so that a page up to twice past its switch keeps the picture of a
// filter a mark (a group's region holds a share of its box past each side,
// a little more than a mark's filter paints); further past it less, as the
// fourth power of how far, so that a page far past it draws as one filter a
// run and costs what that does (one pass of the filter over each run).
double split_budget(double weighed) noexcept;

// What a filter given to each of a page's marks paints, mark by mark: the
// one rule of the switch from a filter a mark to a filter a group, for the
// theme edit (ThemedMarks) and the styled renderers that draw their own
// layers alike.
class MarkPaint {
 public:
  // `reach`: how far past each mark's box its filter paints (FilterCost).
  explicit MarkPaint(double reach = 0);
  void reserve(std::size_t marks) { boxes_.reserve(marks); }
  // A mark's box, inside an svg of that size (0 where unknown): what it
  // paints is clipped to the svg.
  void add(double w, double h, double svg_w, double svg_h);

  std::size_t count() const noexcept { return boxes_.size(); }
  // The px a filter given to each mark paints: each mark's box grown by the
  // reach and clipped to its svg, and kPassArea a mark.
  double painted() const noexcept { return painted_; }
  // The least width and height of a mark's box (0 where none is wider or
  // higher than 0).
  double least_width() const noexcept { return least_w_; }
  double least_height() const noexcept { return least_h_; }
  // The share of a mark's box past each side (across, down) the regions
  // hold so that they cut nothing the filter paints past the least mark.
  double region_share_x(FilterCost cost) const noexcept;
  double region_share_y(FilterCost cost) const noexcept;
  // Whether a filter of this cost goes to the groups rather than to each
  // mark. The browser paints each mark's whole region within its svg, and a
  // region that holds what the filter paints past the page's least mark
  // holds as large a share of every mark.
  bool by_group(FilterCost cost) const noexcept;
  // What those regions paint, weighed by the filter's primitives: past
  // kPaintBudget the filter goes to the groups.
  double weighed(FilterCost cost) const noexcept;

 private:
  struct Boxed {
    float w, h, svg_w, svg_h;
  };
  std::vector<Boxed> boxes_;
  double reach_ = 0, painted_ = 0, least_w_ = 0, least_h_ = 0;
};

// The classes of the groups that take the shape filter and the bar filter
// (the page ink script knows them too).
inline constexpr std::string_view kShapeGroupClass = html::kThemeShapeGroup;
inline constexpr std::string_view kBarGroupClass = html::kThemeBarGroup;

// How a page's svgs inside the chart's wrapper (the elements whose id is
// `wrapper_id`) hold their data marks.
class ThemedMarks {
 public:
  // `reach`: how far past each mark's box its filter paints (FilterCost).
  ThemedMarks(std::string_view page, std::string_view wrapper_id, double reach = 0);
  ThemedMarks(const ThemedMarks&) = delete;
  ThemedMarks& operator=(const ThemedMarks&) = delete;
  ~ThemedMarks();

  // Marks the rules match: rects with data-idx (the bar filter); circles,
  // ellipses, paths, polygons and polylines with data-idx, circles and
  // paths with data-series, and circles, paths and polygons inside a g with
  // data-series (the shape filter); none inside texts or definitions.
  std::size_t count() const noexcept;
  // Whether the first mark is a bar.
  bool first_is_bar() const noexcept;
  // What the marks' filters paint, mark by mark (MarkPaint).
  const MarkPaint& paint() const noexcept;
  double painted() const noexcept { return paint().painted(); }
  double least_width() const noexcept { return paint().least_width(); }
  double least_height() const noexcept { return paint().least_height(); }
  // The least width and height of the box of a group's marks, as the last
  // grouped() drew them.
  double least_group_width() const noexcept;
  double least_group_height() const noexcept;
  // Whether a filter of this cost goes to the groups (grouped()) rather than
  // to each mark (MarkPaint::by_group).
  bool by_group(FilterCost cost) const noexcept { return paint().by_group(cost); }

  // The page with every run of marks among the children of one element
  // (with the shapes drawn between them, in their order) inside a g of the
  // group class of its filter, the texts between them drawn after the group,
  // and no element in a group drawing through a filter of its own. An
  // element that holds texts and marks has its own runs; scripts and styles
  // stay where they are and end a run. `room` more bytes are reserved.
  // Marks whose filters (of `weight` primitives) reach one another go to
  // groups drawn one over the other in their order, so that a later mark's
  // shadows and glows still fall over the marks before it, as many groups
  // as their filter regions paint on top of one group a run within
  // split_budget (one group where the weight is 0); where that does not pay
  // for a group a mark, each run takes the same share of it, and each group
  // holds as many marks as that share pays for, the same count through the
  // run, so that the page keeps one picture on both sides of every mark it
  // draws apart. A group whose marks paint less
  // each in a group of its own than in their shared box is drawn as those.
  // Where a group each of the elements that hold marks and texts would paint
  // past kPaintBudget (their filter regions, `cost`'s spread and share), the
  // children of the lowest elements that bring it within merge into one run,
  // texts and all.
  std::string grouped(std::size_t room, const FilterCost& cost = {}) const;

 private:
  struct Tree;
  std::unique_ptr<Tree> tree_;
};

}  // namespace korv::plot::theme
