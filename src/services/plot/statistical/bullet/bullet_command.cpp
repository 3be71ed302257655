// The `bullet` command: reads the payload, picks the variant, fills the
// render record and finishes the page.
#include <algorithm>
#include <exception>
#include <string>
#include <string_view>

#include "services/plot/statistical/common/list_lengths.hpp"
#include "services/plot/statistical/common/negative_sizes.hpp"
#include "services/registry/call_registry.hpp"
#include "services/registry/page_thinning.hpp"
#include "services/plot/chart_input/parse/chart_input.hpp"
#include "services/plot/statistical/bullet/bullet_record.hpp"
#include "services/plot/utils/chart_readers.hpp"
#include "services/plot/utils/finish.hpp"
#include "services/plot/statistical/common/chart_command.hpp"

namespace korv::plot {
namespace {

// Turns a JSON payload into a finished bullet chart page. The parsed input fills a render record,
// length mismatches are reported, the rows are thinned if needed, and the rendered page is
// finished and added to the output. An outer wrapper catches whatever is thrown on the way and
// reports it as a drawing failure.
std::vector<double> take_list(std::optional<std::vector<double>>& v) {
  return v ? std::move(*v) : std::vector<double>{};
}

void build_bullet_into(std::string_view json, std::string& out) {
  // `all` must outlive the record, whose title, labels and values only view it; the optional lists
  // are moved out instead.
  All all = parse_chart_input(json);
  ChartOptions& o = all.options;

  BulletSpec spec;
  spec.title = all.title;
  spec.variant = match_bullet_variant(o.variant ? std::string_view(*o.variant) : std::string_view("basic"));
  spec.targets = take_list(o.targets);
  spec.max_vals = take_list(o.max_vals);
  spec.ranges = take_list(o.ranges);
  spec.comparisons = take_list(o.comparisons);
  spec.hover = parse_hover_slots(o);
  if (all.data.labels) spec.labels = *all.data.labels;
  // a measure runs from the scale's start at 0
  name_negatives("bullet", "measures take values of 0 or more", all.data.labels, all.data.values);
  if (all.data.values) spec.values = *all.data.values;
  // Targets, maxima, ranges and comparisons past the bullets belong to none.
  const std::size_t bullets = std::min(spec.labels.size(), spec.values.size());
  // Only lists longer than the bullets are reported: 3 labels, 4 values and 5 targets make 3
  // bullets, with 2 targets left over. With no bullets nothing is said.
  const auto past = [&](std::string_view key, const std::vector<double>& list) {
    if (bullets && list.size() > bullets)
      say_lengths_differ("bullet", {{"labels", spec.labels.size()}, {"values", spec.values.size()}, {key, list.size()}},
                         "the " + std::string(key) + " past the " + std::to_string(bullets) + " bullets are left out");
  };
  past("targets", spec.targets);
  past("max_vals", spec.max_vals);
  past("ranges", spec.ranges);
  past("comparisons", spec.comparisons);
  spec.width = o.width.value_or(800);
  spec.height = o.height.value_or(300);
  spec.show_text = o.show_text.value_or(false);

  // past the page's budget its rows are thinned, every number kept its own
  BulletLists thinned;
  // The record's spans may now read from `thinned`, so it has to live until rendering is done.
  thin_bullet(spec, thinned);
  std::string page;
  render_bullet(page, spec);
  std::string done = finish_chart_page(std::move(page), o);
  // An empty output takes the page by move; otherwise the page follows the text already there.
  if (out.empty()) out = std::move(done);
  else out.append(done);
}

// Output is written only as the last step, so a failure while parsing or rendering leaves its
// earlier content as it was.
void build_bullet(std::string_view json, std::string& out) {
  try {
    build_bullet_into(json, out);
  } catch (const std::exception& e) {
    report_draw_failure("bullet chart", e.what());
  } catch (...) {
    // Something thrown that is not a std::exception carries no message to pass on.
    report_draw_failure("bullet chart", nullptr);
  }
}

}  // namespace
}  // namespace korv::plot

// This stands outside the namespaces, hence the fully qualified function name.
KORV_REGISTER_CALL(build_bullet, ::korv::plot::build_bullet)
KORV_THINNING(build_bullet, ::korv::kDecimateForm)
