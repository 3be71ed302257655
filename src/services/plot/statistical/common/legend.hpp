#pragma once
// Legend groups of the statistical charts and the series colours. Groups are
// written hidden: the legend placement script builds the visible legend.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "services/plot/statistical/common/frame.hpp"

namespace korv::plot {

inline constexpr std::array<std::uint32_t, 10> DEFAULT_PALETTE = {
    0x636efa, 0xef553b, 0x00cc96, 0xab63fa, 0xffa15a, 0x19d3f3, 0xff6692, 0xb6e880, 0xff97ff, 0xfecb52,
};

// Colour of series i: palette[i mod length], DEFAULT_PALETTE when empty.
constexpr std::uint32_t series_colour(std::span<const std::uint32_t> palette, std::size_t i) noexcept {
  return palette.empty() ? DEFAULT_PALETTE[i % DEFAULT_PALETTE.size()] : palette[i % palette.size()];
}

// The colours of the items at `places` (a thinned draw's kept items), each
// its own place's: drawn item k takes the palette's entry k.
inline std::vector<std::uint32_t> colours_at(std::span<const std::uint32_t> palette,
                                             std::span<const std::size_t> places) {
  std::vector<std::uint32_t> out;
  out.reserve(places.size());
  for (std::size_t i : places) out.push_back(series_colour(palette, i));
  return out;
}

// The colour of a chart drawn in one colour: the `color` asked for (0 asks
// for none), else the first series colour.
constexpr std::uint32_t one_colour(std::optional<std::uint32_t> asked, std::span<const std::uint32_t> palette) noexcept {
  return asked && *asked != 0 ? *asked : series_colour(palette, 0);
}

// The longest prefix of at most `limit` bytes that ends on a UTF-8 character
// boundary; no ellipsis.
std::string_view cut_name(std::string_view name, std::size_t limit) noexcept;

// A name shown as a label: whole when it has at most `limit` bytes, else its
// longest start of at most limit - 1 bytes on a character boundary and an
// ellipsis, so that a cut name never reads as another, whole one.
std::string marked_name(std::string_view name, std::size_t limit);

// The same appended escaped for markup, with no text of its own.
void push_marked_name(std::string& out, std::string_view name, std::size_t limit);
// The same with the whole name as its title where it is cut (the text's
// element is opened and closed by the caller); `after` is text written
// after the name, before its title (a value).
void push_titled_name(std::string& out, std::string_view name, std::size_t limit, std::string_view after = {});
// The same written escaped at p, which has room for six bytes per byte of
// the name's first `limit`.
char* write_marked_name(char* p, std::string_view name, std::size_t limit) noexcept;

// Names longer than this are cut in a key column (write_legend_at,
// write_legend_rows).
inline constexpr std::size_t kKeyNameLimit = 14;
// Where a name is written cut (in a key, by its row), its marks name it
// whole on their cards: ` data-lbl="<name>"` (with its leading space) for a
// name longer than `limit`, else nothing.
void append_cut_name_card(std::string& out, std::string_view name, std::size_t limit = kKeyNameLimit);

// One hidden legend group; nothing for an empty name.
void write_legend_item(std::string& out, std::int32_t index, std::string_view name, std::uint32_t colour,
                       std::int32_t x, std::int32_t y, std::size_t byte_limit);

// Entries of a key column that are written, `row` px apart from `top`, above
// `bottom`: every one when all fit, else those that fit less one, whose row
// holds the "+N more" entry for the rest (their marks keep their cards).
std::size_t legend_rows_fit(std::size_t count, double top, double row, double bottom) noexcept;

// The same for a key written through write_legend_item: every entry where
// this build writes them hidden (the placement script, which shows them,
// stops its own key at the page's edge).
std::size_t key_rows_fit(std::size_t count, double top, double row, double bottom) noexcept;

// The "+N more" entry of a key column cut short, its baseline at y; nothing
// for none.
void write_legend_more(std::string& out, std::size_t more, std::int32_t x, std::int32_t y, std::string_view ink,
                       double font_px = 10.0);

// A key column written through write_legend_item: entry i's swatch at (x,
// top + row x i), its name cut to `limit` bytes. Every entry where all fit
// above `bottom` or this build writes them hidden; else those that fit less
// one, and "+N more" in the next row for the rest (their marks keep their
// cards). Answers the entries written.
struct KeyColumn {
  std::int32_t x = 0;
  double top = 0.0, row = 22.0, bottom = 0.0;
  std::size_t limit = kKeyNameLimit;
  // the names of the whole request, where a sampled page keys only those it
  // draws: a key shown counts the rest in its "+N more"
  std::size_t whole = 0;

  std::int32_t y(std::size_t i) const noexcept;
};
void write_key_more(std::string& out, const KeyColumn& at, std::size_t count, std::size_t shown);
// The key of the first `count` items of `total` (a thinned page's drawn
// ones): where they pass the rows the whole's key holds, its "+N more" is
// the whole's; where they all fit, the page's note says what was left out.
template <class NameOf, class ColourOf>
std::size_t write_key_column(std::string& out, const KeyColumn& at, std::size_t count, NameOf&& name_of,
                             ColourOf&& colour_of, std::size_t total = 0) {
  total = std::max(total, count);
  const std::size_t fit = key_rows_fit(total, at.top, at.row, at.bottom);
  const std::size_t shown = std::min(fit, count);
  for (std::size_t i = 0; i < shown; ++i)
    write_legend_item(out, static_cast<std::int32_t>(std::min<std::size_t>(i, INT32_MAX)), name_of(i), colour_of(i),
                      at.x, at.y(i), at.limit);
  write_key_more(out, at, fit < count ? total : shown, shown);
  return shown;
}

// The entries of a thinned page's key, drawn[k] whether name k has marks
// drawn: where this build writes every name's entry hidden, only the drawn
// names' (the whole's would outgrow the page), else every name's. Empty
// `drawn` (a page drawn whole): every name's.
struct DrawnKey {
  std::vector<std::size_t> names;  // the names keyed, ascending; empty: all
  std::vector<std::size_t> entry;  // by name: its entry, the one its marks toggle
  std::size_t count(std::size_t all) const noexcept { return entry.empty() ? all : names.size(); }
  std::size_t name(std::size_t j) const noexcept { return entry.empty() ? j : names[j]; }
  std::size_t of(std::size_t k) const noexcept { return k < entry.size() ? entry[k] : k; }
};
DrawnKey drawn_key(std::span<const char> drawn);

// One group per name placed by a position word ("top", "top-right", "left",
// "top-left", "bottom", "bottom-right", "bottom-left", else right of the
// plot); nothing for an empty word or "none".
void write_legend_at(PlotFrame& frame, std::span<const std::string_view> names,
                     std::span<const std::uint32_t> palette, std::string_view position);
void write_legend_at(PlotFrame& frame, const std::vector<std::string>& names,
                     std::span<const std::uint32_t> palette, std::string_view position);

// One group per name in a column at x from the plot's top, 22 px per row;
// a column longer than the page ends with "+N more".
void write_legend_rows(PlotFrame& frame, std::span<const std::string_view> names,
                       std::span<const std::uint32_t> palette, std::int32_t x);
void write_legend_rows(PlotFrame& frame, const std::vector<std::string>& names,
                       std::span<const std::uint32_t> palette, std::int32_t x);

}  // namespace korv::plot
