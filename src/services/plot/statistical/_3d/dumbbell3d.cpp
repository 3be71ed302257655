// Dumbbell and lollipop 3D charts.
#include <algorithm>

#include "services/registry/call_registry.hpp"
#include "services/registry/page_thinning.hpp"
#include "services/plot/statistical/_3d/frame3d.hpp"
#include "services/plot/statistical/_3d/points3d.hpp"
#include "services/plot/statistical/common/list_lengths.hpp"
#include "services/plot/statistical/common/missing.hpp"

namespace korv::plot::stat3d {
namespace {

// Returns a reference, never a copy: either to the list inside the parsed input, which must
// outlive its use, or to one shared empty list when the field is absent.
const std::vector<double>& nums(const std::optional<std::vector<double>>& v) {
  static const std::vector<double> none;
  return v ? *v : none;
}

// Places each item by its two values: start on x, end on z, and the item's row on y.
void build_dumbbell3d_chart(std::string_view json, std::string& out) {
  guarded("dumbbell 3D", [&] {
    All all = parse_chart_input(json);
    const ChartOptions& o = all.options;
    static const std::vector<std::string> none;
    const auto& labels = all.data.labels ? *all.data.labels : none;
    say_first_drawn("dumbbell3d",
                    {{"labels", labels.size()}, {"start", nums(all.data.start).size()}, {"end", nums(all.data.end).size()}},
                    "items");
    // Items without both ends are gone from these lists, but the labels are later passed whole.
    // That works because the colour index keeps each item's original position.
    const Points3D p = dumbbell_points(labels, nums(all.data.start), nums(all.data.end));
    Frame3D f = read_frame(all);
    // The axes are named after the two series compared and the items.
    f.x_label = o.series_name_start.value_or("Start");
    // An empty y label falls back to "Item" just as an absent one does, while an empty series name
    // is kept as given.
    f.y_label = o.y_label && !o.y_label->empty() ? *o.y_label : "Item";
    f.z_label = o.series_name_end.value_or("End");
    std::string page;
    write_3d_page(page, f, KIND_DUMBBELL, {p.x, p.y, p.z, p.c, labels, {}});
    deliver(std::move(page), o, out);
  });
}

// Unlike the dumbbell, this chart keeps the axis labels from read_frame and draws x, y and z as
// given, less the points that present_points leaves out.
void build_lollipop3d_chart(std::string_view json, std::string& out) {
  guarded("lollipop 3D", [&] {
    All all = parse_chart_input(json);
    const ChartOptions& o = all.options;
    const Frame3D f = read_frame(all);
    say_point_lists("lollipop3d", nums(all.data.x), nums(all.data.y), nums(all.data.z), {});
    // The empty fourth list means no colour values, and none are handed to the page either.
    const PresentPoints p = present_points(nums(all.data.x), nums(all.data.y), nums(all.data.z), {});
    std::string page;
    write_3d_page(page, f, KIND_LOLLIPOP,
                  {p.x, p.y, p.z, {},
                   o.color_labels ? std::span<const std::string>(*o.color_labels) : std::span<const std::string>(),
                   {}});
    deliver(std::move(page), o, out);
  });
}

}  // namespace

// Builds one point per complete item, over the shortest of the three lists. The four output lists
// grow together, so they keep equal lengths.
Points3D dumbbell_points(std::span<const std::string> labels, std::span<const double> start,
                         std::span<const double> end) {
  Points3D p;
  const std::size_t n = std::min({labels.size(), start.size(), end.size()});
  p.x.reserve(n);
  p.y.reserve(n);
  p.z.reserve(n);
  p.c.reserve(n);
  // An item without both ends is not drawn; the others keep their rows.
  for (std::size_t i = 0; i < n; ++i) {
    if (is_missing(start[i]) || is_missing(end[i])) continue;
    p.x.push_back(start[i]);
    p.z.push_back(end[i]);
    // Row and colour index are the item's input position, not its place in the output: if the
    // second of three items lacks an end, the remaining two get 0 and 2, and item 2 still finds
    // its own label.
    p.y.push_back(static_cast<double>(i));
    p.c.push_back(static_cast<double>(i));
  }
  return p;
}

}  // namespace korv::plot::stat3d

KORV_REGISTER_CALL(build_dumbbell3d_chart, ::korv::plot::stat3d::build_dumbbell3d_chart)
KORV_THINNING(build_dumbbell3d_chart, ::korv::kLeadingCut)
KORV_REGISTER_CALL(build_lollipop3d_chart, ::korv::plot::stat3d::build_lollipop3d_chart)
KORV_THINNING(build_lollipop3d_chart, ::korv::kLeadingCut)
