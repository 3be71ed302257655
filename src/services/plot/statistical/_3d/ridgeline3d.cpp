// Ridgeline 3D: one density curve per category, no curve without names.
#include "services/registry/call_registry.hpp"
#include "services/registry/page_thinning.hpp"
#include "services/plot/statistical/_3d/kde3d.hpp"

namespace korv::plot::stat3d {
namespace {

// With neither categories nor labels the groups stay empty, yet write_density_chart still runs and
// decides what an empty chart looks like.
void build_ridgeline3d_chart(std::string_view json, std::string& out) {
  guarded("ridgeline 3D", [&] {
    All all = parse_chart_input(json);
    static const std::vector<double> none;
    const std::vector<double>& values = all.data.values ? *all.data.values : none;
    std::vector<ValueGroup> groups;
    // Categories win when both lists are given; the key passed along tells which list the names
    // came from.
    if (all.data.categories) groups = group_values_by_name("ridgeline3d", "categories", *all.data.categories, values);
    else if (all.data.labels) groups = group_values_by_name("ridgeline3d", "labels", *all.data.labels, values);
    write_density_chart(out, all, std::move(groups), 80, KIND_RIDGELINE, "ridgeline3d");
  });
}

}  // namespace
}  // namespace korv::plot::stat3d

// Keep the declared form in step with how the groups are reduced.
KORV_REGISTER_CALL(build_ridgeline3d_chart, ::korv::plot::stat3d::build_ridgeline3d_chart)
KORV_THINNING(build_ridgeline3d_chart, ::korv::kFoldForm)
