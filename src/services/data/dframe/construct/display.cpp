/*
 * Turns a frame into text (an HTML table, a Markdown table, an info summary and a short glimpse)
 * and estimates the bytes its columns take. Each function walks f.names for the column order and
 * looks the column up by name, so a name in that list needs an entry in f.columns. The tables take
 * their cell text from the series formatting helpers and escape it for their own syntax, while the
 * info summary adds up the per-column byte estimates. The frame is only read.
 */
#include "services/data/dframe/construct/display.hpp"

#include <tbb/blocked_range.h>

#include "platform/sync/parallel.hpp"
#include "platform/text/numtext.hpp"
#include "services/data/dframe/series.hpp"
#include "platform/text/escape.hpp"

namespace korv::data {

namespace {

// Counts UTF-8 code points by skipping continuation bytes (10xxxxxx): "é" is two bytes, 0xC3 0xA9,
// and counts as 1.
std::size_t chars(std::string_view s) {
  std::size_t n = 0;
  for (const unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

// A bare pipe would end the Markdown cell early, so "a|b" becomes "a\|b".
std::string md_cell(std::string s) {
  if (s.find('|') == std::string::npos) return s;
  std::string out;
  for (const char c : s) {
    if (c == '|') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

// Each row costs its text's bytes plus a flat 24, so texts of 3 and 5 bytes give 56. Columns up to
// kParallelConvert rows are summed on the calling thread; integer addition gives longer ones the
// same total however the range is split.
std::uint64_t text_bytes(const Column& c) {
  const auto& v = c.texts().values;
  const auto add = [&](std::size_t lo, std::size_t hi) {
    std::uint64_t s = 0;
    for (std::size_t i = lo; i < hi; ++i) s += v[i].size() + 24;
    return s;
  };
  if (v.size() <= kParallelConvert) return add(0, v.size());
  return par::parallel_reduce(
      tbb::blocked_range<std::size_t>(0, v.size()), std::uint64_t(0),
      [&](const tbb::blocked_range<std::size_t>& r, std::uint64_t acc) { return acc + add(r.begin(), r.end()); },
      [](std::uint64_t a, std::uint64_t b) { return a + b; });
}

}  // namespace

std::unordered_map<std::string, std::uint64_t> column_sizes(const FrameData& f) {
  std::unordered_map<std::string, std::uint64_t> out;
  for (const std::string& n : f.names) {
    const Column& c = f.columns.at(n);
    switch (c.kind()) {
      case ColKind::Num: out[n] = std::uint64_t(c.size()) * 8; break;
      case ColKind::Bool: out[n] = c.size(); break;
      case ColKind::Text: out[n] = text_bytes(c); break;
    }
  }
  return out;
}

std::string frame_to_html(const FrameData& f) {
  std::string out = "<table border=\"1\" class=\"dataframe\">\n<thead><tr>";
  std::vector<const Column*> cols;
  for (const std::string& n : f.names) {
    out.append("<th>");
    text::push_xml_escaped(out, n);
    out.append("</th>");
    cols.push_back(&f.columns.at(n));
  }
  out.append("</tr></thead>\n<tbody>\n");
  std::string cell;
  for (std::uint64_t r = 0; r < f.nrows; ++r) {
    out.append("<tr>");
    for (const Column* c : cols) {
      // The buffer is reused across cells and append_cell adds to its end, so without the clear
      // each cell would repeat the earlier ones.
      cell.clear();
      append_cell(cell, *c, r);
      out.append("<td>");
      text::push_xml_escaped(out, cell);
      out.append("</td>");
    }
    out.append("</tr>\n");
  }
  out.append("</tbody>\n</table>");
  return out;
}

// Formats every cell first, since a column's width is known only after its last row, then writes
// the padded lines.
std::string frame_to_markdown(const FrameData& f) {
  const std::size_t n = std::size_t(f.nrows);
  std::vector<std::vector<std::string>> cells(f.names.size());
  std::vector<std::size_t> width(f.names.size());
  for (std::size_t j = 0; j < f.names.size(); ++j) {
    const Column& c = f.columns.at(f.names[j]);
    width[j] = chars(md_cell(f.names[j]));
    cells[j].resize(n);
    for (std::size_t r = 0; r < n; ++r) {
      // Escaped before measuring, so the added backslashes count towards the width.
      cells[j][r] = md_cell(format_cell(c, r));
      width[j] = std::max(width[j], chars(cells[j][r]));
    }
  }
  std::string out;
  const auto line = [&](auto&& text_of) {
    out.push_back('|');
    for (std::size_t j = 0; j < width.size(); ++j) {
      const std::string s = text_of(j);
      out.push_back(' ');
      out.append(s);
      // The unsigned subtraction can't wrap: width[j] is the maximum over the header and all
      // cells. With header "id" and cells "7" and "120" the width is 3, and "id" gets one space.
      out.append(width[j] - chars(s), ' ');
      out.append(" |");
    }
    out.push_back('\n');
  };
  line([&](std::size_t j) { return md_cell(f.names[j]); });
  line([&](std::size_t j) { return std::string(width[j], '-'); });
  for (std::size_t r = 0; r < n; ++r) line([&](std::size_t j) { return cells[j][r]; });
  return out;
}

std::string frame_info(const FrameData& f) {
  std::string out = "KorvDFrame: " + std::to_string(f.nrows) + " rows x " + std::to_string(f.names.size()) +
                    " columns\n";
  for (const std::string& n : f.names) {
    out.append("  ");
    out.append(n);
    // The test keeps the unsigned subtraction from wrapping; names of 24 bytes or more get just
    // the single space below.
    if (n.size() < 24) out.append(24 - n.size(), ' ');
    out.push_back(' ');
    out.append(f.columns.at(n).dtype());
    out.push_back('\n');
  }
  std::uint64_t total = 0;
  for (const auto& [name, bytes] : column_sizes(f)) total += bytes;
  // column_sizes has one entry per distinct name.
  out.append("memory usage: ");
  text::append_fixed(out, double(total) / 1024.0, 1);
  out.append(" KB\n");
  return out;
}

std::string frame_glimpse(const FrameData& f) {
  std::string out = "Rows: " + std::to_string(f.nrows) + "\nColumns: " + std::to_string(f.names.size()) + "\n";
  for (const std::string& n : f.names) {
    const Column& c = f.columns.at(n);
    out.append("$ ").append(n).append(" <").append(c.dtype()).append("> ");
    // A column shorter than five rows shows what it has, and an empty one shows no values.
    const std::size_t k = std::min<std::size_t>(c.size(), 5);
    for (std::size_t i = 0; i < k; ++i) {
      if (i) out.append(", ");
      // Numbers bypass append_cell, so a change to its number format does not reach this output.
      if (c.kind() == ColKind::Num) text::append_shortest(out, c.num_at(i));
      else append_cell(out, c, i);
    }
    out.push_back('\n');
  }
  return out;
}

}  // namespace korv::data
