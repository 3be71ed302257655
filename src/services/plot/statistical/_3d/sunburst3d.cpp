// Sunburst, pie and funnel 3D charts: parts of a whole, drawn without axes;
// their axis labels only name the tooltip rows.
#include <algorithm>
#include <unordered_map>

#include "services/registry/call_registry.hpp"
#include "services/registry/page_thinning.hpp"
#include "services/plot/statistical/_3d/frame3d.hpp"
#include "services/plot/statistical/_3d/points3d.hpp"
#include "services/plot/statistical/common/list_lengths.hpp"
#include "services/plot/statistical/common/sorting.hpp"
#include "services/plot/statistical/common/missing.hpp"

namespace korv::plot::stat3d {
namespace {

const std::vector<std::string>& texts(const std::optional<std::vector<std::string>>& v) {
  static const std::vector<std::string> none;
  return v ? *v : none;
}
const std::vector<double>& nums(const std::optional<std::vector<double>>& v) {
  static const std::vector<double> none;
  return v ? *v : none;
}

void write_share_chart(std::string& out, All& all, const Points3D& p, std::uint8_t kind, std::string_view yl,
                       std::string_view zl) {
  Frame3D f = read_frame(all, 700);
  f.x_label.clear();
  f.y_label = yl;
  f.z_label = zl;
  std::string page;
  write_3d_page(page, f, kind, {p.x, p.y, p.z, p.c, p.cl, {}});
  deliver(std::move(page), all.options, out);
}

void build_sunburst3d_chart(std::string_view json, std::string& out) {
  guarded("sunburst 3D", [&] {
    All all = parse_chart_input(json);
    say_node_lists("sunburst3d", texts(all.data.labels).size(), texts(all.data.parents).size(),
                   nums(all.data.values).size());
    const Points3D p = sunburst_points(texts(all.data.labels), texts(all.data.parents), nums(all.data.values));
    write_share_chart(out, all, p, KIND_SUNBURST, "Ring", "Value");
  });
}

void build_pie3d_chart(std::string_view json, std::string& out) {
  guarded("pie 3D", [&] {
    All all = parse_chart_input(json);
    say_first_drawn("pie3d", {{"labels", texts(all.data.labels).size()}, {"values", nums(all.data.values).size()}},
                    "slices");
    const Points3D p = share_points(texts(all.data.labels), nums(all.data.values),
                                    all.options.sort_order ? std::string_view(*all.options.sort_order) : "none");
    write_share_chart(out, all, p, KIND_PIE, "", "");
  });
}

void build_funnel3d_chart(std::string_view json, std::string& out) {
  guarded("funnel 3D", [&] {
    All all = parse_chart_input(json);
    say_first_drawn("funnel3d", {{"labels", texts(all.data.labels).size()}, {"values", nums(all.data.values).size()}},
                    "stages");
    const Points3D p = share_points(texts(all.data.labels), nums(all.data.values),
                                    all.options.sort_order ? std::string_view(*all.options.sort_order) : "none");
    write_share_chart(out, all, p, KIND_FUNNEL, "Stage", "Value");
  });
}

}  // namespace

Points3D sunburst_points(std::span<const std::string> labels, std::span<const std::string> parents,
                         std::span<const double> values) {
  Points3D p;
  const std::size_t n = std::min({parents.size(), labels.size(), values.size()});
  std::unordered_map<std::string, double> ring_of;
  ring_of.reserve(n + 1);
  ring_of.emplace(std::string(), 0.0);
  p.x.reserve(n);
  p.y.reserve(n);
  p.z.reserve(n);
  p.c.reserve(n);
  p.cl.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const auto it = ring_of.find(parents[i]);
    const double ring = it != ring_of.end() ? it->second + 1 : 1;
    ring_of[labels[i]] = ring;
    if (is_missing(values[i])) continue;  // no segment; its children keep their ring
    p.x.push_back(static_cast<double>(i));
    p.y.push_back(ring);
    p.z.push_back(values[i]);
    p.c.push_back(static_cast<double>(i));
    p.cl.push_back(labels[i]);
  }
  return p;
}

Points3D share_points(std::span<const std::string> labels, std::span<const double> values, std::string_view sort) {
  SortedLabelsValues s = sort_labels_values(labels, values, sort);
  Points3D p;
  const std::size_t n = std::min(s.labels.size(), s.values.size());
  // A missing value has no slice or stage; the labels stay indexed by position.
  p.x.reserve(n);
  p.z.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    if (is_missing(s.values[i])) continue;
    p.x.push_back(static_cast<double>(i));
    p.z.push_back(s.values[i]);
  }
  p.y = p.x;
  p.c = p.x;
  s.labels.resize(n);
  p.cl = std::move(s.labels);
  return p;
}

}  // namespace korv::plot::stat3d

KORV_REGISTER_CALL(build_sunburst3d_chart, ::korv::plot::stat3d::build_sunburst3d_chart)
KORV_THINNING(build_sunburst3d_chart, ::korv::kLeadingCut)
KORV_REGISTER_CALL(build_pie3d_chart, ::korv::plot::stat3d::build_pie3d_chart)
KORV_THINNING(build_pie3d_chart, ::korv::kLeadingCut)
KORV_REGISTER_CALL(build_funnel3d_chart, ::korv::plot::stat3d::build_funnel3d_chart)
KORV_THINNING(build_funnel3d_chart, ::korv::kLeadingCut)
