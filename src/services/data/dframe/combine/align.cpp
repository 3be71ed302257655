/*
 * Combines two frames by row position, with columns matched by name and no key lookup. Aligning
 * gives both frames the same column list, while update and combine_first share one cell-wise merge
 * and differ in the test that decides when the second frame's cell wins. Comparing gives a frame
 * of booleans. The inputs are left unchanged, and each result is a new frame.
 */
#include "services/data/dframe/combine/align.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "services/data/dframe/series.hpp"

namespace korv::data {

namespace {

FrameData reindex(const FrameData& f, const std::vector<std::string>& names) {
  FrameData out;
  out.names = names;
  out.nrows = f.nrows;
  for (const std::string& n : names) {
    auto it = f.columns.find(n);
    // A column the frame lacks becomes a Num column of NaN, whatever its kind in the other frame.
    out.columns.insert_or_assign(
        n, it != f.columns.end()
               ? it->second
               : Column::num(std::vector<double>(std::size_t(f.nrows), std::numeric_limits<double>::quiet_NaN())));
  }
  return out;
}

// The cell-wise merge of update and combine_first; positions past a short
// column's end read as missing on either side.
template <class TakeNum, class TakeText>
FrameData merge_cells(const FrameData& a, const FrameData& b, TakeNum take_num, TakeText take_text) {
  // Rows of a past the end of b keep their values, and extra rows of b are ignored.
  const std::size_t n = std::size_t(std::min(a.nrows, b.nrows));
  // Starting from a copy of a fixes the result's columns and row count; columns found in b alone
  // are not added.
  FrameData out = a;
  for (const std::string& name : a.names) {
    auto ob = b.columns.find(name);
    if (ob == b.columns.end()) continue;
    const Column& x = a.columns.at(name);
    const Column& y = ob->second;
    // Two Num or two Text columns are merged; Bool columns and mixed kinds keep a's column as it
    // is.
    if (x.kind() == ColKind::Num && y.kind() == ColKind::Num) {
      std::vector<double> v = x.nums();
      if (v.size() < n) v.resize(n, std::numeric_limits<double>::quiet_NaN());
      for (std::size_t i = 0; i < n; ++i)
        if (take_num(v[i], y.num_at(i))) v[i] = y.num_at(i);
      out.columns.insert_or_assign(name, Column::num(std::move(v)));
    } else if (x.kind() == ColKind::Text && y.kind() == ColKind::Text) {
      // Sized to the longer of the two so that cells of x past n are not lost.
      std::vector<std::string> v(std::max(x.size(), n));
      for (std::size_t i = 0; i < v.size(); ++i) v[i] = std::string(x.text_at(i));
      for (std::size_t i = 0; i < n; ++i)
        if (take_text(std::string_view(v[i]), y.text_at(i))) v[i] = std::string(y.text_at(i));
      out.columns.insert_or_assign(name, Column::text_owned(std::move(v)));
    }
  }
  return out;
}

}  // namespace

// Columns of a come first, then the new ones of b in their order: {x, y} and {y, z} both become
// {x, y, z}. Row counts are not evened out.
std::pair<FrameData, FrameData> frames_align(const FrameData& a, const FrameData& b) {
  std::vector<std::string> names = a.names;
  const std::unordered_set<std::string_view> in_a(a.names.begin(), a.names.end());
  // These views point into a.names and b.names, not into names, whose strings may move as it
  // grows.
  std::unordered_set<std::string_view> added;
  for (const std::string& n : b.names)
    if (!in_a.count(n) && added.insert(n).second) names.push_back(n);
  return {reindex(a, names), reindex(b, names)};
}

// A present cell of b wins: {1, 2} updated by {NaN, 5} gives {1, 5}. An empty text counts as
// missing.
FrameData frame_update(const FrameData& a, const FrameData& b) {
  return merge_cells(
      a, b, [](double, double y) { return !std::isnan(y); }, [](std::string_view, std::string_view y) { return !y.empty(); });
}

// A present cell of a wins: {1, NaN} with {9, 5} gives {1, 5}.
FrameData frame_combine_first(const FrameData& a, const FrameData& b) {
  return merge_cells(
      a, b, [](double x, double) { return std::isnan(x); }, [](std::string_view x, std::string_view) { return x.empty(); });
}

FrameData frames_compare(const FrameData& a, const FrameData& b) {
  const std::size_t n = std::size_t(std::min(a.nrows, b.nrows));
  FrameData out;
  out.nrows = n;
  for (const std::string& name : a.names) {
    auto ob = b.columns.find(name);
    // Skips columns that b lacks, and a name that a lists twice.
    if (ob == b.columns.end() || out.columns.count(name)) continue;
    const Column& x = a.columns.at(name);
    const Column& y = ob->second;
    std::vector<std::uint8_t> diff(n);
    for (std::size_t i = 0; i < n; ++i) {
      if (x.kind() == ColKind::Num && y.kind() == ColKind::Num) {
        const double p = x.num_at(i), q = y.num_at(i);
        // Two NaN count as equal, though == says otherwise; NaN against a number counts as
        // different.
        diff[i] = (std::isnan(p) && std::isnan(q)) ? 0 : !(p == q);
      } else if (x.kind() == ColKind::Bool && y.kind() == ColKind::Bool) {
        diff[i] = x.bool_at(i) != y.bool_at(i);
      } else {
        // Text pairs and mixed kinds are compared by their formatted text, so cells of different
        // kinds can count as equal.
        diff[i] = format_cell(x, i) != format_cell(y, i);
      }
    }
    out.names.push_back(name);
    out.columns.insert_or_assign(name, Column::boolean(std::move(diff)));
  }
  return out;
}

}  // namespace korv::data
