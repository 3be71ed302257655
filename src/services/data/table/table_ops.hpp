#pragma once
// Table operations behind the grouping, summary, filter, sort and transform
// methods. Every one reads its table and builds a new one.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "services/data/table/table.hpp"

namespace korv::data {

enum class TableAgg : std::uint8_t { sum, mean, min, max, count, median };

// ValueError naming the accepted words for any other word.
TableAgg table_agg_from_word(std::string_view word, std::string_view method);
double table_aggregate(std::vector<double>& values, TableAgg agg);

Table table_group_aggregate(const Table& t, const std::string& group_col, const std::string& value_col, TableAgg agg);
Table table_pivot(const Table& t, const std::string& index_col, const std::string& columns_col,
                  const std::string& values_col, TableAgg agg);

Table table_describe(const Table& t);
Table table_concat(const Table& a, const Table& b);
// how: "inner" or "left"; anything else is a ValueError naming both.
Table table_join(const Table& a, const Table& b, const std::string& on, std::string_view how);

// Cell i of a column, or the column's missing cell past its end.
TableCell table_cell_or_missing(const TableColumn& c, std::uint64_t i);

enum class TableCmp : std::uint8_t { gt, ge, lt, le };
Table table_filter_eq(const Table& t, std::string_view name, const TableCell& value);
Table table_filter_cmp(const Table& t, std::string_view name, TableCmp op, double value);
Table table_filter_in(const Table& t, std::string_view name, const std::vector<std::string>& values);
Table table_sort_by(const Table& t, std::string_view name, bool desc);

// Sets `name` in a copy of t: in place when it exists, else appended.
Table table_put_column(const Table& t, const std::string& name, std::vector<double> values);
std::vector<double> rolling_mean_values(const std::vector<double>& v, std::uint64_t window);
std::vector<double> cumsum_values(const std::vector<double>& v);
std::vector<double> pct_change_values(const std::vector<double>& v);
std::vector<double> rank_values(const std::vector<double>& v, bool desc);
std::vector<double> zscore_values(const std::vector<double>& v);
enum class TableOp : std::uint8_t { add, sub, mul, div };
// ValueError "Table.with_column: unknown op '<op>', expected one of add/sub/mul/div".
TableOp table_op_from_word(std::string_view op);
std::vector<double> arithmetic_values(const std::vector<double>& l, const std::vector<double>& r, TableOp op);

}  // namespace korv::data
