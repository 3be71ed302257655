#pragma once
// The Table record: named columns of cells whose kind may differ from cell
// to cell, so each column is a list of tagged cells.
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

namespace korv::data {

// Num, Text, Bool in this order.
using TableCell = std::variant<double, std::string, bool>;
using TableColumn = std::vector<TableCell>;

struct Table {
  std::vector<std::string> names;
  std::unordered_map<std::string, TableColumn> column_map;
  std::uint64_t nrows = 0;
};

// KeyError "no column '<name>'".
const TableColumn& table_column(const Table& t, std::string_view name);
// NaN "NaN", whole values as all their integer digits, else shortest.
std::string table_cell_text(const TableCell& c);
std::vector<std::string> table_column_as_strings(const Table& t, std::string_view name);
// A text that is not a number reads as 0.0.
std::vector<double> table_column_as_f64(const Table& t, std::string_view name);
Table table_select(const Table& t, const std::vector<std::string>& names);
Table table_head(const Table& t, std::uint64_t n);
Table table_filter_rows(const Table& t, const std::vector<std::uint8_t>& mask);
// OSError with the reader's text. Columns whose every value is a number are
// Num; a repeated header name is kept reachable as "<name>.<k>".
Table read_table_csv(const std::string& path);

}  // namespace korv::data
