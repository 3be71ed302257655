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

#include "services/plot/html/ink_script.hpp"

namespace korv::plot::theme {

// A page whose rules would match more marks than this gives the filters to
// their groups instead: past it, one pass over the plot costs less than a
// pass per mark (measured by bench/bench_theme_pages.mjs), and no catalog
// page comes near it.
inline constexpr std::size_t kMarksFilteredOneByOne = 400;

// The classes of the groups that take the shape filter and the bar filter
// (the page ink script knows them too).
inline constexpr std::string_view kShapeGroupClass = html::kThemeShapeGroup;
inline constexpr std::string_view kBarGroupClass = html::kThemeBarGroup;

// How a page's svgs inside the chart's wrapper (the elements whose id is
// `wrapper_id`) hold their data marks.
class ThemedMarks {
 public:
  ThemedMarks(std::string_view page, std::string_view wrapper_id);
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

  // The page with every run of marks among the children of one element
  // (with the shapes drawn between them, in their order) inside a g of the
  // group class of its filter, the texts between them drawn after the group,
  // and no element in a group drawing through a filter of its own. An
  // element that holds texts and marks has its own runs; scripts and styles
  // stay where they are and end a run. `room` more bytes are reserved.
  std::string grouped(std::size_t room) const;

 private:
  struct Tree;
  std::unique_ptr<Tree> tree_;
};

}  // namespace korv::plot::theme
