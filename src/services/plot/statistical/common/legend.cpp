/*
 * Writes chart legends as SVG text and shortens long names for them. legend_at() turns a position
 * word into a start point, and legend_column() hands the names to write_key_column(), which calls
 * back into write_legend_item() and write_key_more(). A build-wide flag decides whether entries
 * are written hidden, in which case the column is not cut short. Names are cut on raw bytes before
 * they are escaped, so a cut cannot split an escape.
 */
#include "services/plot/statistical/common/legend.hpp"

#include <algorithm>



#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/statistical/common/ink.hpp"
#include "services/registry/build_facts.hpp"

namespace korv::plot {
namespace {

constexpr std::int32_t kRow = 22;

// Computed unsigned so that a huge column wraps instead of overflowing a signed integer; row 3
// from 100 is 166.
std::int32_t row_y(std::int32_t first, std::size_t i) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(first) +
                                   static_cast<std::uint32_t>(static_cast<std::uint64_t>(kRow) * i));
}

// Whether this build writes its key entries hidden, for the placement
// script to lay out.
bool entries_hidden() noexcept {
  // Read once, on the first call, so the answer cannot change between entries.
  static const bool hidden = build::page_forms().legend_hidden;
  return hidden;
}

// The column from y0 down to `bottom`, ending with "+N more" when it is
// longer; answers the rows written. Entries written hidden are written
// whole: the placement script, which shows them, stops its own key at the
// page's edge (a "+N more" of a key not shown would count what no one sees).
template <class Names>
std::size_t legend_column(std::string& out, const Names& names, std::span<const std::uint32_t> palette,
                          std::int32_t x, std::int32_t y0, std::int32_t bottom) {
  const std::size_t shown = write_key_column(
      out, KeyColumn{x, static_cast<double>(y0), kRow, static_cast<double>(bottom)}, names.size(),
      [&](std::size_t i) -> std::string_view { return names[i]; },
      [&](std::size_t i) { return series_colour(palette, i); });
  return shown == names.size() ? shown : shown + 1;
}

// The rows a column of `count` entries takes within `room` px.
std::size_t column_rows(std::size_t count, std::int32_t room) {
  // With 10 entries in 110 px, 5 rows fit: 4 names and "+6 more". entries_hidden() is not
  // consulted, so a hidden column is also placed by its shortened height.
  const std::size_t shown = legend_rows_fit(count, 0, kRow, room);
  return shown == count ? count : shown + 1;
}

template <class Names>
void legend_at(PlotFrame& f, const Names& names, std::span<const std::uint32_t> palette, std::string_view pos) {
  if (pos.empty() || pos == "none" || names.empty()) return;
  const std::int32_t l = f.left, t = f.top, pw = f.plot_width, ph = f.plot_height;
  // The bottom places start 22 px per row above the plot's bottom edge.
  const std::int32_t above = row_y(0, column_rows(names.size(), ph));
  std::int32_t x, y;
  if (pos == "top" || pos == "top-right") {
    x = add32(add32(l, pw), -4);
    y = add32(t, 4);
  } else if (pos == "left" || pos == "top-left") {
    x = add32(l, 8);
    y = add32(t, 4);
  } else if (pos == "bottom" || pos == "bottom-right") {
    x = add32(add32(l, pw), -4);
    y = add32(add32(t, ph), static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(above)));
  } else if (pos == "bottom-left") {
    x = add32(l, 8);
    y = add32(add32(t, ph), static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(above)));
  } else {
    // Any other word lands here, right of the plot, rather than being refused.
    x = add32(add32(l, pw), 14);
    y = t;
  }
  // The limit is the page's edge or the plot's bottom, whichever is further down, so a column may
  // run below the plot, and a frame of zero height still has a limit.
  legend_column(f.out, names, palette, x, y, std::max(f.height, add32(t, ph)));
}

}  // namespace

DrawnKey drawn_key(std::span<const char> drawn) {
  DrawnKey key;
  if (drawn.empty() || !entries_hidden()) return key;
  // Flags 1, 0, 1 give names {0, 2} and entry {0, 0, 1}; the 0 of an undrawn name carries no
  // meaning. With no flag set, entry is still filled, so count() answers 0 rather than all.
  key.entry.assign(drawn.size(), 0);
  for (std::size_t k = 0; k < drawn.size(); ++k)
    if (drawn[k]) {
      key.entry[k] = key.names.size();
      key.names.push_back(k);
    }
  return key;
}

std::string_view cut_name(std::string_view name, std::size_t limit) noexcept {
  if (name.size() <= limit) return name;
  // Steps back while the first byte left out is a UTF-8 continuation byte. For "cafés" (6 bytes)
  // and limit 4, that byte is the second of é, so "caf" remains.
  std::size_t n = limit;
  while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80) --n;
  return name.substr(0, n);
}

std::string marked_name(std::string_view name, std::size_t limit) {
  if (name.size() <= limit) return std::string(name);
  // The guard keeps limit - 1 from wrapping at 0, which leaves a bare ellipsis. The ellipsis takes
  // 3 bytes, so the result can reach limit + 2 bytes.
  std::string out(cut_name(name, limit > 0 ? limit - 1 : 0));
  out.append("\xE2\x80\xA6");
  return out;
}

void push_marked_name(std::string& out, std::string_view name, std::size_t limit) {
  if (name.size() <= limit) {
    text::push_xml_escaped(out, name);
    return;
  }
  text::push_xml_escaped(out, cut_name(name, limit > 0 ? limit - 1 : 0));
  out.append("\xE2\x80\xA6");
}

void push_titled_name(std::string& out, std::string_view name, std::size_t limit, std::string_view after) {
  push_marked_name(out, name, limit);
  text::push_xml_escaped(out, after);
  if (name.size() <= limit) return;
  out.append("<title>");
  text::push_xml_escaped(out, name);
  out.append("</title>");
}

char* write_marked_name(char* p, std::string_view name, std::size_t limit) noexcept {
  if (name.size() <= limit) return text::write_xml_escaped(p, name);
  p = text::write_xml_escaped(p, cut_name(name, limit > 0 ? limit - 1 : 0));
  return text::write_lit(p, "\xE2\x80\xA6");
}

std::size_t legend_rows_fit(std::size_t count, double top, double row, double bottom) noexcept {
  if (!(row > 0.0)) return count;
  const double room = (bottom - top) / row;
  // a column that fits, or a frame whose size is not known, is left whole
  if (!(room >= 0.0) || room >= static_cast<double>(count)) return count;
  // The checks above leave a value from 0 to below count, so the cast is in range. One fitting row
  // is given up to "+N more"; where at most one fits, no name is written.
  const auto fit = static_cast<std::size_t>(room);
  return fit > 0 ? fit - 1 : 0;
}

std::size_t key_rows_fit(std::size_t count, double top, double row, double bottom) noexcept {
  return entries_hidden() ? count : legend_rows_fit(count, top, row, bottom);
}

// Computed from top for each row, so the rounding of a fractional row height does not add up down
// the column.
std::int32_t KeyColumn::y(std::size_t i) const noexcept { return text::to_px(top + row * static_cast<double>(i)); }

void write_key_more(std::string& out, const KeyColumn& at, std::size_t count, std::size_t shown) {
  // A visible key also counts the names a sampled page left out: 4 shown of 10, with whole at 50,
  // gives "+46 more".
  if (!entries_hidden()) count = std::max(count, at.whole);
  if (shown < count) write_legend_more(out, count - shown, at.x, add32(at.y(shown), 10), ink_on_page("#374151"));
}

void write_legend_more(std::string& out, std::size_t more, std::int32_t x, std::int32_t y, std::string_view ink,
                       double font_px) {
  if (more == 0) return;
  text::put_i(out, "<text x=\"", x);
  text::put_i(out, "\" y=\"", y);
  text::put_v(out, "\" font-family=\"Arial,sans-serif\" font-size=\"", font_px);
  out.append("\" fill=\"").append(ink).append("\" class=\"zk-leg-more\">+");
  text::put_i(out, "", static_cast<std::int64_t>(more));
  out.append(" more</text>");
}

void append_cut_name_card(std::string& out, std::string_view name, std::size_t limit) {
  if (name.size() <= limit) return;
  // The caller must still have the element's start tag open, as this adds an attribute to it.
  out.append(" data-lbl=\"");
  text::push_xml_escaped(out, name);
  out.push_back('"');
}

void write_legend_item(std::string& out, std::int32_t index, std::string_view name, std::uint32_t colour,
                       std::int32_t x, std::int32_t y, std::size_t byte_limit) {
  // write_key_column() takes y from the index, so an empty name leaves a blank row instead of
  // moving later entries up.
  if (name.empty()) return;
  // The earlier build shows its entries as written, with no access attributes.
  if (entries_hidden()) {
    out.append("<g data-legend=\"1\" style=\"display:none\" tabindex=\"0\" role=\"button\" aria-label=\"");
    push_marked_name(out, name, byte_limit);
    // The leading quote closes the aria-label value opened above.
    text::put_i(out, "\" data-series=\"", index);
  } else {
    text::put_i(out, "<g data-legend=\"1\" data-series=\"", index);
  }
  text::put_i(out, "\"><rect x=\"", x);
  text::put_i(out, "\" y=\"", y);
  out.append("\" width=\"12\" height=\"12\" rx=\"2\" fill=\"");
  text::append_hex_rgb(out, colour);
  text::put_i(out, "\"/><text x=\"", add32(x, 16));
  text::put_i(out, "\" y=\"", add32(y, 10));
  out.append("\" font-family=\"Arial,sans-serif\" font-size=\"10\" fill=\"#374151\">");
  push_marked_name(out, name, byte_limit);
  out.append("</text></g>");
}

void write_legend_at(PlotFrame& frame, std::span<const std::string_view> names,
                     std::span<const std::uint32_t> palette, std::string_view position) {
  // Both overloads share the template, so a vector of strings needs no array of views built first.
  legend_at(frame, names, palette, position);
}

void write_legend_at(PlotFrame& frame, const std::vector<std::string>& names,
                     std::span<const std::uint32_t> palette, std::string_view position) {
  legend_at(frame, names, palette, position);
}

void write_legend_rows(PlotFrame& frame, std::span<const std::string_view> names,
                       std::span<const std::uint32_t> palette, std::int32_t x) {
  // Starts at the plot's top and takes no position word, so "none" cannot switch it off as in
  // write_legend_at().
  legend_column(frame.out, names, palette, x, frame.top, std::max(frame.height, add32(frame.top, frame.plot_height)));
}

void write_legend_rows(PlotFrame& frame, const std::vector<std::string>& names,
                       std::span<const std::uint32_t> palette, std::int32_t x) {
  legend_column(frame.out, names, palette, x, frame.top, std::max(frame.height, add32(frame.top, frame.plot_height)));
}

}  // namespace korv::plot
