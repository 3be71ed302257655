// Violin 3D: one density curve per category, or one "Series" curve.
#include "services/registry/call_registry.hpp"
#include "services/registry/page_thinning.hpp"
#include "services/plot/statistical/_3d/kde3d.hpp"

namespace korv::plot::stat3d {
namespace {

// Splits the values into named groups and hands them to write_density_chart, which writes the page
// to out.
void build_violin3d_chart(std::string_view json, std::string& out) {
  guarded("violin 3D", [&] {
    All all = parse_chart_input(json);
    static const std::vector<double> none;
    const std::vector<double>& values = all.data.values ? *all.data.values : none;
    // Categories win over labels whenever they are present, even as an empty list; labels are then
    // not consulted.
    const auto& names = all.data.categories ? all.data.categories : all.data.labels;
    std::vector<ValueGroup> groups;
    // Without any names, all values form the one "Series" group.
    if (names && !names->empty())
      groups = group_values_by_name("violin3d", all.data.categories ? "categories" : "labels", *names, values);
    else groups.push_back({"Series", values});
    write_density_chart(out, all, std::move(groups), 100, KIND_VIOLIN, "violin3d");
  });
}

}  // namespace
}  // namespace korv::plot::stat3d

// The qualified name reaches into the unnamed namespace only from within this file, so the
// registration has to stay here.
KORV_REGISTER_CALL(build_violin3d_chart, ::korv::plot::stat3d::build_violin3d_chart)
KORV_THINNING(build_violin3d_chart, ::korv::kFoldForm)
