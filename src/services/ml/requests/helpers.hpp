#pragma once
// Request readers and reply writers shared by the machine-learning
// operations. A request is strict JSON (an unparsable text reads as null);
// matrices come flat and row-major with the first training row's width.
// Rows of other widths and target counts other than the training rows are
// refused with an error reply naming the key, so no core reads past a list.
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/alloc/no_fill.hpp"
#include "platform/json/json.hpp"
#include "services/ml/common.hpp"
#include "services/ml/linalg/linalg.hpp"
#include "services/registry/call_audit.hpp"
#include "services/registry/call_registry.hpp"

namespace korv::ml {

// The last member of that key (a repeated key: the last one counts), or null
// for a missing key and for a value that is no object.
const json::Value* request_key(const json::Value& request, std::string_view key) noexcept;
// Strict parse: null for a text that is not one JSON value (the reader's
// text in *why when given).
json::Value parse_request(std::string_view text, std::string* why = nullptr);
// "the request does not read: <why>": the error of an operation that finds
// nothing to work on in a request that did not read.
std::string unread_request_error(std::string_view why);
// The "name" a request object gives, "" when none can be read. A request
// that names its metric, curve or transformer but does not read is told
// why, rather than taken for one without a name ("unknown metric: ").
std::string named_in(std::string_view text);

// The call door's audit of a request: its top-level keys, noted once from
// the first reading of the door's own text, and each key an operation looks
// up (request_key notes its keys itself).
void note_request_keys(std::string_view text, const json::Value& request) noexcept;
void note_looked_up(std::string_view key) noexcept;
// After the call: one "korvanth ml: " line naming the request keys the
// operation did not look up, each with the nearest key it did; nothing for
// an error reply, which says what went wrong already, except that a reply
// of missing rows names the keys near one looked up (the rows, likely,
// under another name).
void report_unread_keys(std::string_view called, const audit::CallAudit& a, std::string_view reply);

// Kinds of the typed requests for values that the count and class label
// rules read: the value as found, for the rule to read, when it is a number
// that may be one (a count: any number, which the count rule reads or
// refuses by name; a label: within 32 signed bits or with a fraction, which
// the rule then names), or a list of such labels; any other value fails the
// request as the integer kinds do.
struct CountValue {
  using type = json::Value;
  static constexpr std::string_view expected = "u64";
  static constexpr bool required = true;
  static type read(const json::Value& v);
};
struct LabelValue {
  using type = json::Value;
  static constexpr std::string_view expected = "i32";
  static constexpr bool required = true;
  static type read(const json::Value& v);
};
struct LabelListValue {
  using type = json::Value;
  static constexpr std::string_view expected = "a sequence";
  static constexpr bool required = true;
  static type read(const json::Value& v);
};

// A value that a request gives for a whole number but that is none: the
// operation answers {"error": what()} (see KORV_REGISTER_ML).
struct RequestError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct KeyMatrix {
  alloc::UnsetDoubles values;  // rows concatenated
  std::uint64_t rows = 0;
  std::uint64_t width = 0;     // length of the first row
  std::string_view key;        // the key read ("" when neither was present)
  std::int64_t ragged_row = -1;  // first row whose length differs from `expect`
  std::uint64_t ragged_len = 0;
  bool flat = false;             // given as a flat list of numbers, one a row
};
// Rows of numbers, else a flat list (one value per row), else no rows.
KeyMatrix ml_input_key_matrix(const json::Value& request, std::string_view key, std::string_view fallback);

struct MlInput {
  alloc::UnsetDoubles train, test;
  json::Value request;
  std::uint64_t n_train = 0, cols = 0, n_test = 0;
  std::string_view train_key, test_key;
  std::string error;  // the rows' error text, empty when every row fits
  MatrixView train_view() const noexcept { return {train.data(), n_train, cols}; }
  MatrixView test_view() const noexcept { return {test.data(), n_test, cols}; }
};
MlInput ml_input_matrices(std::string_view text);
// One pass over a request object that reads the value of each of `keys` as
// rows of numbers (or a flat list), straight into m (long lists on the pool),
// and every other member into `request`; present[k] tells which were given.
// A key given twice keeps its last value, or with `once` fails the read.
// False for any other shape or a syntax error: the caller then reads the
// text its own way, which gives the same answer.
bool read_matrix_request(std::string_view text, std::span<const std::string_view> keys, json::Value& request,
                         std::span<KeyMatrix> m, std::span<bool> present, bool once);

struct Targets {
  std::vector<double> values;
  std::string_view key;  // "" when absent
};
struct ClassLabels {
  std::vector<std::int32_t> values;
  std::string_view key;
};
// Targets: any numbers. Class labels: whole numbers in 32 signed bits,
// written as integers or as floats with no fraction (1.0).
Targets ml_input_labels(const json::Value& request);
ClassLabels ml_input_class_labels(const json::Value& request);
// The same class label rule for a list under another key (a RequestError
// names the key and the value at fault).
std::vector<std::int32_t> class_label_list(const json::Value& v, std::string_view key);
// One label of its own (null pointer or null: def).
std::int32_t class_label_value(const json::Value* v, std::string_view key, std::int32_t def);
// Element i of such a list (i = npos: a value of its own); on a value that
// is no label, `problem` gets the error text and the reader's json::Error is
// thrown.
std::int32_t class_label(const json::Value& e, std::string_view key, std::size_t i, std::string& problem);
// What a count is compared with: "<n> training rows", "<n> values of y_true".
struct Counted {
  std::string_view one = "training row", many = "training rows";
};
// Error text when the count differs from the count it pairs with, else
// empty: "<key> has <count> values for <rows> training rows".
std::string count_mismatch(std::string_view key, std::uint64_t count, std::uint64_t rows, Counted of = {});
// "<key> <v> is above the <n> training rows: <why>" for a count the rows
// cannot hold (more clusters or neighbours than rows), as the peers refuse
// it. A default that does not fit is said to be one ("<key> 5, the
// default, is above ..."), and the unread keys near it are named after the
// error, as one of them may be that setting under another name.
std::string above_count_error(std::string_view key, std::uint64_t v, std::uint64_t n, Counted of,
                              std::string_view why, bool by_default);

// "<key> row <i> has <n> values, expected <width>": the one check of the
// rows of a matrix, each as wide as its first row.
std::string row_error(std::string_view key, std::uint64_t row, std::uint64_t len, std::uint64_t width);
// That error for the first row of another width than the first, else empty
// (for rows read as lists of their own, which know their lengths).
template <class Rows>
std::string ragged_error(std::string_view key, const Rows& rows) {
  for (std::uint64_t i = 1; i < rows.size(); ++i)
    if (rows[i].size() != rows[0].size()) return row_error(key, i, rows[i].size(), rows[0].size());
  return {};
}

// "no <what>: give '<key>'", or "... give '<key>' (or '<alt>')", for a
// request without the rows (or values) the operation works on. The call's
// line of unread keys still follows this error.
std::string no_rows_error(std::string_view what, std::string_view key, std::string_view alt = {});

// What a numeric setting takes: the numbers from lo to hi, each end in or
// out of the range. The ranges are those the peers refuse beyond, so a
// setting with no sound answer (a negative rate, a mixing weight past 1) is
// refused by name rather than fitted.
struct Range {
  double lo = -std::numeric_limits<double>::infinity();
  double hi = std::numeric_limits<double>::infinity();
  bool lo_in = true, hi_in = true;
  bool finite = false;  // the infinities are refused even at an open end
  bool holds(double v) const noexcept {
    return (lo_in ? v >= lo : v > lo) && (hi_in ? v <= hi : v < hi) && (!finite || std::isfinite(v));
  }
};
inline constexpr Range kAnyNumber{};
inline constexpr Range kZeroOrMore{0.0};
inline constexpr Range kAboveZero{0.0, std::numeric_limits<double>::infinity(), false};
// A distance or a size that has to be a number above 0: Infinity would take
// every point for a neighbour of every other.
inline constexpr Range kFiniteAboveZero{0.0, std::numeric_limits<double>::infinity(), false, true, true};
inline constexpr Range kZeroToOne{0.0, 1.0};
// "a number from 0 to 1", "a number above 0", ...
std::string range_text(const Range& r);

// Option kinds. A float option is a number; a count is an unsigned integer
// or a float with no fraction of the same value (2.0). Absent or null, the
// default holds. Any other value (a text, a flag, a list), a number outside
// the option's range, a negative count and a count with a fraction are a
// RequestError naming the key: a setting is never dropped for the default
// without a word.
double opt_f64(const json::Value& request, std::string_view key, double def, const Range& r = kAnyNumber);
std::uint64_t opt_count(const json::Value& request, std::string_view key, std::uint64_t def, std::uint64_t least = 0);
// The count rule for a value already found (null pointer: absent); the
// optional form is empty where the default would be taken.
std::uint64_t count_value(const json::Value* v, std::string_view key, std::uint64_t def, std::uint64_t least = 0);
std::optional<std::uint64_t> whole_count(const json::Value* v, std::string_view key, std::uint64_t least = 0);
// A float already read that must lie in r (a typed request's value).
double in_range(double v, std::string_view key, const Range& r);
// The text in_range refuses v with ("<key> <v> is out of range: it takes
// ..."), or empty when r holds v: for callers that answer rather than throw.
std::string range_error(std::string_view key, double v, const Range& r);
// Likewise for a count below `least` ("... it takes a whole number of 1 or more").
std::string count_error(std::string_view key, std::uint64_t v, std::uint64_t least);
bool opt_flag(const json::Value& request, std::string_view key, bool def) noexcept;
std::string opt_text(const json::Value& request, std::string_view key, std::string_view def);

enum class MaxFeaturesKind : std::uint8_t { sqrt, log2, fixed, all };
struct MaxFeatures {
  MaxFeaturesKind kind = MaxFeaturesKind::sqrt;
  std::uint64_t count = 0;
};
MaxFeatures resolve_max_features(const json::Value& request);

// Counts that set how much work a request asks for. Where more than the data
// can use only repeats work, the count is refused past a fixed cap.
inline constexpr std::uint64_t kMaxRestarts = 1000;     // k-means "n_init"
inline constexpr std::uint64_t kMaxRepeats = 10000;     // permutation "n_repeats"
inline constexpr std::uint64_t kMaxEstimators = 10000;  // ensembles' "n_estimators"
inline constexpr std::uint64_t kMinFoldCap = 100;       // folds allowed past the sample count
// Iterative fits' "max_iter": a thousand times the peers' usual default, far
// past what a fit that converges needs.
inline constexpr std::uint64_t kMaxIterations = 1000000;
// "<key> <v> is above the cap of <cap>".
std::string cap_error(std::string_view key, std::uint64_t v, std::uint64_t cap);

// How much an iterative fit may work. Its default count of passes over the
// rows is always granted; past that it may go on while its passes add up to
// kMaxWorkSteps arithmetic steps (multiply-adds: a pass of gradient steps
// over n rows of d columns is about 2·n·(d+1)), a second or two of work, so
// that many passes over many rows end with a named error, not a call of
// minutes. A fit that converges within its grant answers as it would
// without the cap.
inline constexpr std::uint64_t kMaxWorkSteps = 1000000000;
struct PassBudget {
  std::uint64_t max_iter = 0;  // what the fit runs with: one pass past the grant when it was cut
  std::uint64_t granted = 0;   // the passes the cap allows
  bool cut = false;            // the asked max_iter is more than the grant
  // A fit cut short that used more than its grant did not converge within it.
  bool exceeded(std::uint64_t passes) const noexcept { return cut && passes > granted; }
};
PassBudget pass_budget(std::uint64_t max_iter, std::uint64_t default_passes, std::uint64_t steps_per_pass);
// "max_iter <n> is above the work cap for <rows> rows of <cols> columns:
// the fit did not converge within the <g> iterations the cap allows; raise
// tol, or lower max_iter to <g> or less": the reply in place of the fit's.
// A fit with no tol to raise (k-means) leaves that advice out.
void put_work_cap_error(std::string& out, std::uint64_t max_iter, const PassBudget& b, std::uint64_t rows,
                        std::uint64_t cols, bool has_tol = true);
// "<key> <value> is above the work cap for <rows> rows of <cols> columns: ",
// the head every work-cap refusal starts with.
void append_work_cap_head(std::string& e, std::string_view key, std::uint64_t value, std::uint64_t rows,
                          std::uint64_t cols);
// The count option (of at least `least`), or nullopt after writing the cap
// error when it is above cap.
std::optional<std::uint64_t> capped_count(const json::Value& request, std::string_view key, std::uint64_t def,
                                          std::uint64_t cap, std::string& out, std::uint64_t least = 0);

// A penalty weight ("alpha"), refused with an error reply when it is
// negative (a negative penalty rewards large weights); nullopt then.
std::optional<double> penalty(const json::Value& request, std::string_view key, double def, std::string& out);
// What an iterative penalised fit reads first: its penalty weight and its
// "max_iter" (capped at kMaxIterations); nullopt after writing the error.
// An inverse penalty ("C") takes a number above 0, and some fits need at
// least one iteration.
struct StepRules {
  std::string_view key;
  double def;
  std::uint64_t iterations;            // max_iter's default
  std::uint64_t least_iterations = 0;  // the fewest max_iter takes
  bool inverse = false;                // the weight is C: above 0
};
struct PenalisedSteps {
  double penalty = 0;
  std::uint64_t max_iter = 0;
};
std::optional<PenalisedSteps> penalised_steps(const json::Value& request, const StepRules& rules, std::string& out);

// Reply forms.
void put_f64_array(std::string& out, std::span<const double> v);
void put_scalar(std::string& out, double v);
void put_int_array(std::string& out, std::span<const std::int32_t> v);
void put_string(std::string& out, std::string_view s);
// matrix_to_rows: rows of `cols` values each.
void matrix_to_rows(std::string& out, std::span<const double> flat, std::uint64_t rows, std::uint64_t cols);
// {"error":"<text>"}
void put_error(std::string& out, std::string_view text);

// A handler's failure becomes its error reply in place of whatever it had
// written: a RequestError with its own text, anything else with the failure
// reply; memory running out inside a fit is noted for the door the request
// came in by (which raises the MemoryError naming the operation), and its
// reply is left empty.
void put_failure(std::string& out) noexcept;
template <void (*Handler)(std::string_view, std::string&)>
void answer_or_fail(std::string_view json, std::string& out) noexcept {
  try {
    Handler(json, out);
  } catch (const RequestError& e) {
    try {
      out.clear();
      put_error(out, e.what());
    } catch (...) {
      put_failure(out);
    }
  } catch (...) {
    put_failure(out);
  }
}

}  // namespace korv::ml

// Registers a machine-learning handler whose failures answer an error reply.
#define KORV_REGISTER_ML_CALL(ID, HANDLER) KORV_REGISTER_CALL(ID, ::korv::ml::answer_or_fail<HANDLER>)
