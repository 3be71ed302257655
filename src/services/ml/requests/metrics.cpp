// The metric curve and metric score operations.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "services/registry/call_registry.hpp"
#include "platform/text/numtext.hpp"
#include "services/ml/requests/helpers.hpp"
#include "services/ml/linalg/linalg.hpp"
#include "services/ml/requests/records.hpp"
#include "services/ml/metrics/classification.hpp"
#include "services/ml/metrics/metric_table.hpp"

namespace korv::ml {
namespace {

using Reals = std::vector<double>;
using Ints = std::vector<std::int32_t>;

// Class labels are kept as found and read by the class label rule; a
// non-finite word among them is kept too, for the error naming its row.
struct LabelList {
  using type = json::Value;
  static constexpr std::string_view expected = "a sequence";
  static constexpr bool required = true;
  static type read(const json::Value& v) {
    if (!v.is_array()) throw json::invalid_type(v, expected);
    for (const json::Value& e : v.items())
      if (!non_finite_word(e)) (void)LabelValue::read(e);
    return v;
  }
};

// "<key> row <i> is NaN" (or Infinity, -Infinity).
std::string non_finite_error(std::string_view key, std::uint64_t row, double v, std::string_view verb = "is") {
  std::string e(key);
  e += " row ";
  text::append_uint(e, row);
  e += ' ';
  e += verb;
  e += std::isnan(v) ? " NaN" : v > 0 ? " Infinity" : " -Infinity";
  return e;
}

// The first value of the list that may not stand: NaN anywhere, and an
// infinity too where infinities are not allowed.
std::string check_reals(std::string_view key, const Reals& v, bool infinities) {
  for (std::uint64_t i = 0; i < v.size(); ++i)
    if (std::isnan(v[i]) || (!infinities && std::isinf(v[i]))) return non_finite_error(key, i, v[i]);
  return {};
}

// The labels, or the error naming the first one given as a non-finite word.
std::string take_labels(std::string_view key, const std::optional<json::Value>& in, Ints& out) {
  out.clear();
  if (!in) return {};
  const auto& items = in->items();
  for (std::uint64_t i = 0; i < items.size(); ++i)
    if (auto w = non_finite_word(items[i])) return non_finite_error(key, i, *w);
  out = class_label_list(*in, key);
  return {};
}

std::int32_t label_of(const std::optional<json::Value>& v, std::string_view key, std::int32_t def) {
  return class_label_value(v ? &*v : nullptr, key, def);
}

// Geometric scores do not change with the scale of the coordinates: ones far
// from 1 are brought near it by a power of two, which is exact, so that
// squared distances neither overflow nor vanish.
void bring_near_one(std::vector<double>& x) {
  double top = 0;
  for (const double v : x) top = std::max(top, std::fabs(v));
  int exp = 0;
  std::frexp(top, &exp);
  if (top > 0 && (exp > 200 || exp < -200))
    for (double& v : x) v = std::ldexp(v, -exp);
}

struct CurveRequest {
  std::optional<std::string> name;
  std::optional<Reals> y_true, y_score;
  std::optional<json::Value> pos_label;
};
const json::RecordSpec<CurveRequest>& curve_spec() {
  using namespace json;
  static constexpr Field<CurveRequest> f[] = {
      field<&CurveRequest::name, Opt<Text>>("name"),
      field<&CurveRequest::y_true, Opt<List<Real>>>("y_true"),
      field<&CurveRequest::y_score, Opt<List<Real>>>("y_score"),
      field<&CurveRequest::pos_label, Opt<LabelValue>>("pos_label"),
  };
  static const RecordSpec<CurveRequest> s{"I", f};
  return s;
}

Ints to_classes(const Reals& v) {
  Ints out(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) out[i] = metric_class(v[i]);
  return out;
}

void ml_metric_curve(std::string_view json, std::string& out) {
  CurveRequest r;
  std::string why;
  const bool read = read_request_with_words(json, r, curve_spec(), &why);
  const std::string name = read ? r.name.value_or("") : named_in(json);
  if (!read && (name == "roc_curve" || name == "precision_recall_curve")) return put_error(out, unread_request_error(why));
  const Reals truth = r.y_true.value_or(Reals{});
  const Reals s = r.y_score.value_or(Reals{});
  if (name == "roc_curve" || name == "precision_recall_curve") {
    // Classes are finite; scores may be infinite, and order as such.
    std::string e = check_reals("y_true", truth, false);
    if (e.empty()) e = check_reals("y_score", s, true);
    // One score for each class given.
    if (e.empty() && truth.empty()) e = no_rows_error("values", "y_true");
    if (e.empty() && s.empty()) e = no_rows_error("values", "y_score");
    if (e.empty()) e = count_mismatch("y_score", s.size(), truth.size(), {"value of y_true", "values of y_true"});
    if (!e.empty()) return put_error(out, e);
  }
  const Ints t = to_classes(truth);
  const std::int32_t pos = label_of(r.pos_label, "pos_label", 1);
  const char* keys[3];
  Curve c;
  if (name == "roc_curve") {
    c = compute_roc_curve(t, s, pos);
    keys[0] = "{\"fpr\":", keys[1] = ",\"tpr\":", keys[2] = ",\"thresholds\":";
  } else if (name == "precision_recall_curve") {
    c = compute_precision_recall_curve(t, s, pos);
    keys[0] = "{\"precision\":", keys[1] = ",\"recall\":", keys[2] = ",\"thresholds\":";
  } else {
    return put_error(out, "unknown curve: " + name);
  }
  out += keys[0];
  put_f64_array(out, c.a);
  out += keys[1];
  put_f64_array(out, c.b);
  out += keys[2];
  put_f64_array(out, c.thresholds);
  out += '}';
}

struct ScoreRequest {
  std::optional<std::string> name;
  std::optional<Reals> y_true, y_pred, y_score;
  std::optional<json::Value> labels_true, labels_pred, labels;
  std::optional<std::vector<Reals>> x;
  std::optional<std::string> average;
  std::optional<json::Value> pos_label;
  std::optional<double> beta, alpha, eps;
};
const json::RecordSpec<ScoreRequest>& score_spec() {
  using namespace json;
  static constexpr Field<ScoreRequest> f[] = {
      field<&ScoreRequest::name, Opt<Text>>("name"),
      field<&ScoreRequest::y_true, Opt<List<Real>>>("y_true"),
      field<&ScoreRequest::y_pred, Opt<List<Real>>>("y_pred"),
      field<&ScoreRequest::y_score, Opt<List<Real>>>("y_score"),
      field<&ScoreRequest::labels_true, Opt<LabelList>>("labels_true"),
      field<&ScoreRequest::labels_pred, Opt<LabelList>>("labels_pred"),
      field<&ScoreRequest::labels, Opt<LabelList>>("labels"),
      field<&ScoreRequest::x, Opt<List<List<Real>>>>("x"),
      field<&ScoreRequest::average, Opt<Text>>("average"),
      field<&ScoreRequest::pos_label, Opt<LabelValue>>("pos_label"),
      field<&ScoreRequest::beta, Opt<Real>>("beta"),
      field<&ScoreRequest::alpha, Opt<Real>>("alpha"),
      field<&ScoreRequest::eps, Opt<Real>>("eps"),
  };
  static const RecordSpec<ScoreRequest> s{"I", f};
  return s;
}

void ml_metric_score(std::string_view json, std::string& out) {
  ScoreRequest r;
  std::string why;
  const bool read = read_request_with_words(json, r, score_spec(), &why);
  const std::string name = read ? r.name.value_or("") : named_in(json);
  const MetricFn fn = find_metric(name);
  if (!fn) return put_error(out, "unknown metric: " + name);
  if (!read) return put_error(out, unread_request_error(why));
  MetricArgs a;
  a.y_true = r.y_true.value_or(Reals{});
  a.y_pred = r.y_pred.value_or(Reals{});
  a.y_score = r.y_score.value_or(Reals{});
  // A non-finite value in a list the metric reads is named with its row:
  // NaN anywhere, infinities where a class or a coordinate was asked for.
  // Infinite real values and scores go on as infinities.
  const std::uint16_t reads = metric_inputs(name);
  std::string e;
  if (e.empty() && (reads & (kTrueClasses | kTrueValues))) e = check_reals("y_true", a.y_true, !(reads & kTrueClasses));
  if (e.empty() && (reads & (kPredClasses | kPredValues))) e = check_reals("y_pred", a.y_pred, !(reads & kPredClasses));
  if (e.empty() && (reads & kScores)) e = check_reals("y_score", a.y_score, true);
  if (e.empty() && (reads & kLabels)) e = take_labels("labels", r.labels, a.labels);
  if (e.empty() && (reads & kLabelsTrue)) e = take_labels("labels_true", r.labels_true, a.labels_true);
  if (e.empty() && (reads & kLabelsPred)) e = take_labels("labels_pred", r.labels_pred, a.labels_pred);
  if (e.empty() && (reads & kMatrix) && r.x)
    for (std::uint64_t i = 0; i < r.x->size() && e.empty(); ++i)
      for (double v : (*r.x)[i])
        if (!std::isfinite(v)) {
          e = non_finite_error("x", i, v, "holds");
          break;
        }
  // Every list the metric reads is given, and each pairs up with the one
  // it is compared with.
  const std::uint64_t rows = r.x ? r.x->size() : 0;
  if (e.empty() && (reads & kMatrix)) {
    if (rows == 0) e = no_rows_error("rows", "x");
    else e = ragged_error("x", *r.x);
    // Rows without coordinates have no distances to score.
    if (e.empty() && (*r.x)[0].empty()) e = "x rows hold no values: " + name + " needs at least one coordinate per row";
  }
  const auto given = [&](std::uint16_t bits, std::string_view key, std::size_t n) {
    if (e.empty() && (reads & bits) && n == 0) e = no_rows_error("values", key);
  };
  given(kTrueClasses | kTrueValues, "y_true", a.y_true.size());
  given(kPredClasses | kPredValues, "y_pred", a.y_pred.size());
  given(kScores, "y_score", a.y_score.size());
  given(kLabels, "labels", a.labels.size());
  given(kLabelsTrue, "labels_true", a.labels_true.size());
  given(kLabelsPred, "labels_pred", a.labels_pred.size());
  const auto paired = [&](std::uint16_t bits, std::string_view key, std::size_t n, std::size_t m, Counted with) {
    if (e.empty() && (reads & bits)) e = count_mismatch(key, n, m, with);
  };
  constexpr Counted kTruth{"value of y_true", "values of y_true"};
  paired(kPredClasses | kPredValues, "y_pred", a.y_pred.size(), a.y_true.size(), kTruth);
  paired(kScores, "y_score", a.y_score.size(), a.y_true.size(), kTruth);
  paired(kLabels, "labels", a.labels.size(), rows, {"row of x", "rows of x"});
  paired(kLabelsPred, "labels_pred", a.labels_pred.size(), a.labels_true.size(),
         {"value of labels_true", "values of labels_true"});
  // A geometric score compares each cluster with the others and with its own
  // spread: it means nothing unless there are 2 clusters or more, and fewer
  // than the rows. (Answered 0, it read as a poor but real clustering.)
  if (e.empty() && (reads & kMatrix) && (reads & kLabels)) {
    const std::size_t k = union_class_labels(a.labels, {}).size();
    if (k < 2 || k + 1 > rows) {
      e = name + " needs 2 to n_samples - 1 clusters (n_samples is ";
      text::append_uint(e, rows);
      e += "), and the labels name ";
      text::append_uint(e, k);
    }
  }
  if (!e.empty()) return put_error(out, e);
  a.y_true_class = to_classes(a.y_true);
  a.y_pred_class = to_classes(a.y_pred);
  if (rows && (reads & kMatrix)) {  // rows checked as wide as the first above
    a.n_rows = rows;
    a.n_cols = (*r.x)[0].size();
    a.x.resize(a.n_rows * a.n_cols);
    for (std::uint64_t i = 0; i < a.n_rows; ++i)
      std::copy((*r.x)[i].begin(), (*r.x)[i].end(), a.x.begin() + std::ptrdiff_t(i * a.n_cols));
    bring_near_one(a.x);
  }
  const std::string avg = r.average.value_or("binary");
  if (avg != "binary" && avg != "macro" && avg != "weighted") {
    std::string e = "unknown average ";
    json::write_string(e, avg);
    e += ", expected \"binary\", \"macro\" or \"weighted\"";
    return put_error(out, e);
  }
  a.average = avg == "macro" ? AverageMode::Macro : avg == "weighted" ? AverageMode::Weighted : AverageMode::Binary;
  a.pos_label = label_of(r.pos_label, "pos_label", 1);
  a.beta = r.beta.value_or(1.0);
  // A negative beta weighs recall below nothing.
  if (name == "fbeta_score") in_range(a.beta, "beta", kZeroOrMore);
  a.alpha = r.alpha.value_or(0.5);
  a.eps = r.eps.value_or(1e-15);
  out += "{\"value\":";
  put_scalar(out, fn(a));
  out += '}';
}

}  // namespace
}  // namespace korv::ml

KORV_REGISTER_ML_CALL(ml_metric_curve, korv::ml::ml_metric_curve)
KORV_REGISTER_ML_CALL(ml_metric_score, korv::ml::ml_metric_score)
