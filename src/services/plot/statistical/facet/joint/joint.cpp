// A bivariate view: the main panel with a marginal chart of x above it and
// one of y on its right, each a whole page in its own iframe.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/chart_input/parse/page_size.hpp"
#include "services/plot/statistical/common/collect.hpp"
#include "services/plot/statistical/common/draw_allowance.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/negative_sizes.hpp"
#include "services/plot/statistical/facet/joint/kind_resolver.hpp"
#include "services/registry/call_registry.hpp"
#include "services/registry/page_thinning.hpp"
#include "services/registry/chart_families.hpp"
#include "platform/alloc/shortage.hpp"

namespace korv::plot {
namespace {

using SV = std::string_view;

// A word in this list picks the "kde" panel and, when the payload gives no panel_variant, also
// makes that panel a "contour" one. Plain "kde" is not listed, so it reaches the same builder
// without that variant.
constexpr std::array<SV, 12> kDensityWords{
    "layered",    "joint_kde",  "kde_joint",   "kde_multi",       "kde_smooth",        "smooth_kde",
    "kde_scatter", "bivariate_kde", "overlapping_kde", "layered_bivariate", "smooth_bivariate_kde",
    "multiple_bivariate_kde"};
constexpr std::array<SV, 6> kScatterWords{"rug",       "rug_marginal",     "marginal_ticks",
                                          "regression_joint", "joint_regression", "regression_marginals"};
constexpr std::array<SV, 7> kHexbinWords{"hist2d",          "histogram2d",      "density_heat",
                                         "hexbin_marginal", "joint_histogram",  "hexbin_marginals",
                                         "three_variable_histogram"};

// The catalog's variant names, which no kind word covers, drawn as their
// names say: main kind, its variant, and the marginal kind when the payload
// names none. "layered_bivariate" is a density word already.
struct CatalogForm {
  // All four are views of string literals. An empty panel_variant means the form asks for none,
  // and the panel then gets no variant unless the payload names one.
  SV name, kind, panel_variant, marginal;
};
constexpr std::array<CatalogForm, 5> kCatalogForms{{
    {"basic", "hexbin", "", "histogram"},
    {"hexbin_kde", "hexbin", "", "kde"},
    {"hexbin_outlined_kde", "hexbin", "outlined", "kde"},
    {"kde_histogram", "kde", "contour", "histogram"},
    {"scatter_bar", "scatter", "", "bar"},
}};

// The match is exact, and the result points into the static table. Null means the word is no
// catalog form and has to go through joint_panel_kind instead.
const CatalogForm* catalog_form(SV word) {
  for (const auto& f : kCatalogForms)
    if (f.name == word) return &f;
  return nullptr;
}

template <std::size_t N>
bool in(const std::array<SV, N>& t, SV w) {
  return std::find(t.begin(), t.end(), w) != t.end();
}

// The result is either a literal or the argument itself, so the string behind the argument must
// outlive it. "rug" gives "scatter", while "violin" comes back unchanged and is left for the kind
// table to accept or refuse.
SV joint_panel_kind(SV word) {
  if (in(kScatterWords, word)) return "scatter";
  if (in(kHexbinWords, word)) return "hexbin";
  if (in(kDensityWords, word)) return "kde";
  return word;
}

std::optional<std::string> text_of(const json::Value& obj, SV key) {
  const json::Value* v = member(obj, key);
  if (v && v->is_string()) return v->str();
  return std::nullopt;
}

// An absent key, a value of another kind and an unsigned value above the signed maximum all give
// nullopt, so callers handle one case and fall back to their default.
std::optional<std::int64_t> i64_of(const json::Value& obj, SV key) {
  const json::Value* v = member(obj, key);
  if (!v) return std::nullopt;
  if (v->kind() == json::Kind::I64) return v->as_i64();
  if (v->kind() == json::Kind::U64 && v->as_u64() <= std::uint64_t(std::numeric_limits<std::int64_t>::max()))
    return std::int64_t(v->as_u64());
  return std::nullopt;
}

// The alias is read when the key is absent or holds something other than an array; an empty array
// under the key counts as given. A null keeps its place as NaN, so that the pair it belongs to can
// be left out later as a whole.
std::vector<double> json_numbers_of(const json::Value& obj, SV key, SV alias) {
  const json::Value* v = member(obj, key);
  if (!v || !v->is_array()) v = member(obj, alias);
  std::vector<double> out;
  if (!v || !v->is_array()) return out;
  out.reserve(v->items().size());
  for (const auto& e : v->items())
    if (e.is_number()) out.push_back(e.number());
    else if (e.is_null())
      out.push_back(std::numeric_limits<double>::quiet_NaN());  // missing
  return out;
}

// Turns a size asked for the whole view into the main panel's: 136 is the 130 px margin plus the 6
// px grid gap. 760 gives 624, the same as no size at all, and 300 gives 164, which is raised to
// 200. The comparison comes before the subtraction because signed overflow is undefined.
std::int64_t panel_size(std::optional<std::int64_t> v) {
  std::int64_t s = 624;
  if (v) s = *v < std::numeric_limits<std::int64_t>::min() + 136 ? std::numeric_limits<std::int64_t>::min() : *v - 136;
  return std::max<std::int64_t>(s, 200);
}

// Saturates at the largest value. Both callers add a positive constant, so an overflow can only be
// upwards.
std::int64_t plus(std::int64_t a, std::int64_t b) {
  std::int64_t r;
  return __builtin_add_overflow(a, b, &r) ? std::numeric_limits<std::int64_t>::max() : r;
}

// The page is escaped because it stands inside a quoted attribute, where a bare quote would end
// srcdoc early. Width and height are the frame's own and should match the size the page was drawn
// at, or it is cut or scrolls.
void joint_frame(std::string& out, std::int64_t w, std::int64_t h, SV page) {
  out += "<iframe style=\"width:";
  text::append_int(out, w);
  out += "px;height:";
  text::append_int(out, h);
  out += "px;border:0;background:transparent;display:block\" loading=\"lazy\" srcdoc=\"";
  text::push_xml_escaped(out, page);
  out += "\"></iframe>";
}

// One set of settings serves both margins. The kind is a view, into a literal or into a string
// local to build_joint_into, so the settings must not outlive that call.
struct MarginalSettings {
  SV kind;
  std::optional<std::string> variant;
  std::string colorscale;
  json::Value palette;
  std::int64_t bins;
  json::Value color_hex;
};

// Draws one margin as an ordinary horizontal chart; the caller turns the one for y. An unknown
// kind gives an empty page, which the caller still frames, so the grid keeps its shape.
std::string build_marginal_chart(const MarginalSettings& m, const std::vector<double>& nums, std::int64_t width) {
  CallHandler fn = build_fn_for_kind(m.kind);
  if (!fn) return {};
  json::Value p = json::Value::object();
  set_member(p, "title", json::Value(std::string()));
  set_member(p, "values", json::Value(collect_json_numbers(nums)));
  // Each kind reads its data by its own keys; a histogram reads its values
  // alone, and its margin of 10^6 values is not given 10^6 names besides.
  if (m.kind != "histogram" && m.kind != "hist") {
    // The values have no names of their own, so they are called by position: "1", "2" and so on.
    std::vector<std::string> positions;
    positions.reserve(nums.size());
    for (std::size_t i = 0; i < nums.size(); ++i) positions.push_back(std::to_string(i + 1));
    std::vector<double> sizes;
    sizes.reserve(nums.size());
    // Sizes are the magnitudes held between 1 and 60: -75 becomes 60 and 0.2 becomes 1.
    for (double v : nums) sizes.push_back(std::clamp(std::fabs(v), 1.0, 60.0));
    set_member(p, "x", json::Value(collect_json_numbers(nums)));
    set_member(p, "y", json::Value(collect_json_numbers(nums)));
    set_member(p, "labels", json::Value(collect_json_strings(positions)));
    // This is the last use of the positions and moves them away, so "labels" has to be set before
    // it.
    set_member(p, "words", json::Value(collect_json_strings(std::move(positions))));
    // Every value gets the same category, so a kind that groups by category sees a single group.
    set_member(p, "categories", json::Value(collect_json_strings(std::vector<std::string>(nums.size(), "Series"))));
    // The series member is a list of lists, here with one inner list holding all the values.
    json::Value series = json::Value::array();
    series.push(json::Value(collect_json_numbers(nums)));
    set_member(p, "series", std::move(series));
    set_member(p, "sizes", json::Value(collect_json_numbers(std::move(sizes))));
  }
  set_member(p, "width", json::Value(width));
  // 130 is also the frame's height and the grid's margin track; the three have to change together.
  set_member(p, "height", json::Value(std::int64_t(130)));
  set_member(p, "colorscale", json::Value(m.colorscale));
  set_member(p, "palette", m.palette);
  set_member(p, "bins", json::Value(m.bins));
  set_member(p, "color_hex", m.color_hex);
  if (m.variant && !m.variant->empty()) set_member(p, "variant", json::Value(*m.variant));
  std::string payload;
  json::write(p, payload);
  return run_builder(fn, payload);
}

// Appends the page to out only after every panel is built, so each early return leaves out as it
// was. Panels run through the same handlers as top-level calls, and a kind such as "joint" or
// "facet" can lead back here, which is why the depth is counted first.
void build_joint_into(std::string_view json_in, std::string& out) {
  CompositeDepth depth;
  if (!depth.ok()) return;
  json::Value obj;
  if (!read_payload_object(json_in, obj)) return;

  std::optional<std::string> title = text_of(obj, "title");
  if (title && title->empty()) title.reset();
  const std::string variant = text_of(obj, "variant").value_or("hexbin");
  std::optional<std::string> panel_variant = text_of(obj, "panel_variant");
  if (panel_variant && panel_variant->empty()) panel_variant.reset();
  const CatalogForm* form = catalog_form(variant);
  // An explicit marginal wins over the form's, even an empty one: "" or "none" turns the margins
  // off further down.
  std::string marginal = text_of(obj, "marginal").value_or(form ? std::string(form->marginal) : "histogram");
  MarginalSettings ms;
  ms.variant = text_of(obj, "marginal_variant");
  ms.colorscale = text_of(obj, "colorscale").value_or("");
  ms.bins = i64_of(obj, "bins").value_or(24);
  const json::Value* pal = member(obj, "palette");
  ms.palette = pal ? *pal : json::Value::array();
  const json::Value* hex = member(obj, "color_hex");
  ms.color_hex = hex ? *hex : json::Value();
  const std::int64_t main_w = panel_size(i64_of(obj, "width"));
  const std::int64_t main_h = panel_size(i64_of(obj, "height"));

  // The payload's panel_variant comes first, then "contour" for a density word, then the catalog
  // form's own. "hexbin_outlined_kde" thus draws outlined hexagons unless the payload says
  // otherwise.
  if (!panel_variant && in(kDensityWords, SV(variant))) panel_variant = "contour";
  if (!panel_variant && form && !form->panel_variant.empty()) panel_variant = std::string(form->panel_variant);
  const std::string kind(form ? form->kind : joint_panel_kind(variant));
  CallHandler main_fn = build_fn_for_kind(kind);
  if (!main_fn) return;
  // This may be a view into the local marginal string, which must stay unchanged from here on.
  ms.kind = joint_panel_kind(marginal);
  const bool margins = !ms.kind.empty() && ms.kind != "none";
  // Past the page's budget every panel thins its own marks, or none is
  // drawn and the request is cut to its leading items: a panel drawn whole
  // passes the budget whatever the others draw.
  if (draw_allowance() != kNoAllowance &&
      (thinning_forms_for_kind(kind) == kLeadingCut || (margins && thinning_forms_for_kind(ms.kind) == kLeadingCut)))
    return;

  // The margins show the points the panel draws: both coordinates present.
  std::vector<double> xs = json_numbers_of(obj, "x", "x_values");
  std::vector<double> ys = json_numbers_of(obj, "y", "y_values");
  // The points and hexagons name a pair they leave out; the densities name
  // none, so the joint does.
  if (kind == "kde")
    name_missing("joint", "a pair takes its place from 'x' and 'y'", {}, {xs, ys}, std::min(xs.size(), ys.size()));
  // Has to follow the naming above, which needs the gaps still in place to report them.
  keep_present_pairs(xs, ys);

  // the panel's request is the joint's own, moved (a copy doubles a request of 10^6 points)
  const auto kept_member = [&](SV key) {
    const json::Value* v = member(obj, key);
    return v ? std::optional<json::Value>(*v) : std::nullopt;
  };
  // Copied out before the move below, because say_unsized needs the sizes as asked, while the
  // panel's request gets its own width and height.
  const std::optional<json::Value> width_asked = kept_member("width"), height_asked = kept_member("height");
  json::Value mp = std::move(obj);
  drop_member(mp, "marginal");
  drop_member(mp, "marginal_variant");
  drop_member(mp, "panel_variant");
  // The joint's "variant" chooses the panel's kind, so it is replaced or dropped here and never
  // reaches the panel's builder as it stands.
  if (panel_variant) set_member(mp, "variant", json::Value(*panel_variant));
  else drop_member(mp, "variant");
  // Gives a panel kind that reads "values" the x coordinates, unless the payload brought its own
  // list.
  if (!member(mp, "values") && !xs.empty()) set_member(mp, "values", json::Value(collect_json_numbers(xs)));
  set_member(mp, "width", json::Value(main_w));
  set_member(mp, "height", json::Value(main_h));
  // The joint page shows the title itself, so the panel is given an empty one.
  set_member(mp, "title", json::Value(std::string()));
  std::string payload;
  json::write(mp, payload);
  std::string main_cell;
  joint_frame(main_cell, main_w, main_h, run_builder(main_fn, payload));

  // Both stay empty without margins, but their grid cells are still written, so the panel keeps
  // its place and the page its size.
  std::string top_cell, right_cell;
  if (margins) {
    joint_frame(top_cell, main_w, 130, build_marginal_chart(ms, xs, main_w));
    // Drawn lying down, main_h wide and 130 high, then turned a quarter to the left by the frame's
    // style.
    std::string right = build_marginal_chart(ms, ys, main_h);
    // The turned panel's texts are turned back to read across, but for its
    // value axis's: those stand a tick apart along the turned axis, nearer
    // than a text is wide, and read along it.
    if (const std::size_t at = right.find("</head>"); at != std::string::npos)
      right.replace(at, 7,
                    "<style>svg text:not(.zk-yt){transform-box:fill-box;transform-origin:center;transform:rotate(90deg) "
                    "!important}</style></head>");
    // A CSS transform does not change the room an element takes in the layout. The outer box
    // therefore has the turned size, 130 by main_h, and the frame is centred in it before it
    // rotates.
    right_cell += "<div style=\"width:130px;height:";
    text::append_int(right_cell, main_h);
    right_cell += "px;overflow:hidden;position:relative\"><iframe style=\"width:";
    text::append_int(right_cell, main_h);
    right_cell +=
        "px;height:130px;border:0;background:transparent;display:block;position:absolute;top:50%;left:50%;"
        "transform:translate(-50%,-50%) rotate(-90deg)\" loading=\"lazy\" srcdoc=\"";
    text::push_xml_escaped(right_cell, right);
    right_cell += "\"></iframe></div>";
  }

  // 168 is the 130 px margin, the 6 px gap and the body's 16 px padding on both sides; a title
  // adds 27 to the height. A panel of 624 by 624 with a title gives 792 by 819.
  const std::int64_t W = plus(main_w, 168);
  const std::int64_t H = plus(main_h, title ? 195 : 168);
  say_unsized("joint", width_asked ? &*width_asked : nullptr, height_asked ? &*height_asked : nullptr, W, H);
  out.reserve(out.size() + main_cell.size() + top_cell.size() + right_cell.size() + 1200);
  std::string escaped;
  if (title) text::push_xml_escaped(escaped, *title);
  append_composite_head(out, escaped, W, H, "joint");
  // append_composite_head leaves its style element open; these rules go on inside it, and the
  // closing tags come with them.
  out += ".zk-joint-grid{display:grid;grid-template-columns:";
  text::append_int(out, main_w);
  out += "px 130px;grid-template-rows:130px ";
  text::append_int(out, main_h);
  out +=
      "px;gap:6px}.zk-joint-top{grid-column:1;grid-row:1;overflow:hidden}.zk-joint-corner{grid-column:2;grid-row:1}"
      ".zk-joint-panel{grid-column:1;grid-row:2;overflow:hidden}.zk-joint-right{grid-column:2;grid-row:2;overflow:"
      "hidden}</style></head><body>";
  if (title) {
    out += "<p class=\"zk-joint-title\">";
    text::push_xml_escaped(out, *title);
    out += "</p>";
  }
  out += "<div class=\"zk-joint-grid\"><div class=\"zk-joint-top\">";
  out += top_cell;
  out += "</div><div class=\"zk-joint-corner\"></div><div class=\"zk-joint-panel\">";
  out += main_cell;
  out += "</div><div class=\"zk-joint-right\">";
  out += right_cell;
  out += "</div></div></body></html>";
}

// No exception leaves this function: whatever was appended is cut off again, so the caller sees
// either a whole page or what it had before.
void build_joint(std::string_view json_in, std::string& out) {
  const std::size_t mark = out.size();
  try {
    build_joint_into(json_in, out);
  } catch (...) {
    out.resize(mark);
    // A shortage fails the call at its door; an empty page is no answer.
    if (alloc::handling_shortage()) alloc::note_shortage("joint chart");
  }
}

// Each name is accepted as the payload's "variant": five are rows of kCatalogForms, and
// "layered_bivariate" is found among the density words. A name added here needs an entry in one of
// those tables too.
constexpr std::array<ChartVariant, 6> kVariants{{
    {"basic", {}},
    {"hexbin_kde", {}},
    {"hexbin_outlined_kde", {}},
    {"kde_histogram", {}},
    {"layered_bivariate", {}},
    {"scatter_bar", {}},
}};
std::span<const ChartVariant> variants_op() { return kVariants; }
const ChartFamily kJointFamily{"joint", &variants_op, &default_basic_variant};

}  // namespace

static reg::Registrar<ChartFamily> register_joint_family(chart_families, kJointFamily);

// The span looks at a static array, so it stays valid for the whole run.
std::span<const ChartVariant> joint_variants() { return kVariants; }

}  // namespace korv::plot

// The leading cut is not among the forms declared here, which is why build_joint_into returns
// without a page when an allowance is set and one of its panels could only be thinned that way.
KORV_REGISTER_CALL(build_joint, ::korv::plot::build_joint)
KORV_THINNING(build_joint, ::korv::kFoldForm | ::korv::kDecimateForm | ::korv::kSampleForm)
