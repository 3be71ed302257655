#pragma once
// Which of the library's builds this binary is, and what each build has.
//
// One source tree gives three module files: the current build and the
// earlier build, whose second file differs from the first only in a few
// canvas methods. Everything is compiled once; only build_edition.cpp is
// compiled per file and answers `this_build()`. The tables below name what
// each build has, so the registries, the module initialiser and the catalog
// readers filter the load-time registrations instead of compiling code in or
// out.
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "services/registry/call_registry.hpp"

namespace korv::build {

enum class Build : std::uint8_t {
  current = 0,
  earlier = 1,
  // The second file of the earlier build: no canvas groups.
  earlier_plain = 2,
};

// Defined once per module file (build_edition.cpp).
Build this_build() noexcept;

inline bool is_earlier(Build b) noexcept { return b != Build::current; }

std::string_view version(Build b) noexcept;

// Call registry rows and the static alias table.
bool has_call(Build b, std::string_view name) noexcept;
std::span<const CallAlias> static_aliases(Build b);

// Catalog names: chart families, 3D chart lists, parameter and demo tables.
bool has_chart_kind(Build b, std::string_view name) noexcept;
// How many leading variants of a family's table the build has (all: SIZE_MAX).
std::size_t variant_count(Build b, std::string_view family) noexcept;
// Whether the parameter and demo tables list a family's variant row in the
// build: the earlier build drops the variants it lacks and adds the rows
// "bar" "deluxe" and "bar" "prism" (the theme-styled bars), which the current
// build does not list.
bool has_variant_row(Build b, std::string_view family, std::string_view variant) noexcept;

// Python surface.
bool has_class(Build b, std::string_view name) noexcept;
bool has_module_function(Build b, std::string_view name) noexcept;
bool has_chart_method(Build b, std::string_view name) noexcept;

// Documentation records: which names the build serves, and the records whose
// text or aliases differ there (nullptr: as registered; an empty text: the
// registered one).
struct DocText {
  std::string_view name;
  std::string_view en;
  std::string_view fr;
  std::span<const std::string_view> aliases;
};
bool has_doc(Build b, std::string_view name, std::string_view category) noexcept;
const DocText* doc_text(Build b, std::string_view name) noexcept;

// Chart payload keys the build does not read (they are ignored like unknown
// keys).
std::span<const std::string_view> absent_data_keys(Build b) noexcept;
std::span<const std::string_view> absent_option_keys(Build b) noexcept;
// Per key of a record's key list: whether the build reads it.
template <std::size_t N>
std::array<bool, N> keys_read(const std::array<std::string_view, N>& keys, std::span<const std::string_view> absent) {
  std::array<bool, N> read{};
  for (std::size_t i = 0; i < N; ++i) read[i] = std::find(absent.begin(), absent.end(), keys[i]) == absent.end();
  return read;
}

// How the shared page and SVG writers write where the builds' pages differ.
// One row per build; the writers read their row, no renderer asks the build.
struct PageForms {
  bool access;            // lang, screen-reader heading and rules, mark roles and keys, svg role and title
  bool default_title;     // an empty title is written as the default one
  bool grid_hiding;       // grid writers honour their show flag (else always visible)
  bool legend_hidden;     // legend entries written hidden, as buttons, for the placement script
  std::string_view rule_stroke;  // grid and axis lines
  std::string_view tick_fill;    // x and y tick labels
};
const PageForms& page_forms(Build b) noexcept;

// Where the theme-styled bars (prism, deluxe) differ by build.
struct StyledBarForms {
  std::string_view value_attr;    // the bar body's value attribute
  std::string_view label_fill;    // category labels
  std::string_view prism_axis_stroke;
  bool grid_when_off;             // the vertical value axis writes its (hidden) grid lines with the grid off
  bool h_grid_class;              // the deluxe horizontal grid lines are zk-gl lines, hidden with the grid off
};
const StyledBarForms& styled_bar_forms(Build b) noexcept;

// Where the dumbbell marks differ by build: the earlier build has lighter
// basic and glow connectors and a rank number no class can hide.
struct DumbbellForms {
  std::string_view basic_connector;  // the connector's attributes after its position
  std::string_view glow_connector;
  std::string_view rank_open;  // the rank number's text tag up to its x value
};
const DumbbellForms& dumbbell_forms(Build b) noexcept;

// Where the lollipop marks differ by build: the earlier build leaves grid
// lines out when they are off, writes category and row labels without
// classes, lighter value ticks, tighter office pills and bare circular rings
// with the row labels on the rim.
struct LollipopForms {
  bool hidden_grid;  // grid lines that are off are still written, hidden
  std::string_view x_label_class;
  std::string_view row_label_class;
  std::string_view bottom_tick_paint;  // fill and class of the horizontal value ticks
  std::string_view pill_rx;
  bool ring_values;
  double rim_label_reach;  // circular row labels stand this far beyond the rim
};
const LollipopForms& lollipop_forms(Build b) noexcept;

// Where the 3D page differs by build: the earlier one has no mesh mode, no
// prefixed backdrop filter in its tooltip style and no accessible canvas
// name, and lighter tick labels on light pages.
struct Page3dForms {
  bool mesh_mode;
  bool prefixed_blur;
  bool canvas_name;
};
const Page3dForms& page3d_forms(Build b) noexcept;

// Features read at run time where they are drawn.
bool has_canvas_points(Build b) noexcept;   // the HTML canvas layer of long point sets
bool prints_lock_warnings(Build b) noexcept;  // the C interface's poisoned-lock lines

// The same questions about this module file.
inline std::string_view version() noexcept { return version(this_build()); }
inline bool is_earlier() noexcept { return is_earlier(this_build()); }
inline bool has_call(std::string_view name) noexcept { return has_call(this_build(), name); }
inline bool has_chart_kind(std::string_view name) noexcept { return has_chart_kind(this_build(), name); }
inline bool has_canvas_points() noexcept { return has_canvas_points(this_build()); }
inline bool prints_lock_warnings() noexcept { return prints_lock_warnings(this_build()); }
inline const PageForms& page_forms() noexcept { return page_forms(this_build()); }
inline const StyledBarForms& styled_bar_forms() noexcept { return styled_bar_forms(this_build()); }

}  // namespace korv::build
