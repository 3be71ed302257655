/*
 * Reads, selects, cuts and filters tables of mixed cells, and loads them from CSV. A table keeps
 * its column order in names and its cells in column_map, so every name must also be a key of the
 * map, and nrows must be kept in step by whoever builds a table. The operations build a new Table
 * and leave the source as it was. A CSV load reads the file, splits the text into columns of
 * views, then decides per column between numbers and text.
 */
#include "services/data/table/table.hpp"

#include <cerrno>
#include <cmath>

#include "platform/csv/csv.hpp"
#include "platform/errors.hpp"
#include "platform/fs.hpp"
#include "platform/text/numtext.hpp"
#include "services/data/dframe/construct/csv_input.hpp"
#include "services/data/dframe/series.hpp"

namespace korv::data {

// The reference points into t, so it holds no longer than the table and its column do.
const TableColumn& table_column(const Table& t, std::string_view name) {
  auto it = t.column_map.find(std::string(name));
  if (it == t.column_map.end()) throw KeyError("no column '" + std::string(name) + "'");
  return it->second;
}

std::string table_cell_text(const TableCell& c) {
  if (const std::string* s = std::get_if<std::string>(&c)) return *s;
  if (const bool* b = std::get_if<bool>(&c)) return *b ? "true" : "false";
  // Cannot throw for the wrong kind, as text and bool have returned above.
  const double x = std::get<double>(c);
  if (std::isnan(x)) return "NaN";
  return format_number(x);
}

std::vector<std::string> table_column_as_strings(const Table& t, std::string_view name) {
  const TableColumn& col = table_column(t, name);
  std::vector<std::string> out;
  out.reserve(col.size());
  for (const TableCell& c : col) out.push_back(table_cell_text(c));
  return out;
}

// Does not fail on a cell's kind: the cells 2.5, true and "x" read as 2.5, 1 and 0. The zero for
// text that is no number cannot be told from a real zero afterwards.
std::vector<double> table_column_as_f64(const Table& t, std::string_view name) {
  const TableColumn& col = table_column(t, name);
  std::vector<double> out;
  out.reserve(col.size());
  for (const TableCell& c : col) {
    if (const double* d = std::get_if<double>(&c)) out.push_back(*d);
    else if (const bool* b = std::get_if<bool>(&c)) out.push_back(*b ? 1.0 : 0.0);
    else out.push_back(parse_number(std::get<std::string>(c)).value_or(0.0));
  }
  return out;
}

// An unknown name throws KeyError through table_column. A name given twice is stored once in the
// map but stays twice in names. The row count is kept even when no column is chosen.
Table table_select(const Table& t, const std::vector<std::string>& names) {
  Table out;
  for (const std::string& n : names) out.column_map.insert_or_assign(n, table_column(t, n));
  out.names = names;
  out.nrows = t.nrows;
  return out;
}

Table table_head(const Table& t, std::uint64_t n) {
  Table out;
  // An n beyond the table gives all its rows. The copy below is also bounded by the column's own
  // size, so the end iterator cannot pass the end of a shorter column.
  const std::uint64_t k = std::min(n, t.nrows);
  for (const std::string& name : t.names) {
    const TableColumn& c = t.column_map.at(name);
    out.column_map.insert_or_assign(name, TableColumn(c.begin(), c.begin() + std::ptrdiff_t(std::min<std::uint64_t>(k, c.size()))));
  }
  out.names = t.names;
  out.nrows = k;
  return out;
}

// Keeps the rows whose mask entry is exactly 1; any other value drops the row, as does a mask that
// ends before it. The mask should have one entry per row, because nrows is counted from the mask
// and not from the columns.
Table table_filter_rows(const Table& t, const std::vector<std::uint8_t>& mask) {
  Table out;
  for (const std::string& name : t.names) {
    const TableColumn& c = t.column_map.at(name);
    TableColumn kept;
    for (std::size_t i = 0; i < c.size() && i < mask.size(); ++i)
      if (mask[i] == 1) kept.push_back(c[i]);
    out.column_map.insert_or_assign(name, std::move(kept));
  }
  out.names = t.names;
  std::uint64_t k = 0;
  for (const std::uint8_t m : mask) k += m == 1;
  out.nrows = k;
  return out;
}

namespace {

// Declared ahead because read_table_csv, which comes first, calls it.
Table table_from_csv_text(const std::string& text);

}  // namespace

// Every file error of the load (the file's own, or its bytes not CSV)
// names the file.
Table read_table_csv(const std::string& path) {
  // The errors thrown inside carry just the reason, and the handler adds the path. A new error in
  // here should therefore be an OSError that does not name the file itself.
  try {
    return fs::reading(path, [&] {
      const std::optional<std::string> bytes = fs::read_regular_file(path);
      // No bytes means there was no file to read, and is reported with the system's own text for
      // that.
      if (!bytes) throw OSError(fs::sys_text(ENOENT));
      return table_from_csv_text(*bytes);
    });
  } catch (const OSError& e) {
    throw OSError(fs::read_failure(path, e.what()));
  }
}

namespace {

Table table_from_csv_text(const std::string& text) {
  const std::string* bytes = &text;
  csv::Reader rd(*bytes);
  // Fields are views and not copies, so text and rd must outlive rec and cols. The cells copy what
  // they keep.
  std::vector<std::string_view> rec;
  Table t;
  // next returns false both at the end and on an error, so error() has to be asked after each
  // false. A text without any record gives a table with no columns.
  if (!rd.next(rec)) {
    if (!rd.error().empty()) throw OSError(rd.error());
    return t;
  }
  // Repeated headers are made distinct first, else the later column would replace the earlier one
  // in the map.
  const std::vector<std::string> names = unique_names(std::vector<std::string>(rec.begin(), rec.end()));
  std::vector<std::vector<std::string_view>> cols(names.size());
  while (rd.next(rec))
    for (std::size_t j = 0; j < rec.size(); ++j) cols[j].push_back(rec[j]);
  if (!rd.error().empty()) throw OSError(rd.error());
  const std::size_t rows = names.empty() ? 0 : cols[0].size();
  for (std::size_t j = 0; j < names.size(); ++j) {
    // One field that is not a number makes the whole column text: 1, 2, x becomes three texts, and
    // the numbers parsed so far are dropped.
    bool numeric = rows > 0;
    std::vector<double> vals;
    vals.reserve(rows);
    for (const std::string_view s : cols[j]) {
      const auto v = parse_number(s);
      if (!v) {
        numeric = false;
        break;
      }
      vals.push_back(*v);
    }
    // The indexes below go by the order of TableCell: 0 is the double, 1 the string. Reordering
    // the variant would break these lines.
    TableColumn col;
    col.reserve(rows);
    if (numeric)
      for (const double v : vals) col.emplace_back(std::in_place_index<0>, v);
    else
      for (const std::string_view s : cols[j]) col.emplace_back(std::in_place_index<1>, std::string(s));
    t.column_map.insert_or_assign(names[j], std::move(col));
  }
  t.names = names;
  t.nrows = rows;
  return t;
}

}  // namespace

}  // namespace korv::data
