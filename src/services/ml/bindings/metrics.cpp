// The metric curve and metric score operations.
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

// Class labels are kept as found and read by the class label rule.
struct CurveRequest {
  std::optional<std::string> name;
  std::optional<Reals> y_true, y_score;
  std::optional<json::Value> pos_label;
};
const json::RecordSpec<CurveRequest>& curve_spec() {
  using namespace json;
  static constexpr Field<CurveRequest> f[] = {
      field<&CurveRequest::name, Opt<Text>>("name"),
      field<&CurveRequest::y_true, Opt<List<F64>>>("y_true"),
      field<&CurveRequest::y_score, Opt<List<F64>>>("y_score"),
      field<&CurveRequest::pos_label, Opt<LabelValue>>("pos_label"),
  };
  static const RecordSpec<CurveRequest> s{"I", f};
  return s;
}

Ints labels_of(const std::optional<json::Value>& v, std::string_view key) {
  return v ? class_label_list(*v, key) : Ints{};
}

std::int32_t label_of(const std::optional<json::Value>& v, std::string_view key, std::int32_t def) {
  return class_label_value(v ? &*v : nullptr, key, def);
}

Ints to_classes(const Reals& v) {
  Ints out(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) out[i] = metric_class(v[i]);
  return out;
}

void ml_metric_curve(std::string_view json, std::string& out) {
  CurveRequest r;
  read_typed_request(json, r, curve_spec(), true);
  const std::string name = r.name.value_or("");
  const Ints t = to_classes(r.y_true.value_or(Reals{}));
  const Reals s = r.y_score.value_or(Reals{});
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
      field<&ScoreRequest::y_true, Opt<List<F64>>>("y_true"),
      field<&ScoreRequest::y_pred, Opt<List<F64>>>("y_pred"),
      field<&ScoreRequest::y_score, Opt<List<F64>>>("y_score"),
      field<&ScoreRequest::labels_true, Opt<LabelListValue>>("labels_true"),
      field<&ScoreRequest::labels_pred, Opt<LabelListValue>>("labels_pred"),
      field<&ScoreRequest::labels, Opt<LabelListValue>>("labels"),
      field<&ScoreRequest::x, Opt<List<List<F64>>>>("x"),
      field<&ScoreRequest::average, Opt<Text>>("average"),
      field<&ScoreRequest::pos_label, Opt<LabelValue>>("pos_label"),
      field<&ScoreRequest::beta, Opt<F64>>("beta"),
      field<&ScoreRequest::alpha, Opt<F64>>("alpha"),
      field<&ScoreRequest::eps, Opt<F64>>("eps"),
  };
  static const RecordSpec<ScoreRequest> s{"I", f};
  return s;
}

void ml_metric_score(std::string_view json, std::string& out) {
  ScoreRequest r;
  read_typed_request(json, r, score_spec(), true);
  const std::string name = r.name.value_or("");
  const MetricFn fn = find_metric(name);
  if (!fn) return put_error(out, "unknown metric: " + name);
  MetricArgs a;
  a.y_true = r.y_true.value_or(Reals{});
  a.y_pred = r.y_pred.value_or(Reals{});
  a.y_score = r.y_score.value_or(Reals{});
  a.y_true_class = to_classes(a.y_true);
  a.y_pred_class = to_classes(a.y_pred);
  a.labels = labels_of(r.labels, "labels");
  a.labels_true = labels_of(r.labels_true, "labels_true");
  a.labels_pred = labels_of(r.labels_pred, "labels_pred");
  if (r.x && !r.x->empty()) {
    const auto& rows = *r.x;
    a.n_rows = rows.size();
    a.n_cols = rows[0].size();
    if (const std::string e = padding_error("x", rows); !e.empty()) return put_error(out, e);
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
