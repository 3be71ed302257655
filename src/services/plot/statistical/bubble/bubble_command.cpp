// The `bubble` command: reads the payload into the bubble record, thins the
// points when asked, and hands the record to the style or variant renderer.
#include <algorithm>
#include <cmath>
#include <span>
#include <exception>
#include <string>
#include <string_view>

#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/list_lengths.hpp"
#include "services/plot/statistical/common/negative_sizes.hpp"
#include "services/registry/call_registry.hpp"
#include "services/registry/page_thinning.hpp"
#include "services/plot/canvas_points/canvas_points.hpp"
#include "services/plot/chart_input/parse/chart_input.hpp"
#include "services/plot/default/decimate.hpp"
#include "services/plot/statistical/bubble/bubble_record.hpp"
#include "services/plot/statistical/common/thread_defaults.hpp"
#include "services/plot/statistical/theme/theme_effect.hpp"
#include "services/plot/utils/chart_readers.hpp"
#include "services/plot/utils/finish.hpp"
#include "services/registry/build_facts.hpp"
#include "services/plot/statistical/common/chart_command.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/draw_allowance.hpp"

namespace korv::plot {

std::string render_bubble(const BubbleSpec& spec) {
  // The styled drawings take the plain points; a variant whose data they do
  // not hold (the split panels) keeps its own drawing, which the theme then
  // restyles, rather than lose its data.
  std::string styled;
  if (spec.theme_effect == static_cast<std::uint8_t>(ThemeEffect::Deluxe)) styled = render_bubble_deluxe(spec);
  if (spec.theme_effect == static_cast<std::uint8_t>(ThemeEffect::Prism)) styled = render_bubble_plasma(spec);
  if (!styled.empty()) return styled;
  switch (spec.variant) {
    case BUBBLE_NEGATIVE: return render_bubble_negative(spec);
    case BUBBLE_SPLIT: return render_bubble_split(spec);
    case BUBBLE_GRADIENT: return render_bubble_gradient(spec);
    default: return render_bubble_plain(spec, bubble_drawn_as(spec));
  }
}

namespace {

// Every per-point list follows the one plan: entry i stays when i is kept, so
// a list shorter than the source keeps its kept entries and stays paired.
template <class T>
std::vector<T> thin(const DecimationPlan& plan, std::vector<T> list) {
  if (!plan.indices) return list;
  std::vector<T> out;
  out.reserve(std::min(list.size(), plan.indices->size()));
  for (std::size_t i : *plan.indices) {
    if (i >= list.size()) break;
    out.push_back(std::move(list[i]));
  }
  return out;
}

template <class T>
std::vector<T> take(std::optional<std::vector<T>>& v) {
  return v ? std::move(*v) : std::vector<T>{};
}

void build_bubble_into(std::string_view json, std::string& out) {
  All all = parse_chart_input(json);
  const ChartOptions& o = all.options;
  ChartData& d = all.data;
  std::vector<double> x = take(d.x), y = take(d.y);
  std::vector<double> sizes = d.sizes ? take(d.sizes) : take(d.size);
  std::vector<std::string> categories;
  if (d.categories) categories = take(d.categories);
  else if (o.color_groups) categories = *o.color_groups;
  std::vector<std::string> labels = take(d.labels);
  std::vector<std::string> x_categories = take(d.x_categories), y_categories = take(d.y_categories);
  const std::vector<std::uint32_t> palette = resolve_palette(o);
  std::vector<HoverSlot> hover = parse_hover_slots(o);
  std::vector<double> color_values = o.color_values ? *o.color_values : std::vector<double>{};

  // Bubbles placed by x and y of which none has both draw no chart rather
  // than a frame of saturated ticks (the call's own note says so); split
  // bubbles stand in cells of their categories.
  const std::uint8_t variant =
      resolve_bubble_variant(o.variant ? std::string_view(*o.variant) : std::string_view("basic"));
  if (variant != BUBBLE_SPLIT && !any_present_pair(x, y)) {
    append_page(out, finish_chart_page(std::string(), o));
    return;
  }
  // Long plain point sets draw on one canvas instead of an SVG mark each.
  const bool no_colour_values = !o.color_values || o.color_values->empty();
  if (build::has_canvas_points() && !o.max_points && !o.variant && !o.theme && categories.empty() && no_colour_values && x.size() > 3000) {
    CanvasPointsSpec c;
    c.title = all.title;
    const std::string xl = o.x_label.value_or(""), yl = o.y_label.value_or("");
    c.x_label = xl;
    c.y_label = yl;
    c.width = o.width.value_or(900);
    c.height = o.height.value_or(500);
    c.mode = 0;
    c.gridlines = resolve_gridlines(o.gridlines);
    c.color = one_colour(o.color_hex, palette);
    std::string done = finish_chart_page(render_canvas_points(c, x, y), o);
    if (out.empty()) out = std::move(done);
    else out.append(done);
    return;
  }

  // The split grid places a bubble by its column, row and group; the others by x and y.
  if (variant == BUBBLE_SPLIT) {
    say_first_drawn("bubble",
                    {{"sizes", sizes.size()}, {"categories", categories.size()}, {"x_categories", x_categories.size()},
                     {"y_categories", y_categories.size()}},
                    "bubbles");
    name_missing("bubble", "a bubble's size is its value in 'sizes'", labels, sizes);
  } else if (!x.empty()) {
    say_first_drawn("bubble", {{"x", x.size()}, {"y", y.size()}, {"sizes", sizes.size()}}, "bubbles");
    // A bubble missing its x, y or size is not drawn, its label with it; the
    // names past the bubbles name none.
    const std::size_t n = std::min({x.size(), y.size(), sizes.size()});
    // (the gradient variant colours a bubble by its colour value, and draws none without one)
    if (variant == BUBBLE_GRADIENT)
      name_missing("bubble", "a bubble takes its place from 'x' and 'y', its size from 'sizes' and its colour from "
                   "'color_values'", labels, {x, y, sizes, color_values}, n);
    else
      name_missing("bubble", "a bubble takes its place from 'x' and 'y' and its size from 'sizes'", labels,
                   {x, y, sizes}, n);
    const std::string past = " past the " + std::to_string(n) + " bubbles are left out";
    if (n > 0 && labels.size() > n)
      say_lengths_differ("bubble", {{"labels", labels.size()}, {"x", x.size()}, {"y", y.size()}, {"sizes", sizes.size()}},
                         "the labels" + past);
    if (n > 0 && categories.size() > n)
      say_lengths_differ("bubble",
                         {{d.categories ? "categories" : "color_groups", categories.size()}, {"x", x.size()},
                          {"y", y.size()}, {"sizes", sizes.size()}},
                         "the categories" + past);
    if (variant == BUBBLE_GRADIENT && n > 0 && color_values.size() > n)
      say_lengths_differ("bubble",
                         {{"color_values", color_values.size()}, {"x", x.size()}, {"y", y.size()}, {"sizes", sizes.size()}},
                         "the colour values" + past);
  }
  DecimationPlan plan;
  if (o.max_points && *o.max_points != 0 && *o.max_points < y.size()) {
    plan.indices = lttb_indices(y, static_cast<std::size_t>(*o.max_points));
    plan.source_len = y.size();
  }
  x = thin(plan, std::move(x));
  y = thin(plan, std::move(y));
  sizes = thin(plan, std::move(sizes));
  categories = thin(plan, std::move(categories));
  labels = thin(plan, std::move(labels));
  color_values = thin(plan, std::move(color_values));
  hover = thin(plan, std::move(hover));
  std::vector<std::string> category_names, x_names, y_names;
  if (draw_allowance() != kNoAllowance) {
    // Past the page's allowance a sample of the bubbles is drawn: the axes,
    // the size scale, the colour scale and the key stay the whole's.
    const bool split = variant == BUBBLE_SPLIT;
    const std::size_t n = split ? std::min({sizes.size(), categories.size(), x_categories.size(), y_categories.size()})
                                : std::min({x.size(), y.size(), sizes.size()});
    std::vector<double> magnitudes(sizes.begin(), sizes.begin() + std::ptrdiff_t(std::min(n, sizes.size())));
    // (a radius is of a size's magnitude; a split cell's halves of the size itself)
    if (!split)
      for (double& s : magnitudes) s = std::fabs(s);
    std::vector<std::span<const double>> keys;
    if (!split) keys = {x, y};
    keys.push_back(magnitudes);
    const std::size_t place = keys.size();
    if (variant == BUBBLE_GRADIENT && color_values.size() >= n) keys.push_back(color_values);
    std::vector<std::span<const std::string>> groups = {categories};
    if (split) groups.insert(groups.end(), {x_categories, y_categories});
    std::vector<std::size_t> kept;
    if (n > draw_allowance()) kept = plan_point_sample(n, keys, place, groups, draw_allowance());
    // (a bubble is drawn where its size, and its x and y off the split grid, are present)
    auto placed = [&](std::size_t i) {
      return is_present(magnitudes[i]) && (split || (is_present(x[i]) && is_present(y[i])));
    };
    std::size_t present = 0, drawn = 0;
    for (std::size_t i = 0; i < n; ++i) present += placed(i);
    if (!kept.empty()) {
      for (std::size_t i : kept) drawn += placed(i);
      if (split) note_whole_values(std::span<const double>(sizes).first(n));
      else {
        std::vector<double> xs, ys;
        xs.reserve(present);
        ys.reserve(present);
        for (std::size_t i = 0; i < n; ++i)
          if (placed(i)) {
            xs.push_back(x[i]);
            ys.push_back(y[i]);
          }
        note_whole_values(ys);
        note_whole_pairs(xs, ys);
      }
      x = gather_kept(kept, std::move(x));
      y = gather_kept(kept, std::move(y));
      sizes = gather_kept(kept, std::move(sizes));
      category_names = distinct_texts(categories, n);
      categories = gather_kept(kept, std::move(categories));
      if (split) {
        x_names = distinct_texts(x_categories, n);
        y_names = distinct_texts(y_categories, n);
      }
      x_categories = gather_kept(kept, std::move(x_categories));
      y_categories = gather_kept(kept, std::move(y_categories));
      labels = gather_kept(kept, std::move(labels));
      color_values = gather_kept(kept, std::move(color_values));
      hover = gather_kept(kept, std::move(hover));
    }
    note_thinned(kept.empty() ? present : drawn, present, "bubbles", kSampleForm);
  }

  BubbleSpec spec;
  spec.title = all.title;
  spec.x_label = o.x_label ? std::string_view(*o.x_label) : std::string_view();
  spec.y_label = o.y_label ? std::string_view(*o.y_label) : std::string_view();
  spec.sort_order = o.sort_order ? std::string_view(*o.sort_order) : std::string_view("none");
  spec.hover = std::move(hover);
  spec.x = x;
  spec.y = y;
  spec.sizes = sizes;
  spec.categories = categories;
  spec.x_categories = x_categories;
  spec.y_categories = y_categories;
  spec.category_names = category_names;
  spec.x_names = x_names;
  spec.y_names = y_names;
  spec.labels = labels;
  spec.color_values = color_values;
  spec.palette = palette;
  spec.min_size = o.min_size.value_or(4.0);
  spec.max_size = o.max_size.value_or(40.0);
  spec.stroke_width = o.stroke_width.value_or(1.5);
  spec.width = o.width.value_or(900);
  spec.height = o.height.value_or(500);
  spec.color_hex = o.color_hex.value_or(0);
  spec.color_low = o.color_low.value_or(0x636efa);
  spec.color_high = o.color_high.value_or(0xf43f5e);
  spec.theme_effect = static_cast<std::uint8_t>(theme_effect_id(o.theme ? std::string_view(*o.theme) : "none"));
  spec.variant = variant;
  spec.gridlines = resolve_gridlines(o.gridlines);
  // only the negative variant reads a size's sign; elsewhere a radius has none
  if (spec.variant != BUBBLE_NEGATIVE)
    name_negatives("bubble", "bubble sizes take values of 0 or more (the negative variant draws their sign)",
                        std::span<const std::string>(labels), std::span<const double>(sizes));

  std::string done = finish_chart_page(render_bubble(spec), o);
  if (out.empty()) out = std::move(done);
  else out.append(done);
}

void build_bubble(std::string_view json, std::string& out) {
  try {
    build_bubble_into(json, out);
  } catch (const std::exception& e) {
    report_draw_failure("bubble chart", e.what());
  } catch (...) {
    report_draw_failure("bubble chart", nullptr);
  }
}

}  // namespace

}  // namespace korv::plot

KORV_REGISTER_CALL(build_bubble, ::korv::plot::build_bubble)
KORV_THINNING(build_bubble, ::korv::kSampleForm)
