/*
 * Stacks two frames into one and renders a frame as CSV or JSON text. For a concat, the output
 * names are settled first, then the distinct columns are built in parallel, with the kind of each
 * decided by what the two sides hold. Both writers build the whole text in memory, row by row
 * except in the JSON columns form. CSV follows the frame's own name order, repeats included, while
 * JSON sorts the names and drops repeats. The writers look columns up with at(), so a listed name
 * without a column throws instead of being skipped.
 */
#include "services/data/dframe/combine/export.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_set>

#include "platform/csv/csv.hpp"
#include "platform/errors.hpp"
#include "platform/fs.hpp"
#include "platform/json/json.hpp"
#include "platform/sync/parallel.hpp"
#include "platform/text/numtext.hpp"
#include "services/data/dframe/series.hpp"

namespace korv::data {

namespace {

// Text forms of rows [0, n) of a column, missing past its end.
TextData text_forms(const Column& c, std::size_t n, std::vector<std::string>& store) {
  // Sized once up front: the parallel tasks can then fill separate strings, and the entries made
  // below refer to strings that no longer move. The caller must keep store alive and unresized for
  // as long as the result is used.
  store.resize(n);
  par::parallel_for(std::size_t(0), n, [&](std::size_t i) { append_cell(store[i], c, i); });
  TextData t;
  t.values.reserve(n);
  for (const std::string& s : store) t.values.emplace_back(s);
  return t;
}

// The kind of the result depends on the order of the frames. A number column in a keeps the result
// numeric whatever b holds, and two flag columns stay flags. Other pairings become text, as does a
// column that only one frame has. Rows of b start at index na: with na = 2, b's row 0 lands at
// index 2.
Column concat_column(const std::string& name, const FrameData& a, const FrameData& b) {
  const std::size_t na = std::size_t(a.nrows), nb = std::size_t(b.nrows);
  auto ia = a.columns.find(name), ib = b.columns.find(name);
  const Column* x = ia == a.columns.end() ? nullptr : &ia->second;
  const Column* y = ib == b.columns.end() ? nullptr : &ib->second;
  if (x && y && x->kind() == ColKind::Num) {
    std::vector<double> v(na + nb);
    for (std::size_t i = 0; i < na; ++i) v[i] = x->num_at(i);
    if (y->kind() == ColKind::Num) {
      for (std::size_t i = 0; i < nb; ++i) v[na + i] = y->num_at(i);
    } else {
      const std::vector<double> w = column_as_f64(*y);
      // The converted column may be shorter than b's row count; the rows past its end become NaN.
      for (std::size_t i = 0; i < nb; ++i) v[na + i] = i < w.size() ? w[i] : std::nan("");
    }
    return Column::num(std::move(v));
  }
  if (x && y && x->kind() == ColKind::Bool && y->kind() == ColKind::Bool) {
    std::vector<std::uint8_t> v(na + nb);
    for (std::size_t i = 0; i < na; ++i) v[i] = x->bool_at(i);
    for (std::size_t i = 0; i < nb; ++i) v[na + i] = y->bool_at(i);
    return Column::boolean(std::move(v));
  }
  TextData t;
  t.values.reserve(na + nb);
  const auto add = [&](const Column* c, std::size_t n) {
    if (!c) {
      // A frame without this column still contributes n entries, which keeps the rows lined up
      // with the other columns.
      t.values.resize(t.values.size() + n);
    } else if (c->kind() == ColKind::Text) {
      // The texts are not copied, so the result also takes on the owners of their storage.
      for (const auto& k : c->texts().keep) t.keep.push_back(k);
      for (std::size_t i = 0; i < n; ++i) t.values.push_back(c->text_at(i));
    } else {
      // Held by shared_ptr because the texts made here must outlive this call: t.keep receives the
      // pointer below and carries it into the finished column.
      auto store = std::make_shared<std::vector<std::string>>();
      TextData forms = text_forms(*c, n, *store);
      t.values.insert(t.values.end(), forms.values.begin(), forms.values.end());
      t.keep.push_back(store);
    }
  };
  add(x, na);
  add(y, nb);
  return Column::text(std::move(t));
}

// NaN appends nothing, which gives the empty CSV field. Numbers take the shortest exact text here,
// and other kinds share append_cell with the text columns of concat.
void append_exact(std::string& out, const Column& c, std::size_t row) {
  if (c.kind() == ColKind::Num) {
    const double x = c.num_at(row);
    if (!std::isnan(x)) text::append_shortest(out, x);
    return;
  }
  append_cell(out, c, row);
}

}  // namespace

// Names of a come first, then those only b has: x, y with y, z gives x, y, z. A repeat within a is
// kept in the name list, while one within b is added once.
FrameData concat_frames(const FrameData& a, const FrameData& b) {
  std::vector<std::string> names = a.names;
  {
    // These sets view the strings of a and b, not those of names, whose storage can move as it
    // grows.
    const std::unordered_set<std::string_view> in_a(a.names.begin(), a.names.end());
    std::unordered_set<std::string_view> added;
    for (const std::string& n : b.names)
      if (!in_a.count(n) && added.insert(n).second) names.push_back(n);
  }
  // Each distinct name once; a name listed twice reads one column.
  std::vector<std::string> distinct;
  {
    std::unordered_set<std::string_view> seen;  // views into names, which stays put
    for (const std::string& n : names)
      if (seen.insert(n).second) distinct.push_back(n);
  }
  // One slot per distinct name lets the tasks write without a lock; the map is filled afterwards
  // on one thread.
  std::vector<Column> cols(distinct.size());
  par::parallel_for(std::size_t(0), distinct.size(), [&](std::size_t j) { cols[j] = concat_column(distinct[j], a, b); });
  FrameData out;
  for (std::size_t j = 0; j < distinct.size(); ++j) out.columns.emplace(distinct[j], std::move(cols[j]));
  out.names = std::move(names);
  out.nrows = a.nrows + b.nrows;
  return out;
}

std::string frame_csv_text(const FrameData& f) {
  std::string out;
  const std::size_t n = std::size_t(f.nrows);
  std::vector<const Column*> cols;
  for (const std::string& name : f.names) cols.push_back(&f.columns.at(name));
  // A guess of 8 bytes a cell plus 8 a row, capped at 256 MiB: 1000 rows of 3 columns reserve
  // 32064 bytes. Longer text simply grows the string.
  out.reserve(std::min<std::size_t>(n * (cols.size() + 1) * 8 + 64, std::size_t(1) << 28));
  const auto header_all_empty = [&] {
    for (const std::string& s : f.names)
      if (!s.empty()) return false;
    return true;
  };
  for (std::size_t j = 0; j < f.names.size(); ++j) {
    if (j) out.push_back(',');
    csv::append_field(out, f.names[j]);
  }
  // A single column with an empty name would otherwise leave a blank header line.
  if (f.names.size() == 1 && header_all_empty()) out.append("\"\"");
  out.push_back('\n');
  std::string cell;
  for (std::size_t r = 0; r < n; ++r) {
    const std::size_t start = out.size();
    for (std::size_t j = 0; j < cols.size(); ++j) {
      if (j) out.push_back(',');
      cell.clear();
      append_exact(cell, *cols[j], r);
      csv::append_field(out, cell);
    }
    // A line of one empty field would read back as no record at all.
    if (cols.size() <= 1 && out.size() == start) out.append("\"\"");
    out.push_back('\n');
  }
  return out;
}

// The text is complete before the file system is touched, so a failure while building it leaves an
// existing file as it was.
void write_frame_csv(const FrameData& f, const std::string& path) {
  fs::save_file(path, frame_csv_text(f));
}

std::string frame_to_json(const FrameData& f, std::string_view orient) {
  // Members in byte order of their names, each name once.
  std::vector<std::string> keys = f.names;
  std::sort(keys.begin(), keys.end());
  // std::unique drops only neighbouring repeats, hence the sort first: b, a, b becomes a, b.
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  std::vector<const Column*> cols;
  for (const std::string& k : keys) cols.push_back(&f.columns.at(k));
  const std::size_t n = std::size_t(f.nrows);
  std::string out;
  out.reserve(128);
  json::Writer w(out, json::FloatForm::Short);
  const auto cell = [&](const Column& c, std::size_t r) {
    switch (c.kind()) {
      case ColKind::Num: w.value(c.num_at(r)); break;  // non-finite as null
      case ColKind::Bool: w.value(c.bool_at(r)); break;
      case ColKind::Text: w.value(c.text_at(r)); break;
    }
  };
  // For a column a holding "x" and "y", this form is {"a":["x","y"]} and the other is
  // [{"a":"x"},{"a":"y"}]. With no rows this one still shows the names, as {"a":[]}, while the
  // records form is just [].
  if (orient == "columns") {
    w.begin_object();
    for (std::size_t j = 0; j < keys.size(); ++j) {
      w.key(keys[j]).begin_array();
      for (std::size_t r = 0; r < n; ++r) cell(*cols[j], r);
      w.end_array();
    }
    w.end_object();
  } else {
    w.begin_array();
    for (std::size_t r = 0; r < n; ++r) {
      w.begin_object();
      for (std::size_t j = 0; j < keys.size(); ++j) {
        w.key(keys[j]);
        cell(*cols[j], r);
      }
      w.end_object();
    }
    w.end_array();
  }
  return out;
}

}  // namespace korv::data
