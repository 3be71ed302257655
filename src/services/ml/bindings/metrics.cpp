// The metric curve and metric score operations.
#include <cmath>
#include <limits>
#include <optional>

#include "services/registry/call_registry.hpp"
#include "platform/text/numtext.hpp"
#include "services/ml/bindings/helpers.hpp"
#include "services/ml/linalg/linalg.hpp"
#include "services/ml/bindings/records.hpp"
#include "services/ml/metrics/classification.hpp"
#include "services/ml/metrics/metric_table.hpp"

namespace korv::ml {
namespace {

using Reals = std::vector<double>;
using Ints = std::vector<std::int32_t>;

// The metric requests take the bare words NaN, Infinity and -Infinity for
// what they are: the pre-pass keeps them as strings and these kinds read
// them back as the values they name. (Read as 0, a NaN prediction scored as
// a perfect one and an infinite score ranked with the zeros.)
std::optional<double> non_finite_word(const json::Value& v) {
  if (!v.is_string()) return std::nullopt;
  const std::string& w = v.str();
  if (w == "NaN") return std::numeric_limits<double>::quiet_NaN();
  if (w == "Infinity") return std::numeric_limits<double>::infinity();
  if (w == "-Infinity") return -std::numeric_limits<double>::infinity();
  return std::nullopt;
}
struct Real {
  using type = double;
  static constexpr std::string_view expected = "f64";
  static constexpr bool required = true;
  static type read(const json::Value& v) {
    if (auto w = non_finite_word(v)) return *w;
    return json::F64::read(v);
  }
};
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

// Reads a metric request with the non-finite words kept.
template <class T>
bool read_metric_request(std::string_view text, T& out, const json::RecordSpec<T>& spec) {
  std::string quoted;
  if (plot::quote_non_finite_words_if_needed(text, quoted)) text = quoted;
  return read_typed_request(text, out, spec, false);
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
  read_metric_request(json, r, curve_spec());
  const std::string name = r.name.value_or("");
  const Reals truth = r.y_true.value_or(Reals{});
  const Reals s = r.y_score.value_or(Reals{});
  if (name == "roc_curve" || name == "precision_recall_curve") {
    // Classes are finite; scores may be infinite, and order as such.
    std::string e = check_reals("y_true", truth, false);
    if (e.empty()) e = check_reals("y_score", s, true);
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
  read_metric_request(json, r, score_spec());
  const std::string name = r.name.value_or("");
  const MetricFn fn = find_metric(name);
  if (!fn) return put_error(out, "unknown metric: " + name);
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
  if (!e.empty()) return put_error(out, e);
  a.y_true_class = to_classes(a.y_true);
  a.y_pred_class = to_classes(a.y_pred);
  if (r.x && !r.x->empty()) {
    const auto& rows = *r.x;
    a.n_rows = rows.size();
    a.n_cols = rows[0].size();
    if (const std::string e2 = padding_error("x", rows); !e2.empty()) return put_error(out, e2);
    const std::uint64_t want = a.n_rows * a.n_cols;
    a.x.assign(want, 0.0);
    for (std::uint64_t i = 0; i < a.n_rows; ++i)
      for (std::uint64_t j = 0; j < a.n_cols && j < rows[i].size(); ++j) a.x[i * a.n_cols + j] = rows[i][j];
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
