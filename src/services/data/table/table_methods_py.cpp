// Table methods that group, summarise, combine, filter, sort and derive
// columns, and the chart-input dicts.
#include "platform/python/named_entry.hpp"
#include "services/data/dict_lists_py.hpp"
#include "services/data/table/table_ops.hpp"
#include "services/data/table/table_py.hpp"

namespace korv::data {
namespace {

// Copies the text into an owned string, so later steps do not depend on the buffer of the Python
// object; name labels the argument for as_str.
std::string text_arg(PyObject* o, const char* name) { return std::string(py::as_str(o, name)); }

// A null o means the caller left agg out, and the word then falls back to "sum". The method name
// is passed along only so that the ValueError for an unknown word can say which Python method was
// called.
TableAgg agg_arg(PyObject* o, const char* method) {
  return table_agg_from_word(o ? py::as_str(o, "agg") : std::string_view("sum"), method);
}

// Both spellings share this body. Alias only picks the name that goes into the parameter spec and
// into the error for a bad agg word, so groupby_agg<1> complains about "Table.group_by_agg" and
// not about the other spelling.
template <int Alias>
py::Ref groupby_agg(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  static constexpr const char* kNames[] = {"groupby_agg", "group_by_agg"};
  KORV_PARAMS(spec, kNames[Alias], 2, 3, "group_col", "value_col", "agg");
  auto a = py::parse<3>(spec, args, nargs, kw);
  const std::string g = text_arg(a[0], "group_col"), v = text_arg(a[1], "value_col");
  // The agg word is resolved before the table is borrowed, so an unknown word raises without
  // touching the table.
  const TableAgg agg = agg_arg(a[2], kNames[Alias]);
  // The borrow guard b has to outlive the computation, because table_group_aggregate reads b->t by
  // reference. The same pattern holds in the other methods that name their borrow.
  auto b = borrow_table(self);
  return new_table_object(table_group_aggregate(b->t, g, v, agg));
}

// Parsed arguments shared by pivot and to_grouped_bar, which take the same four parameters and
// differ only in what they build from the pivoted table.
struct PivotArgs {
  std::string index, columns, values;
  TableAgg agg;
};

// M picks the method name for the spec and the agg error: 0 is pivot, 1 is to_grouped_bar. Callers
// must pass the index that matches their own name.
template <int M>
PivotArgs pivot_args(PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  static constexpr const char* kNames[] = {"pivot", "to_grouped_bar"};
  const char* method = kNames[M];
  KORV_PARAMS(spec, kNames[M], 3, 4, "index_col", "columns_col", "values_col", "agg");
  auto a = py::parse<4>(spec, args, nargs, kw);
  // The agg member is only value-initialised here and gets its real value on the next line, so a
  // bad column argument is reported before a bad agg word.
  PivotArgs p{text_arg(a[0], "index_col"), text_arg(a[1], "columns_col"), text_arg(a[2], "values_col"), {}};
  p.agg = agg_arg(a[3], method);
  return p;
}

py::Ref pivot(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  const PivotArgs p = pivot_args<0>(args, nargs, kw);
  auto b = borrow_table(self);
  return new_table_object(table_pivot(b->t, p.index, p.columns, p.values, p.agg));
}

py::Ref to_grouped_bar(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  const PivotArgs p = pivot_args<1>(args, nargs, kw);
  auto b = borrow_table(self);
  // The chart data is read back from the pivoted table, so grouping, cell order and the 0.0 for
  // empty combinations are the same as in pivot.
  const Table pt = table_pivot(b->t, p.index, p.columns, p.values, p.agg);
  // table_pivot puts the index column first even when there are no rows, so names[0] exists and
  // names.begin() + 1 is a valid start for the series. Names are taken from pt and not from the
  // arguments, because a repeated name may have been given a suffix.
  const std::vector<std::string> labels = table_column_as_strings(pt, pt.names[0]);
  const std::vector<std::string> series(pt.names.begin() + 1, pt.names.end());
  std::vector<double> values;
  // Values are laid out series after series, with one value per label. With 2 series and 3 labels
  // there are 6 values, and series 1, label 2 sits at 1 * 3 + 2 = 5.
  values.reserve(series.size() * labels.size());
  for (const std::string& s : series) {
    const std::vector<double> col = table_column_as_f64(pt, s);
    values.insert(values.end(), col.begin(), col.end());
  }
  py::Ref d = checked(PyDict_New());
  set_dict_str_list(d.get(), "category_labels", labels);
  set_dict_f64_list(d.get(), "values", values);
  set_dict_str_list(d.get(), "series_names", series);
  return d;
}

// The temporary borrow lives until the end of the full expression, so it covers both the summary
// and the wrapping of the result.
py::Ref describe(PyObject* self) { return new_table_object(table_describe(borrow_table(self)->t)); }

// The second table gets its own shared borrow, labelled "other" after the parameter that concat
// and join both use.
py::Borrow<TableRecord> borrow_other(PyObject* o) { return py::Borrow<TableRecord>::shared(o, "other"); }

py::Ref concat(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, "concat", 1, 1, "other");
  auto a = py::parse<1>(spec, args, nargs, kw);
  auto b = borrow_table(self);
  auto o = borrow_other(a[0]);
  return new_table_object(table_concat(b->t, o->t));
}

// Both tables are borrowed before the remaining arguments are read. The how word is not checked
// here: table_join rejects anything but inner and left.
py::Ref join(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, "join", 2, 3, "other", "on", "how");
  auto a = py::parse<3>(spec, args, nargs, kw);
  auto b = borrow_table(self);
  auto o = borrow_other(a[0]);
  const std::string on = text_arg(a[1], "on");
  const std::string how = a[2] ? text_arg(a[2], "how") : "inner";
  return new_table_object(table_join(b->t, o->t, on, how));
}

py::Ref filter_eq(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, "filter_eq", 2, 2, "name", "value");
  auto a = py::parse<2>(spec, args, nargs, kw);
  const std::string name = text_arg(a[0], "name");
  TableCell v;
  // A conversion failure does not know which argument it came from, so it is caught and raised
  // again under the name "value" with its message kept.
  try {
    v = table_cell_from_py(a[1]);
  } catch (const py::Error& e) {
    py::throw_arg_error("value", e.what());
  }
  auto b = borrow_table(self);
  return new_table_object(table_filter_eq(b->t, name, v));
}

// The numeric comparisons share one body. kNames is indexed by int(Op), so its order must match
// the enumerator values of TableCmp; reordering either one would make errors name the wrong
// method. Unlike filter_eq, the value must convert to a double.
template <TableCmp Op>
py::Ref filter_cmp(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  static constexpr const char* kNames[] = {"filter_gt", "filter_ge", "filter_lt", "filter_le"};
  KORV_PARAMS(spec, kNames[int(Op)], 2, 2, "name", "value");
  auto a = py::parse<2>(spec, args, nargs, kw);
  const std::string name = text_arg(a[0], "name");
  const double v = py::as_f64(a[1], "value");
  auto b = borrow_table(self);
  return new_table_object(table_filter_cmp(b->t, name, Op, v));
}

// Membership is decided on texts: the wanted values arrive as strings, and table_filter_in
// compares them with the column read as strings.
py::Ref filter_in(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, "filter_in", 2, 2, "name", "values");
  auto a = py::parse<2>(spec, args, nargs, kw);
  const std::string name = text_arg(a[0], "name");
  const std::vector<std::string> values = names_arg(a[1], "values");
  auto b = borrow_table(self);
  return new_table_object(table_filter_in(b->t, name, values));
}

// Alias changes only the reported method name, as in groupby_agg. An omitted desc means ascending.
template <int Alias>
py::Ref sort_by(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  static constexpr const char* kNames[] = {"sort_by", "sort"};
  KORV_PARAMS(spec, kNames[Alias], 1, 2, "name", "desc");
  auto a = py::parse<2>(spec, args, nargs, kw);
  const std::string name = text_arg(a[0], "name");
  const bool desc = a[1] ? py::as_bool(a[1], "desc") : false;
  auto b = borrow_table(self);
  return new_table_object(table_sort_by(b->t, name, desc));
}

// Sorts the whole table and then keeps its head. desc defaults to true here, the opposite of
// sort_by, so top_n("price", 3) starts from the largest prices.
py::Ref top_n(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, "top_n", 2, 3, "col", "n", "desc");
  auto a = py::parse<3>(spec, args, nargs, kw);
  const std::string col = text_arg(a[0], "col");
  const std::uint64_t n = py::as_u64(a[1], "n");
  const bool desc = a[2] ? py::as_bool(a[2], "desc") : true;
  auto b = borrow_table(self);
  return new_table_object(table_head(table_sort_by(b->t, col, desc), n));
}

// The one-column transforms: Kind picks the rule and the suffix.
enum class Tf { rolling, cumsum, pct, rank, zscore };

// Each branch parses its own parameters, reads the column as doubles and puts the result back as a
// column with a suffix. kNames is indexed by int(K), so it must list the names in the order of the
// Tf enumerators.
template <Tf K>
py::Ref transform(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  static constexpr const char* kNames[] = {"rolling_mean", "cumsum", "pct_change", "rank", "zscore"};
  std::vector<double> out;
  std::string name;
  if constexpr (K == Tf::rolling) {
    KORV_PARAMS(spec, kNames[int(K)], 2, 2, "col", "window");
    auto a = py::parse<2>(spec, args, nargs, kw);
    const std::string col = text_arg(a[0], "col");
    std::uint64_t w = py::as_u64(a[1], "window");
    // A window of 0 is raised to 1 before the column name is built, so the suffix states the
    // window really used: "price" with window 0 gives "price_rolling1", with window 3
    // "price_rolling3".
    if (w == 0) w = 1;
    auto b = borrow_table(self);
    out = rolling_mean_values(table_column_as_f64(b->t, col), w);
    return new_table_object(table_put_column(b->t, col + "_rolling" + std::to_string(w), std::move(out)));
  } else if constexpr (K == Tf::rank) {
    KORV_PARAMS(spec, kNames[int(K)], 1, 2, "col", "desc");
    auto a = py::parse<2>(spec, args, nargs, kw);
    const std::string col = text_arg(a[0], "col");
    const bool desc = a[1] ? py::as_bool(a[1], "desc") : false;
    auto b = borrow_table(self);
    return new_table_object(table_put_column(b->t, col + "_rank", rank_values(table_column_as_f64(b->t, col), desc)));
  } else {
    // cumsum, pct_change and zscore take nothing but the column, so they share the parsing and the
    // read and part only at the final step.
    KORV_PARAMS(spec, kNames[int(K)], 1, 1, "col");
    auto a = py::parse<1>(spec, args, nargs, kw);
    const std::string col = text_arg(a[0], "col");
    auto b = borrow_table(self);
    const std::vector<double> v = table_column_as_f64(b->t, col);
    if constexpr (K == Tf::cumsum) return new_table_object(table_put_column(b->t, col + "_cumsum", cumsum_values(v)));
    else if constexpr (K == Tf::pct)
      return new_table_object(table_put_column(b->t, col + "_pct_change", pct_change_values(v)));
    else return new_table_object(table_put_column(b->t, col + "_zscore", zscore_values(v)));
  }
}

// left must name a column, while right may be a column name or a number. Both sides end up as
// vectors of doubles, so arithmetic_values needs only one form.
py::Ref with_column(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, "with_column", 4, 4, "name", "op", "left", "right");
  auto a = py::parse<4>(spec, args, nargs, kw);
  const std::string name = text_arg(a[0], "name"), op_word = text_arg(a[1], "op"), left = text_arg(a[2], "left");
  const TableOp op = table_op_from_word(op_word);
  auto b = borrow_table(self);
  const std::vector<double> l = table_column_as_f64(b->t, left);
  std::vector<double> r;
  // The type check comes first so that as_str sees only strings. A string that names no column
  // falls through to the number branch, where PyFloat_AsDouble raises a TypeError for it.
  if (PyUnicode_Check(a[3]) && b->t.column_map.count(std::string(py::as_str(a[3], "right")))) {
    r = table_column_as_f64(b->t, py::as_str(a[3], "right"));
  } else {
    const double x = PyFloat_AsDouble(a[3]);
    // -1.0 is both a valid number and the error return of PyFloat_AsDouble, so only a pending
    // Python exception marks a failure. A right operand of -1 therefore works.
    if (x == -1.0 && PyErr_Occurred()) throw py::ErrorAlreadySet();
    // The number is repeated once per row: 2.0 on a table of 3 rows becomes {2, 2, 2}.
    r.assign(std::size_t(b->t.nrows), x);
  }
  return new_table_object(table_put_column(b->t, name, arithmetic_values(l, r, op)));
}

py::Ref to_scatter(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, "to_scatter", 2, 3, "x_col", "y_col", "category_col");
  auto a = py::parse<3>(spec, args, nargs, kw);
  const std::string x = text_arg(a[0], "x_col"), y = text_arg(a[1], "y_col");
  // An omitted category_col and an explicit None mean the same. The result then has no
  // "categories" key at all, rather than an empty list.
  const bool cats = a[2] && !py::is_none(a[2]);
  const std::string c = cats ? text_arg(a[2], "category_col") : std::string();
  auto b = borrow_table(self);
  const std::vector<double> xs = table_column_as_f64(b->t, x), ys = table_column_as_f64(b->t, y);
  py::Ref d = checked(PyDict_New());
  set_dict_f64_list(d.get(), "x", xs);
  set_dict_f64_list(d.get(), "y", ys);
  if (cats) set_dict_str_list(d.get(), "categories", table_column_as_strings(b->t, c));
  return d;
}

// Series follow the order of y_cols, so series[i] belongs to series_names[i]; a column listed
// twice appears twice.
py::Ref to_multiline(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, "to_multiline", 2, 2, "x_col", "y_cols");
  auto a = py::parse<2>(spec, args, nargs, kw);
  const std::string x = text_arg(a[0], "x_col");
  const std::vector<std::string> ys = names_arg(a[1], "y_cols");
  auto b = borrow_table(self);
  const std::vector<std::string> labels = table_column_as_strings(b->t, x);
  std::vector<std::vector<double>> series;
  series.reserve(ys.size());
  for (const std::string& y : ys) series.push_back(table_column_as_f64(b->t, y));
  py::Ref d = checked(PyDict_New());
  set_dict_str_list(d.get(), "x_labels", labels);
  py::Ref sl = checked(PyList_New(Py_ssize_t(series.size())));
  // PyList_SET_ITEM takes over the reference, hence release(). It suits only a fresh list, whose
  // slots are still null, because it does not drop an earlier item.
  for (std::size_t i = 0; i < series.size(); ++i) PyList_SET_ITEM(sl.get(), Py_ssize_t(i), f64_list(series[i]).release());
  set_dict_item(d.get(), "series", sl);
  set_dict_str_list(d.get(), "series_names", ys);
  return d;
}

// func receives a new table object built from a copy, not self, and whatever it returns is handed
// back unchanged, table or not. The borrow of self lasts until the call is over.
py::Ref pipe(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, "pipe", 1, 1, "func");
  auto a = py::parse<1>(spec, args, nargs, kw);
  auto b = borrow_table(self);
  py::Ref copy = new_table_object(Table(b->t));
  return checked(PyObject_CallOneArg(a[0], copy.get()));
}

// The text before "--" is the signature CPython shows for the method. The defaults in it are text
// only; the real ones sit in the method bodies, so a change such as the desc=True of top_n has to
// be made in both places. The alias pairs are separate entries bound to separate template
// instances, so each reports its own name.
constexpr py::Item kItems[] = {
    py::method("groupby_agg", "groupby_agg($self, group_col, value_col, agg=\"sum\")\n--\n\n",
               py::entry_as<"Table.groupby_agg()", groupby_agg<0>>),
    py::method("group_by_agg", "group_by_agg($self, group_col, value_col, agg=\"sum\")\n--\n\n",
               py::entry_as<"Table.group_by_agg()", groupby_agg<1>>),
    py::method("pivot", "pivot($self, index_col, columns_col, values_col, agg=\"sum\")\n--\n\n",
               py::entry_as<"Table.pivot()", pivot>),
    py::method("to_grouped_bar", "to_grouped_bar($self, index_col, columns_col, values_col, agg=\"sum\")\n--\n\n",
               py::entry_as<"Table.to_grouped_bar()", to_grouped_bar>),
    py::method_noargs("describe", "describe($self)\n--\n\n", py::entry_noargs_as<"Table.describe()", describe>),
    py::method("concat", "concat($self, other)\n--\n\n", py::entry_as<"Table.concat()", concat>),
    py::method("join", "join($self, other, on, how=\"inner\")\n--\n\n", py::entry_as<"Table.join()", join>),
    py::method("filter_eq", "filter_eq($self, name, value)\n--\n\n", py::entry_as<"Table.filter_eq()", filter_eq>),
    py::method("filter_gt", "filter_gt($self, name, value)\n--\n\n",
               py::entry_as<"Table.filter_gt()", filter_cmp<TableCmp::gt>>),
    py::method("filter_ge", "filter_ge($self, name, value)\n--\n\n",
               py::entry_as<"Table.filter_ge()", filter_cmp<TableCmp::ge>>),
    py::method("filter_lt", "filter_lt($self, name, value)\n--\n\n",
               py::entry_as<"Table.filter_lt()", filter_cmp<TableCmp::lt>>),
    py::method("filter_le", "filter_le($self, name, value)\n--\n\n",
               py::entry_as<"Table.filter_le()", filter_cmp<TableCmp::le>>),
    py::method("filter_in", "filter_in($self, name, values)\n--\n\n", py::entry_as<"Table.filter_in()", filter_in>),
    py::method("sort_by", "sort_by($self, name, desc=False)\n--\n\n", py::entry_as<"Table.sort_by()", sort_by<0>>),
    py::method("sort", "sort($self, name, desc=False)\n--\n\n", py::entry_as<"Table.sort()", sort_by<1>>),
    py::method("top_n", "top_n($self, col, n, desc=True)\n--\n\n", py::entry_as<"Table.top_n()", top_n>),
    py::method("rolling_mean", "rolling_mean($self, col, window)\n--\n\n",
               py::entry_as<"Table.rolling_mean()", transform<Tf::rolling>>),
    py::method("cumsum", "cumsum($self, col)\n--\n\n", py::entry_as<"Table.cumsum()", transform<Tf::cumsum>>),
    py::method("pct_change", "pct_change($self, col)\n--\n\n", py::entry_as<"Table.pct_change()", transform<Tf::pct>>),
    py::method("rank", "rank($self, col, desc=False)\n--\n\n", py::entry_as<"Table.rank()", transform<Tf::rank>>),
    py::method("zscore", "zscore($self, col)\n--\n\n", py::entry_as<"Table.zscore()", transform<Tf::zscore>>),
    py::method("with_column", "with_column($self, name, op, left, right)\n--\n\n",
               py::entry_as<"Table.with_column()", with_column>),
    py::method("to_scatter", "to_scatter($self, x_col, y_col, category_col=None)\n--\n\n",
               py::entry_as<"Table.to_scatter()", to_scatter>),
    py::method("to_multiline", "to_multiline($self, x_col, y_cols)\n--\n\n",
               py::entry_as<"Table.to_multiline()", to_multiline>),
    py::method("pipe", "pipe($self, func)\n--\n\n", py::entry_as<"Table.pipe()", pipe>),
};
const py::ClassMethodBlock kBlock{kItems, std::size(kItems), nullptr, 0};
// A namespace-scope object, so the methods are registered for TableRecord during static
// initialisation, without an explicit call. It must stay below kBlock, since objects in one source
// file are initialised in order of definition.
py::BlockRegistrar<TableRecord> reg(kBlock);

}  // namespace
}  // namespace korv::data
