// Scaler operations and the named transformer operation.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <unordered_map>

#include "services/registry/call_registry.hpp"
#include "platform/text/numtext.hpp"
#include "services/ml/requests/helpers.hpp"
#include "services/ml/requests/records.hpp"
#include "services/ml/preprocessing/table_transformers.hpp"
#include "services/ml/preprocessing/scalers.hpp"
#include "services/ml/preprocessing/transformers.hpp"

namespace korv::ml {
namespace {

// The transformed rows: the test rows when there are any, else the training rows.
template <class Scaler>
void scaler_reply(const MlInput& in, const Scaler& s, std::string& out) {
  const bool test = in.n_test > 0;
  const auto& src = test ? in.test : in.train;
  const std::uint64_t rows = test ? in.n_test : in.n_train;
  // Every entry is written by the transform, so the buffer starts unset.
  const std::unique_ptr<double[]> t(new double[rows * in.cols]);
  s.transform_to(src, rows, in.cols, t.get());
  out += "{\"data\":";
  matrix_to_rows(out, {t.get(), rows * in.cols}, rows, in.cols);
}

void ml_standard_scaler(std::string_view json, std::string& out) {
  MlInput in = ml_input_matrices(json);
  if (!in.error.empty()) return put_error(out, in.error);
  StandardScaler s;
  s.with_mean = opt_flag(in.request, "with_mean", true);
  s.with_std = opt_flag(in.request, "with_std", true);
  s.fit(in.train, in.n_train, in.cols);
  scaler_reply(in, s, out);
  out += ",\"mean\":";
  put_f64_array(out, s.mean);
  out += ",\"scale\":";
  put_f64_array(out, s.scale);
  out += '}';
}

void ml_minmax_scaler(std::string_view json, std::string& out) {
  MlInput in = ml_input_matrices(json);
  if (!in.error.empty()) return put_error(out, in.error);
  MinMaxScaler s;
  s.feature_range = {opt_f64(in.request, "feature_range_min", 0.0), opt_f64(in.request, "feature_range_max", 1.0)};
  // An empty or upside-down range maps every value to one end.
  if (!(s.feature_range.first < s.feature_range.second)) {
    std::string e = "feature_range_min ";
    text::append_shortest(e, s.feature_range.first);
    e += " is not below feature_range_max ";
    text::append_shortest(e, s.feature_range.second);
    return put_error(out, e);
  }
  s.fit(in.train, in.n_train, in.cols);
  scaler_reply(in, s, out);
  out += '}';
}

void ml_robust_scaler(std::string_view json, std::string& out) {
  MlInput in = ml_input_matrices(json);
  if (!in.error.empty()) return put_error(out, in.error);
  RobustScaler s;
  s.with_centering = opt_flag(in.request, "with_centering", true);
  s.with_scaling = opt_flag(in.request, "with_scaling", true);
  s.fit(in.train, in.n_train, in.cols);
  scaler_reply(in, s, out);
  out += '}';
}

// ---- ml_fit_transform

using Cells = std::vector<std::vector<std::optional<double>>>;

struct TransformRequest {
  std::optional<std::string> name;
  std::optional<Cells> data;
  std::optional<std::string> strategy;
  std::optional<double> fill_value;
  std::optional<json::Value> degree;  // counts are kept as found and read by the count rule
  std::optional<bool> interaction_only, include_bias;
  std::optional<json::Value> n_bins;
  std::optional<std::string> method;
  std::optional<json::Value> n_quantiles;
  std::optional<std::string> output_distribution;
};

const json::RecordSpec<TransformRequest>& transform_spec() {
  using namespace json;
  static constexpr Field<TransformRequest> f[] = {
      field<&TransformRequest::name, Opt<Text>>("name"),
      field<&TransformRequest::data, Opt<List<List<Opt<Real>>>>>("data"),
      field<&TransformRequest::strategy, Opt<Text>>("strategy"),
      field<&TransformRequest::fill_value, Opt<F64>>("fill_value"),
      field<&TransformRequest::degree, Opt<CountValue>>("degree"),
      field<&TransformRequest::interaction_only, Opt<Bool>>("interaction_only"),
      field<&TransformRequest::include_bias, Opt<Bool>>("include_bias"),
      field<&TransformRequest::n_bins, Opt<CountValue>>("n_bins"),
      field<&TransformRequest::method, Opt<Text>>("method"),
      field<&TransformRequest::n_quantiles, Opt<CountValue>>("n_quantiles"),
      field<&TransformRequest::output_distribution, Opt<Text>>("output_distribution"),
  };
  static const RecordSpec<TransformRequest> s{"I", f};
  return s;
}

// Sizes a request may ask for.
constexpr std::uint64_t kMaxDegree = 1024;
constexpr std::uint64_t kMaxTerms = 65536;
constexpr std::uint64_t kMaxBins = 65536;
constexpr std::uint64_t kMaxQuantiles = 100000;

// Output columns of the polynomial features, saturating at cap + 1.
std::uint64_t polynomial_terms(std::uint64_t n, std::uint64_t degree, bool interaction_only, bool bias,
                               std::uint64_t cap) {
  std::uint64_t total = bias ? 1 : 0, c = 1;
  for (std::uint64_t d = 1; d <= degree && total <= cap; ++d) {
    // c = C(n + d - 1, d), or C(n, d) for interactions only; n * c fits in
    // 128 bits before the division.
    if (interaction_only && d > n) break;
    const std::uint64_t top = interaction_only ? n - d + 1 : n + d - 1;
    const unsigned __int128 next = (unsigned __int128)c * top / d;
    c = next > cap ? cap + 1 : std::uint64_t(next);
    total += c;
  }
  return std::min(total, cap + 1);
}

void transform_reply(std::string& out, std::span<const double> data, std::uint64_t rows, std::uint64_t cols) {
  out += "{\"data\":";
  matrix_to_rows(out, data, rows, cols);
  out += ",\"n\":";
  text::append_uint(out, rows);
  out += ",\"cols\":";
  text::append_uint(out, cols);
}

// A request whose "data" is rows of plain numbers given once, or is absent,
// with every other member of its kind: the rows straight into x (long ones
// on the pool), the rest through the record; rows of another width than
// the first leave x empty and their error in `ragged`. False for anything
// else, which the record reader then reads whole and answers as before.
bool read_plain_rows(std::string_view json, TransformRequest& r, alloc::UnsetDoubles& x, std::uint64_t& rows,
                     std::uint64_t& cols, std::string& ragged) {
  static constexpr std::string_view kData[1] = {"data"};
  json::Value request;
  KeyMatrix m[1];
  bool present[1] = {false};
  // No "data" at all reads as no rows, as the record reader has it; the
  // request is not read a second time for that.
  if (!read_matrix_request(json, kData, request, m, present, true) || m[0].flat) return false;
  // A repeated member is the record reader's to name.
  std::vector<std::string_view> names;
  for (const json::Member& mb : request.members()) names.push_back(mb.key);
  std::sort(names.begin(), names.end());
  if (std::adjacent_find(names.begin(), names.end()) != names.end()) return false;
  for (const json::Field<TransformRequest>& f : transform_spec().fields) note_looked_up(f.name);
  try {
    TransformRequest got{};
    json::read_record(request, got, transform_spec());
    r = std::move(got);
  } catch (const json::Error&) {
    return false;
  }
  rows = m[0].rows;
  cols = m[0].width;
  if (m[0].ragged_row >= 0) ragged = row_error("data", std::uint64_t(m[0].ragged_row), m[0].ragged_len, cols);
  else x = std::move(m[0].values);
  return true;
}

constexpr std::string_view kTransformers[] = {
    "MinMaxScaler",     "RobustScaler",        "MaxAbsScaler",     "StandardScaler",     "SimpleImputer",
    "KBinsDiscretizer", "QuantileTransformer", "PowerTransformer", "PolynomialFeatures",
};

// A cell the transformers cannot take: its row and column, and what it holds.
struct BadCell {
  std::uint64_t row = 0, col = 0;
  std::string_view what;  // "missing", "NaN", "Infinity", "-Infinity"
};
std::string cell_error(const BadCell& c) {
  std::string e = "data row ";
  text::append_uint(e, c.row);
  e += " column ";
  text::append_uint(e, c.col);
  e += " is ";
  e += c.what;
  return e;
}

void ml_fit_transform(std::string_view json, std::string& out) {
  TransformRequest r;
  alloc::UnsetDoubles x;
  std::uint64_t R = 0, C = 0;
  std::string ragged;
  // The first missing cell (null, or NaN) and the first infinite one.
  std::optional<BadCell> first_missing, first_infinite;
  if (!read_plain_rows(json, r, x, R, C, ragged)) {
    // A repeated key is named, and so is what does not read in a request
    // that names its transformer (a text for a count); any other unreadable
    // request reads as empty.
    if (std::string why; !read_request_with_words(json, r, transform_spec(), &why)) {
      if (why.starts_with("duplicate field")) return put_error(out, why);
      const std::string named = named_in(json);
      if (std::find(std::begin(kTransformers), std::end(kTransformers), named) != std::end(kTransformers))
        return put_error(out, unread_request_error(why));
    }
    const Cells cells = r.data.value_or(Cells{});
    R = cells.size();
    C = R ? cells[0].size() : 0;
    ragged = ragged_error("data", cells);
    if (ragged.empty()) {
      x.assign(R * C, 0.0);
      for (std::uint64_t i = 0; i < R; ++i)
        for (std::uint64_t j = 0; j < C; ++j) {
          const std::optional<double>& v = cells[i][j];
          x[i * C + j] = v ? *v : std::nan("");
          if (!v || std::isnan(*v)) {
            if (!first_missing) first_missing = BadCell{i, j, v ? "NaN" : "missing"};
          } else if (std::isinf(*v) && !first_infinite) {
            first_infinite = BadCell{i, j, *v > 0 ? "Infinity" : "-Infinity"};
          }
        }
    }
  }
  const std::string name = r.name.value_or("");
  // Missing cells exist for the imputer alone.
  if (first_missing && name != "SimpleImputer")
    return put_error(out, cell_error(*first_missing) + "; only SimpleImputer fills missing values");
  if (std::find(std::begin(kTransformers), std::end(kTransformers), name) != std::end(kTransformers)) {
    if (!ragged.empty()) return put_error(out, ragged);
    if (first_infinite) return put_error(out, cell_error(*first_infinite));
    if (R == 0) return put_error(out, no_rows_error("rows", "data"));
  }
  if (name == "MinMaxScaler" || name == "RobustScaler" || name == "MaxAbsScaler" || name == "StandardScaler") {
    // Every entry is written by the transform, so the buffer starts unset.
    const std::unique_ptr<double[]> t(new double[R * C]);
    const auto fit_to = [&](auto&& s) {
      s.fit(x, R, C);
      s.transform_to(x, R, C, t.get());
    };
    if (name == "MinMaxScaler") fit_to(MinMaxScaler{});
    else if (name == "RobustScaler") fit_to(RobustScaler{});
    else if (name == "MaxAbsScaler") fit_to(MaxAbsScaler{});
    else fit_to(StandardScaler{});
    transform_reply(out, {t.get(), R * C}, R, C);
    out += '}';
    return;
  }
  if (name == "SimpleImputer") {
    const ImputeResult res = simple_impute(x, R, C, r.strategy.value_or("mean"), r.fill_value.value_or(0.0));
    transform_reply(out, res.data, R, C);
    out += ",\"statistics\":";
    put_f64_array(out, res.statistics);
    out += '}';
    return;
  }
  if (name == "KBinsDiscretizer") {
    const std::uint64_t bins = count_value(r.n_bins ? &*r.n_bins : nullptr, "n_bins", 5, 2);
    if (bins > kMaxBins) return put_error(out, cap_error("n_bins", bins, kMaxBins));
    const auto t = kbins_discretize(x, R, C, bins, r.strategy.value_or("quantile"));
    transform_reply(out, t, R, C);
    out += '}';
    return;
  }
  if (name == "QuantileTransformer") {
    const std::uint64_t m = count_value(r.n_quantiles ? &*r.n_quantiles : nullptr, "n_quantiles", 1000, 1);
    if (m > kMaxQuantiles) return put_error(out, cap_error("n_quantiles", m, kMaxQuantiles));
    const auto t = quantile_transform(x, R, C, m, r.output_distribution.value_or("uniform"));
    transform_reply(out, t, R, C);
    out += '}';
    return;
  }
  if (name == "PowerTransformer") {
    const std::string method = r.method.value_or("yeo-johnson");
    if (method != "yeo-johnson" && method != "box-cox")
      return put_error(out, "unknown PowerTransformer method: " + method + ", expected yeo-johnson or box-cox");
    PowerTransformer p(method);
    if (method == "box-cox") {
      // Box-Cox is defined on positive values only; zeros would be silent.
      for (std::uint64_t j = 0; j < C; ++j)
        for (std::uint64_t i = 0; i < R; ++i)
          if (!(x[i * C + j] > 0)) {
            std::string e = "box-cox needs positive values: column ";
            text::append_uint(e, j);
            e += " holds ";
            json::write_f64(e, x[i * C + j]);
            return put_error(out, e);
          }
    }
    p.fit(x, R, C);
    const auto t = p.transform(x, R, C);
    transform_reply(out, t, R, C);
    out += ",\"lambdas\":";
    put_f64_array(out, p.lambdas);
    out += '}';
    return;
  }
  if (name == "PolynomialFeatures") {
    PolynomialFeatures p;
    p.degree = count_value(r.degree ? &*r.degree : nullptr, "degree", 2);
    p.interaction_only = r.interaction_only.value_or(false);
    p.include_bias = r.include_bias.value_or(true);
    if (p.degree > kMaxDegree) return put_error(out, cap_error("degree", p.degree, kMaxDegree));
    const std::uint64_t n = polynomial_terms(C, p.degree, p.interaction_only, p.include_bias, kMaxTerms);
    if (n > kMaxTerms) {
      std::string e = "PolynomialFeatures would give more than ";
      text::append_uint(e, kMaxTerms);
      e += " output columns";
      return put_error(out, e);
    }
    p.build_powers(C);
    const auto t = p.transform(x, R, C);
    const std::uint64_t N = p.powers.size();
    transform_reply(out, t, R, N);
    out += ",\"n_features_out\":";
    text::append_uint(out, N);
    out += '}';
    return;
  }
  put_error(out, "unknown transformer: " + name);
}

}  // namespace
}  // namespace korv::ml

KORV_REGISTER_ML_CALL(ml_standard_scaler, korv::ml::ml_standard_scaler)
KORV_REGISTER_ML_CALL(ml_minmax_scaler, korv::ml::ml_minmax_scaler)
KORV_REGISTER_ML_CALL(ml_robust_scaler, korv::ml::ml_robust_scaler)
KORV_REGISTER_ML_CALL(ml_fit_transform, korv::ml::ml_fit_transform)
