/*
 * Holds the constant tables behind the catalog queries and picks the rows that suit the running
 * build. In the ordinary build the accessors return spans over the generated arrays directly. In
 * the earlier build the three parameter accessors instead return a merged table, made by
 * earlier_rows on first use and kept in a function-local static. The merge filters the generated
 * rows, adds the hand-written ones below and sorts the result, because the lookups in the catalog
 * queries search by family. Rows hold only views, so the arrays they point to must have static
 * storage.
 */
#include "bindings/catalog/catalog_tables.hpp"

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "services/registry/build_facts.hpp"

namespace korv::catalog {
namespace {

constexpr std::string_view kSingleAliases[] = {"default", "classic", "categorical"};
// The one variant that every plain 3D chart reports. It is written as key "default" with all three
// words above as aliases, the key itself among them.
constexpr ChartVariant kSingle3d[] = {{"default", kSingleAliases}};

// Charts whose variants are listed from the scene style table. The order here does not matter,
// since catalog_order sorts the names.
constexpr std::string_view kScene3d[] = {"bar_3d",    "line_3d",  "scatter_3d",   "candlestick3d",
                                         "dumbbell3d", "heatmap3d", "kde3d",       "lollipop3d",
                                         "ridgeline3d", "stacked_bar3d", "violin3d", "plot_3d_types"};
// Charts that get the single variant above instead of the scene styles. A name put in both lists
// would be treated as plain, because this list is added later.
constexpr std::string_view kPlain3d[] = {"radar3d", "funnel3d", "pie3d", "sunburst3d", "globe"};

// Alias lists of the themes. Each needs a named array because ThemeRow keeps only a span, which
// would dangle over a temporary.
constexpr std::string_view kNone[] = {"default", "standard", "light"};
constexpr std::string_view kDeluxe[] = {"retro", "dark", "premium"};
constexpr std::string_view kPrism[] = {"crystal", "rainbow"};
constexpr std::string_view kAurora[] = {"borealis"};
constexpr std::string_view kInferno[] = {"fire", "lava", "ember", "volcanic"};
constexpr std::string_view kFrost[] = {"ice", "arctic", "winter", "blizzard"};
constexpr std::string_view kGlow[] = {"halo"};
constexpr std::string_view kGlass[] = {"translucent", "frosted"};
constexpr std::string_view kNeon[] = {"neon_light", "cyberpunk", "vaporwave"};
constexpr std::string_view kCosmic[] = {"universe", "nebula", "galaxy", "space"};
// The themes answer lists the rows in this order, unsorted. It also names "none" as the default by
// a literal of its own, so renaming that key means changing both places.
constexpr ThemeRow kThemes[] = {{"none", kNone},       {"deluxe", kDeluxe}, {"prism", kPrism}, {"aurora", kAurora},
                                {"inferno", kInferno}, {"frost", kFrost},   {"glow", kGlow},   {"glass", kGlass},
                                {"neon", kNeon},       {"cosmic", kCosmic}};

#include "bindings/catalog/param_tables.inc"
#include "bindings/catalog/variant_reads.inc"

// The theme-styled bars' parameters, listed by the earlier build's parameter
// tables under their theme words.
constexpr std::string_view kStyledBarNames[] = {"labels", "values", "title", "width", "height",
                                                "palette", "color_hex", "gridlines", "show_text", "hover"};
// Merged into required_params only; no example for these two rows is added here.
constexpr ParamNames kStyledBarRows[] = {{"bar", "deluxe", kStyledBarNames}, {"bar", "prism", kStyledBarNames}};

// The rows of the variants only the earlier build has: the bubble theme
// styles and colour scale, the gradient density, the highlighted lollipop and
// the colour-scaled scatter. Their keys are those the family reads.
constexpr std::string_view kEarlierBubbleNames[] = {
    "x", "y", "sizes", "size", "categories", "labels", "title", "color_groups", "palette", "color_values", "theme",
    "x_label", "y_label", "width", "height", "gridlines", "color_hex", "sort_order", "min_size", "max_size",
    "stroke_width", "color_low", "color_high", "hover"};
// The gradient rows name what the gradient forms read, as their own lists give it.
constexpr std::string_view kEarlierKdeGradientNames[] = {"n_points", "bandwidth", "palette", "series"};
// The gradient lists name x_values and y_values where the other bubble rows have x and y, so the
// two lists cannot be shared.
constexpr std::string_view kEarlierBubbleGradientNames[] = {"color_values", "sizes",   "color_low",    "color_high",
                                                            "x_values",     "y_values", "labels",      "stroke_width",
                                                            "min_size",     "max_size"};
constexpr std::string_view kEarlierScatterGradientNames[] = {"color_values", "y_values", "color_low",
                                                             "color_high",   "x_values", "labels",
                                                             "symbol",       "point_size", "stroke_width"};
constexpr std::string_view kEarlierLollipopNames[] = {"labels", "values", "title", "color_groups", "y_label",
                                                      "sort_order", "palette", "color_hex", "width", "height",
                                                      "gridlines", "show_values", "highlight_index", "hover"};
// Row order is free here because earlier_rows sorts after merging. A row also needs
// build::has_variant_row to accept its pair for the earlier build, or it is dropped without
// notice.
constexpr ParamNames kEarlierOnlyRows[] = {
    {"bubble", "deluxe", kEarlierBubbleNames},     {"bubble", "gradient", kEarlierBubbleGradientNames},
    {"bubble", "plasma", kEarlierBubbleNames},     {"kde", "gradient", kEarlierKdeGradientNames},
    {"lollipop", "highlight", kEarlierLollipopNames}, {"scatter", "gradient", kEarlierScatterGradientNames},
};
// Each text is pasted into a demo after its title, so it must be a valid run of Python keyword
// arguments with no comma at the end. The variant word need not match the arguments: the bubble
// "plasma" text sets theme="prism" and variant="basic", and since it already holds a variant
// argument, demo_source adds no second one.
constexpr ParamExample kEarlierOnlyExamples[] = {
    {"bubble", "deluxe", "x=[1,2,3,4,5,6,7], y=[3,5,2,7,6,8,4], sizes=[20,40,15,55,30,45,25], "
                         "labels=[\"A\",\"B\",\"C\",\"D\",\"E\",\"F\",\"G\"], x_label=\"Price\", "
                         "y_label=\"Score\", theme=\"deluxe\", variant=\"basic\""},
    {"bubble", "gradient", "x_values=[1,2,3,4,5,6,7], y_values=[3,5,2,7,6,8,4], sizes=[20,40,15,55,30,45,25], "
                           "labels=[\"A\",\"B\",\"C\",\"D\",\"E\",\"F\",\"G\"], "
                           "color_values=[12,48,30,75,22,60,40], x_label=\"Price\", y_label=\"Score\", "
                           "variant=\"gradient\""},
    {"bubble", "plasma", "x=[1,2,3,4,5,6,7], y=[3,5,2,7,6,8,4], sizes=[20,40,15,55,30,45,25], "
                         "labels=[\"A\",\"B\",\"C\",\"D\",\"E\",\"F\",\"G\"], x_label=\"Price\", "
                         "y_label=\"Score\", theme=\"prism\", variant=\"basic\""},
    {"kde", "gradient", "series=[[0,-2.78,-2.1,1.19],[5.47,3.98,0.65,-0.38],[4.23,7.4,7.58,4.55]], n_points=120, "
                        "variant=\"gradient\""},
    {"lollipop", "highlight", "labels=[\"North\",\"South\",\"East\",\"West\",\"Central\",\"Coast\"], "
                              "values=[42,31.5,-12,27.25,18,36], y_label=\"Value\", show_values=True, "
                              "variant=\"highlight\""},
    {"scatter", "gradient", "x_values=[1.2,2,2.9,3.6,4.8,5.1,6.3,7,7.7,8.9,9.4,10.6], "
                            "y_values=[2.1,4.8,3.2,7.9,6.6,9.3,6.1,11.2,9,13.4,12.1,15], "
                            "color_values=[3,8,5,12,10,15,9,18,14,21,19,24], x_label=\"Spend (k)\", "
                            "y_label=\"Return (k)\", gridlines=True, variant=\"gradient\""},
};

// The earlier dendrogram's rows: six variant names (its matcher knows five)
// with the same documented keys, and examples drawn from parent links.
constexpr std::string_view kEarlierDendrogramNames[] = {"labels", "parents", "palette", "line_width", "show_labels"};
// The six rows share one name list, so an edit to that list changes the answer for all of them.
constexpr ParamNames kEarlierDendrogramRows[] = {
    {"dendrogram", "basic", kEarlierDendrogramNames},   {"dendrogram", "compact", kEarlierDendrogramNames},
    {"dendrogram", "elegant", kEarlierDendrogramNames}, {"dendrogram", "horizontal", kEarlierDendrogramNames},
    {"dendrogram", "radial", kEarlierDendrogramNames},  {"dendrogram", "vertical", kEarlierDendrogramNames},
};
// A macro and not a constant, because only string literals can be joined by the compiler to the
// variant suffixes below. The two lists run in parallel: Oslo, the fourth label, has North as the
// fourth parent.
#define KORV_EARLIER_TREE                                                                                   \
  "labels=[\"Europe\",\"North\",\"South\",\"Oslo\",\"Bergen\",\"Lisbon\",\"Rome\"], "                        \
  "parents=[\"\",\"Europe\",\"Europe\",\"North\",\"North\",\"South\",\"South\"]"
// The basic row carries no variant argument, and demo_source adds none for that word, so its demo
// relies on the chart's default.
constexpr ParamExample kEarlierDendrogramExamples[] = {
    {"dendrogram", "basic", KORV_EARLIER_TREE},
    {"dendrogram", "compact", KORV_EARLIER_TREE ", variant=\"compact\""},
    {"dendrogram", "elegant", KORV_EARLIER_TREE ", variant=\"elegant\""},
    {"dendrogram", "horizontal", KORV_EARLIER_TREE ", variant=\"horizontal\""},
    {"dendrogram", "radial", KORV_EARLIER_TREE ", variant=\"radial\""},
    {"dendrogram", "vertical", KORV_EARLIER_TREE ", variant=\"vertical\""},
};
#undef KORV_EARLIER_TREE

// The earlier build's gradient forms, with the keys and examples of each
// family's basic form (and the parallel chart's colour axis), and the
// parallel "deluxe" word its parameter lists name.
constexpr std::string_view kGradientPackNames[] = {"labels", "parents", "values", "title",
                                                   "palette", "width", "height", "show_text"};
// Shared by the arc diagram and the sankey rows. The three edge lists are parallel, and edges_i
// and edges_j hold zero-based positions in labels.
constexpr std::string_view kGradientEdgeNames[] = {"labels",  "title", "edges_i", "edges_j",
                                                   "edges_w", "palette", "width", "height"};
constexpr std::string_view kGradientHiveNames[] = {"axes",    "labels",  "categories", "values",
                                                   "title",   "edges_i", "edges_j",    "edges_w",
                                                   "palette", "width",   "height"};
constexpr std::string_view kGradientSetNames[] = {"labels", "values", "title", "palette", "width", "height"};
constexpr std::string_view kGradientChordNames[] = {"labels", "matrix", "title", "palette", "width", "height"};
constexpr std::string_view kParallelNames[] = {"series",   "axes",             "title", "series_names",
                                               "palette",  "category_indices", "theme", "width",
                                               "height",   "highlight_index"};
// Unlike the list above, this one has color_axis and lacks category_indices and highlight_index.
constexpr std::string_view kGradientParallelNames[] = {"series",  "axes",  "title",  "series_names", "palette",
                                                       "color_axis", "theme", "width", "height"};
// Eight rows against seven examples below: parallel "deluxe" has names but no example in this
// group.
constexpr ParamNames kEarlierGradientRows[] = {
    {"arc_diagram", "gradient", kGradientEdgeNames}, {"chord", "gradient", kGradientChordNames},
    {"circle_pack", "gradient", kGradientPackNames}, {"hive", "gradient", kGradientHiveNames},
    {"parallel", "deluxe", kParallelNames},          {"parallel", "gradient", kGradientParallelNames},
    {"sankey", "gradient", kGradientEdgeNames},      {"venn", "gradient", kGradientSetNames},
};
// The parallel lists of an example must be changed together. In the sankey text the first edge is
// 0 to 3 with weight 30, that is Solar to Grid, and eight edges need eight entries in each of the
// three lists. The chord matrix likewise has five rows of five numbers for its five labels.
constexpr ParamExample kEarlierGradientExamples[] = {
    {"arc_diagram", "gradient",
     "labels=[\"parse\",\"lex\",\"ast\",\"types\",\"ir\",\"opt\",\"emit\"], edges_i=[0,0,1,2,2,3,4,4,5], "
     "edges_j=[1,2,2,3,4,4,5,6,6], variant=\"gradient\""},
    {"chord", "gradient",
     "labels=[\"North\",\"South\",\"East\",\"West\",\"Centre\"], matrix=[[0,15,3,6,4],[4,0,9,2,7],[8,5,0,11,3],"
     "[7,3,4,0,9],[2,6,5,8,0]], variant=\"gradient\""},
    {"circle_pack", "gradient",
     "labels=[\"World\",\"Europe\",\"Asia\",\"France\",\"Spain\",\"Japan\",\"India\",\"China\"], "
     "parents=[\"\",\"World\",\"World\",\"Europe\",\"Europe\",\"Asia\",\"Asia\",\"Asia\"], "
     "values=[0,0,0,68,48,125,140,141], variant=\"gradient\""},
    {"hive", "gradient",
     "axes=[\"Biology\",\"Chemistry\",\"Physics\"], labels=[\"n0\",\"n1\",\"n2\",\"n3\",\"n4\",\"n5\",\"n6\","
     "\"n7\",\"n8\"], categories=[\"Biology\",\"Biology\",\"Biology\",\"Chemistry\",\"Chemistry\",\"Chemistry\","
     "\"Physics\",\"Physics\",\"Physics\"], values=[0.2,0.5,0.9,0.3,0.6,0.8,0.25,0.55,0.95], "
     "edges_i=[0,1,2,3,4,5,6,7,0,2], edges_j=[3,4,6,7,8,6,1,2,8,5], variant=\"gradient\""},
    {"parallel", "gradient",
     "axes=[\"Speed\",\"Power\",\"Range\",\"Cost\",\"Weight\"], series=[[80,65,70,40,30],[60,80,55,60,45],"
     "[40,70,90,75,60],[70,50,60,30,80],[55,90,40,65,50]], series_names=[\"Alpha\",\"Beta\",\"Gamma\",\"Delta\","
     "\"Epsilon\"], variant=\"gradient\""},
    {"sankey", "gradient",
     "labels=[\"Solar\",\"Wind\",\"Gas\",\"Grid\",\"Storage\",\"Homes\",\"Industry\",\"Losses\"], "
     "edges_i=[0,1,2,0,3,3,4,3], edges_j=[3,3,3,4,5,6,5,7], edges_w=[30,25,40,10,45,38,8,12], variant=\"gradient\""},
    {"venn", "gradient", "labels=[\"Python\",\"C++\",\"Rust\"], values=[40,30,20], variant=\"gradient\""},
};

// Compares the key pair only, not the text or names, so a row with different content still counts
// as the same row and can replace it.
template <class Row>
bool same_row(const Row& a, const Row& b) {
  return a.family == b.family && a.variant == b.variant;
}

// The earlier build's rows of a table: those of the variants it has, and its
// own, sorted by family then variant like the generated tables. A row of its
// own replaces the table's row of the same family and variant.
template <class Row>
std::vector<Row> earlier_rows(std::span<const Row> table, std::initializer_list<std::span<const Row>> extras = {}) {
  std::vector<Row> v;
  std::size_t extra_count = 0;
  // Counts the extra rows first so that one reservation covers the largest possible result;
  // filtering can only make it smaller.
  for (std::span<const Row> part : extras) extra_count += part.size();
  v.reserve(table.size() + extra_count);
  // Looks through the extra rows for the same pair. The search is linear, which is affordable as
  // the merge runs once per table.
  const auto replaced = [&](const Row& r) {
    for (std::span<const Row> part : extras)
      for (const Row& e : part)
        if (same_row(e, r)) return true;
    return false;
  };
  // The build check is the same for table rows and extra rows, so a replaced pair is either
  // present through its extra row or absent altogether, never lost by replacement alone.
  for (const Row& r : table)
    if (build::has_variant_row(build::Build::earlier, r.family, r.variant) && !replaced(r)) v.push_back(r);
  // Extra rows are not compared with one another. A pair given in two groups would appear twice
  // and break the rule of no repeated pair, so keep the groups disjoint.
  for (std::span<const Row> part : extras)
    for (const Row& r : part)
      if (build::has_variant_row(build::Build::earlier, r.family, r.variant)) v.push_back(r);
  // Restores the order that the binary search in family_rows and the grouping in whole_table
  // depend on. For example, bubble "gradient" is appended after all table rows and has to move in
  // among the other bubble rows. string_view compares bytes, which gives the byte order promised
  // in the header.
  std::sort(v.begin(), v.end(), [](const Row& x, const Row& y) {
    return x.family != y.family ? x.family < y.family : x.variant < y.variant;
  });
  return v;
}

}  // namespace

std::span<const VariantsProbed> variants_probed() noexcept { return kProbed; }
std::span<const VariantReaders> variant_readers() noexcept { return kVariantReaders; }
// These accessors wrap constant arrays, cannot fail and give the same rows in both builds;
// filtering by chart kind is left to the caller.
std::span<const ChartVariant> single_3d_variant() noexcept { return kSingle3d; }
std::span<const std::string_view> scene_3d_charts() noexcept { return kScene3d; }
std::span<const std::string_view> plain_3d_charts() noexcept { return kPlain3d; }
std::span<const ThemeRow> chart_themes() noexcept { return kThemes; }
std::span<const ParamExample> param_examples() {
  // The generated array is returned as it is, so it must already be sorted by family and variant.
  if (!build::is_earlier()) return kExamples;
  // Built by the first call in the earlier build and shared afterwards; C++ guarantees one
  // initialisation even with several threads. The vector may throw while allocating, in which case
  // the next call tries again, and this is why the function is not noexcept. The row type is
  // spelled out because it cannot be deduced from a plain array.
  static const std::vector<ParamExample> rows = earlier_rows<ParamExample>(
      kExamples, {kEarlierOnlyExamples, kEarlierDendrogramExamples, kEarlierGradientExamples});
  return rows;
}
std::span<const ParamNames> required_params() {
  if (!build::is_earlier()) return kRequired;
  // Takes the styled bar rows as well, which param_examples has no counterpart for. A new name row
  // that should also have a demo needs an example row in the matching group above.
  static const std::vector<ParamNames> rows = earlier_rows<ParamNames>(
      kRequired, {kStyledBarRows, kEarlierOnlyRows, kEarlierDendrogramRows, kEarlierGradientRows});
  return rows;
}
std::span<const ParamNames> true_required_params() {
  if (!build::is_earlier()) return kTrueRequired;
  // No extra rows are passed, so this only filters the generated table. A variant known only from
  // the hand-written rows has no entry here, and names_json then answers with the family's basic
  // row or an empty list.
  static const std::vector<ParamNames> rows = earlier_rows<ParamNames>(kTrueRequired);
  return rows;
}

}  // namespace korv::catalog
