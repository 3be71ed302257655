#include "services/registry/build_facts.hpp"

#include <algorithm>
#include <limits>
#include <vector>

namespace korv::build {
namespace {

using SV = std::string_view;

template <std::size_t N>
bool listed(const SV (&names)[N], SV name) noexcept {
  return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

// Registry rows of the current build that the earlier build lacks, besides
// every `ml_` operation.
constexpr SV kEarlierAbsentCalls[] = {
    "build_cone_chart",      "build_eventplot",        "build_facet",        "build_gantt",
    "build_hexbin",          "build_icicle",           "build_isosurface_chart", "build_joint",
    "build_mesh3d_chart",    "build_parcats",          "build_scatter_ternary",  "build_splom",
    "build_stackplot",       "build_streamtube_chart", "build_surface3d_chart",  "build_voxels_chart",
    "build_wireframe3d_chart", "set_bg",
};

// Alias targets with no registry row that the earlier table keeps.
constexpr SV kEarlierRowlessTargets[] = {"csv_chunk_read", "csv_count_rows", "scale_plan", "system_profile"};

// The earlier table is the current one cut down to the earlier targets: 319
// rows by that rule, two more than the earlier build carries. These two are
// plural spellings of aliases that stay ("bar_unified", "line_unified").
constexpr SV kEarlierDroppedAliases[] = {"bars_unified", "lines_unified"};

// Catalog names (families, 3D lists, parameter and demo tables) of the calls
// the earlier build lacks.
constexpr SV kEarlierAbsentKinds[] = {"eventplot", "facet",      "gantt",          "hexbin",   "icicle",
                                      "isosurface", "joint",     "mesh3d",         "parcats",  "scatterternary",
                                      "splom",      "stackplot", "streamtube"};

constexpr SV kEarlierAbsentClasses[] = {"Table", "KorvDFrame", "KorvDFrameGroupBy", "DFrameBuilder", "App"};
constexpr SV kEarlierAbsentFunctions[] = {"canvas_load", "canvas_save_named", "canvas_load_named",
                                          "canvas_default_dir", "_true_required_params_json"};

// Chart methods whose page edits the earlier build does not have: the
// statistical overlays but the reference band, the family hover, the rounded
// x axis, rank labels and event markers, threshold crossings, callouts and
// column frames, and the recolouring and texture methods (names the earlier
// build gives to other operations are left out with them).
constexpr SV kEarlierAbsentMethods[] = {
    "sigma_bands", "control_band", "process_band", "std_envelope",
    "stats_badge", "summary_badge", "kpi_stats", "stats_panel", "describe_badge",
    "annotate_gap", "gap_annotation", "compare_bars", "delta_bracket", "bracket_diff",
    "change_points", "regime_change", "spike_detector",
    "rolling_median", "robust_average", "median_trend",
    "turning_points", "peaks_troughs", "local_extrema", "peak_finder", "swing_points",
    "hover_family", "hover_lineage", "highlight_family", "highlight_lineage", "family_hover", "hover_group",
    "nice_x_axis", "round_x_ticks", "x_ticks_nice", "format_x_axis",
    "rank_labels", "rank_all", "full_ranks",
    "event_markers", "annotate_events", "milestones", "mark_events", "event_lines",
    "threshold_crossings", "crossing_markers", "threshold_markers", "cross_points",
    "callout", "annotate", "speech_bubble", "point_out", "flag_point",
    "cadrage", "frame_cols", "highlight_cols", "cluster_frame",
    "gradient", "colorize", "value_gradient", "recolor_by_value",
    "heatify", "heat_gauge", "value_heatmap",
    "pattern_overlay", "pattern_fill", "hatch", "hatching", "fill_pattern", "shape_texture",
};

// Chart-method documentation records the earlier build does not register:
// those of the methods above, and 18 of methods it keeps.
constexpr SV kEarlierAbsentMethodDocs[] = {
    "sigma_bands", "stats_badge", "annotate_gap", "change_points", "rolling_median", "turning_points",
    "hover_family", "nice_x_axis", "rank_labels", "event_markers", "threshold_crossings", "callout", "cadrage",
    "gradient", "heatify", "pattern_overlay",
    // The plain setters of the main table, and down-sampling.
    "title", "x_label", "y_label", "size", "width_px", "height_px", "palette", "color_hex", "gridlines", "hover",
    "downsample",
    // The developer panel and the layout nudges it writes calls for, and frame animation.
    "dev", "legend_offset", "title_offset", "x_labels_rotation", "y_labels_rotation", "bar_scale", "frames",
};
constexpr SV kEarlierAbsentOtherDocs[] = {"true_required_params"};

constexpr SV kGridXAliases[] = {"grid_vertical", "x_grid"};
constexpr SV kGridYAliases[] = {"grid_horizontal", "y_grid"};
constexpr SV kSortByAliases[] = {"sort", "order_by"};
constexpr SV kFlipAliases[] = {"swap_axes", "transpose"};
constexpr DocText kEarlierDocTexts[] = {
    {"flip", "Turns a vertical bar chart into a horizontal bar chart in the browser; other charts keep their axes.",
     "Transforme un graphique à barres verticales en barres horizontales dans le navigateur ; les autres graphiques "
     "gardent leurs axes.",
     kFlipAliases},
    {"grid_x", "Shows vertical grid lines.", "Affiche les lignes de grille verticales.", kGridXAliases},
    {"grid_y", "Shows horizontal grid lines.", "Affiche les lignes de grille horizontales.", kGridYAliases},
    {"sort_by", {}, {}, kSortByAliases},
};

constexpr SV kEarlierAbsentDataKeys[] = {"categories2", "x_categories", "y_categories", "category_series",
                                         "volume",      "mesh_i",       "mesh_j",       "mesh_k",
                                         "u",           "v",            "w",            "field"};
constexpr SV kEarlierAbsentOptionKeys[] = {"min_count",  "max_points",    "voxel_size", "cone_size", "tube_radius",
                                           "n_steps",    "iso_level",     "labeled",    "history",   "base_style",
                                           "panel_variant", "marginal",   "cell_shape", "cell_shape2", "layout",
                                           "no_value",   "priority",      "text_info"};

struct FamilyVariant {
  SV family, variant;
};
// Variant rows of the parameter and demo tables the earlier build lacks.
constexpr FamilyVariant kEarlierAbsentVariantRows[] = {
    {"bar", "circular"}, {"bar", "circular_grouped"}, {"bar", "distribution"}, {"bar", "diverging"},
    {"bar", "population_pyramid"}, {"pie", "nightingale"}, {"pie", "waffle"},
    {"bubble", "split"}, {"candlestick", "volume"},
    {"kde", "contour"}, {"kde", "fill"}, {"kde", "levels"}, {"kde", "stack"},
    {"lollipop", "conditional_color"}, {"lollipop", "custom"}, {"lollipop", "trend"},
    {"scatter", "continuous_hue"}, {"scatter", "dual_style"}, {"scatter", "facet"}, {"scatter", "residual"},
    {"scatter", "rug"}, {"scatter", "sized"}, {"scatter", "wide_form"},
};
// Rows only the earlier build's parameter tables list.
constexpr FamilyVariant kEarlierOnlyVariantRows[] = {
    {"bar", "deluxe"}, {"bar", "prism"},
    // The bubble rows name the two theme styles beside the gradient variant.
    {"bubble", "deluxe"}, {"bubble", "gradient"}, {"bubble", "plasma"},
    {"kde", "gradient"}, {"lollipop", "highlight"}, {"scatter", "gradient"},
};

template <std::size_t N>
bool listed(const FamilyVariant (&rows)[N], SV family, SV variant) noexcept {
  return std::any_of(std::begin(rows), std::end(rows),
                     [&](const FamilyVariant& r) { return r.family == family && r.variant == variant; });
}

bool rowless_target(SV name) noexcept { return listed(kEarlierRowlessTargets, name); }

std::vector<CallAlias> earlier_aliases() {
  std::vector<CallAlias> out;
  for (const CallAlias& a : static_aliases(Build::current)) {
    if (listed(kEarlierDroppedAliases, a.alias)) continue;
    const bool row = registered_call(a.target) && has_call(Build::earlier, a.target);
    if (row || rowless_target(a.target)) out.push_back(a);
  }
  return out;
}

}  // namespace

std::string_view version(Build b) noexcept { return is_earlier(b) ? "2.7.25" : "2.8.1"; }

bool has_call(Build b, std::string_view name) noexcept {
  if (!is_earlier(b)) return true;
  return !name.starts_with("ml_") && !listed(kEarlierAbsentCalls, name);
}

std::span<const CallAlias> static_aliases(Build b) {
  if (!is_earlier(b)) return current_static_aliases();
  static const std::vector<CallAlias> rows = earlier_aliases();
  return rows;
}

bool has_chart_kind(Build b, std::string_view name) noexcept {
  return !is_earlier(b) || !listed(kEarlierAbsentKinds, name);
}

std::size_t variant_count(Build b, std::string_view family) noexcept {
  // The earlier bar family ends with multicategory, its pie family with
  // pattern (no nightingale, no waffle).
  if (is_earlier(b) && (family == "bar" || family == "pie")) return 9;
  // The earlier candlestick family ends before volume.
  if (is_earlier(b) && family == "candlestick") return 8;
  return std::numeric_limits<std::size_t>::max();
}

bool has_variant_row(Build b, std::string_view family, std::string_view variant) noexcept {
  if (is_earlier(b)) return !listed(kEarlierAbsentVariantRows, family, variant);
  return !listed(kEarlierOnlyVariantRows, family, variant);
}

bool has_class(Build b, std::string_view name) noexcept {
  return !is_earlier(b) || !listed(kEarlierAbsentClasses, name);
}

bool has_module_function(Build b, std::string_view name) noexcept {
  return !is_earlier(b) || !listed(kEarlierAbsentFunctions, name);
}

bool has_chart_method(Build b, std::string_view name) noexcept {
  return !is_earlier(b) || !listed(kEarlierAbsentMethods, name);
}

bool has_doc(Build b, std::string_view name, std::string_view category) noexcept {
  if (!is_earlier(b)) return true;
  if (category == "data_method") return false;
  if (category == "chart_method") return !listed(kEarlierAbsentMethodDocs, name);
  return !listed(kEarlierAbsentOtherDocs, name);
}

const DocText* doc_text(Build b, std::string_view name) noexcept {
  if (!is_earlier(b)) return nullptr;
  for (const DocText& t : kEarlierDocTexts)
    if (t.name == name) return &t;
  return nullptr;
}

std::span<const std::string_view> absent_data_keys(Build b) noexcept {
  if (!is_earlier(b)) return {};
  return kEarlierAbsentDataKeys;
}

std::span<const std::string_view> absent_option_keys(Build b) noexcept {
  if (!is_earlier(b)) return {};
  return kEarlierAbsentOptionKeys;
}

const PageForms& page_forms(Build b) noexcept {
  static constexpr PageForms kCurrent{true, true, true, true, "#6b7280", "#6b7280"};
  static constexpr PageForms kEarlier{false, false, false, false, "#cbd5e1", "#9ca3af"};
  return is_earlier(b) ? kEarlier : kCurrent;
}

const StyledBarForms& styled_bar_forms(Build b) noexcept {
  static constexpr StyledBarForms kCurrent{"data-v", "#6b7280", "#6b7280", true, true};
  static constexpr StyledBarForms kEarlier{"data-y", "#94a3b8", "#cbd5e1", false, false};
  return is_earlier(b) ? kEarlier : kCurrent;
}

const DumbbellForms& dumbbell_forms(Build b) noexcept {
  static constexpr DumbbellForms kCurrent{"\" stroke=\"#6b7280\" stroke-width=\"2\" stroke-linecap=\"round\"/>",
                                          "\" stroke=\"#6b7280\" stroke-width=\"1.4\"/>", "<text class=\"zk-val\" x=\""};
  static constexpr DumbbellForms kEarlier{"\" stroke=\"#9ca3af\" stroke-width=\"2\" stroke-linecap=\"round\"/>",
                                          "\" stroke=\"#cbd5e1\" stroke-width=\"1.4\"/>", "<text x=\""};
  return is_earlier(b) ? kEarlier : kCurrent;
}

const LollipopForms& lollipop_forms(Build b) noexcept {
  static constexpr LollipopForms kCurrent{true, " class=\"zk-xt\"", " class=\"zk-yt\"",
                                          "fill=\"#6b7280\" class=\"zk-xt\">", "9", true, 16.0};
  static constexpr LollipopForms kEarlier{false, "", "", "fill=\"#9ca3af\">", "4", false, 0.0};
  return is_earlier(b) ? kEarlier : kCurrent;
}

const Page3dForms& page3d_forms(Build b) noexcept {
  static constexpr Page3dForms kCurrent{true, true, true};
  static constexpr Page3dForms kEarlier{false, false, false};
  return is_earlier(b) ? kEarlier : kCurrent;
}

bool has_canvas_points(Build b) noexcept { return !is_earlier(b); }
bool prints_lock_warnings(Build b) noexcept { return !is_earlier(b); }

}  // namespace korv::build
