// DBSCAN and k-means over the clustering cores the charts share; requests
// are typed records, and an unreadable one is the empty request.
#include <optional>

#include "services/registry/call_registry.hpp"
#include "platform/text/numtext.hpp"
#include "services/ml/bindings/helpers.hpp"
#include "services/ml/bindings/records.hpp"
#include "services/ml/cluster/dbscan.hpp"
#include "services/ml/cluster/kmeans.hpp"

namespace korv::ml {
namespace {

using Rows = std::vector<std::vector<double>>;

// Each field is optional, so that a missing one can be told from a given one and gets its default
// at the call.
struct DbscanRequest {
  std::optional<Rows> data;
  std::optional<double> eps;
  std::optional<std::uint64_t> min_samples;
};
// The field table is static because the spec built on it outlives the call; the spec itself is
// built once, on first use.
const json::RecordSpec<DbscanRequest>& dbscan_spec() {
  static constexpr json::Field<DbscanRequest> f[] = {
      json::field<&DbscanRequest::data, json::Opt<json::List<json::List<json::F64>>>>("data"),
      json::field<&DbscanRequest::eps, json::Opt<json::F64>>("eps"),
      json::field<&DbscanRequest::min_samples, json::Opt<json::U64>>("min_samples"),
  };
  static const json::RecordSpec<DbscanRequest> s{"I", f};
  return s;
}

struct KMeansRequest {
  std::optional<Rows> data;
  std::optional<std::uint64_t> k, max_iter, n_init;
};
const json::RecordSpec<KMeansRequest>& kmeans_spec() {
  static constexpr json::Field<KMeansRequest> f[] = {
      json::field<&KMeansRequest::data, json::Opt<json::List<json::List<json::F64>>>>("data"),
      json::field<&KMeansRequest::k, json::Opt<json::U64>>("k"),
      json::field<&KMeansRequest::max_iter, json::Opt<json::U64>>("max_iter"),
      json::field<&KMeansRequest::n_init, json::Opt<json::U64>>("n_init"),
  };
  static const json::RecordSpec<KMeansRequest> s{"I", f};
  return s;
}

// Missing data counts as no rows, with eps 0.5 and min_samples 5 as the defaults.
void ml_dbscan_fit_predict(std::string_view json, std::string& out) {
  DbscanRequest r;
  read_typed_request(json, r, dbscan_spec(), true);
  const Rows rows = r.data.value_or(Rows{});
  const DbscanResult res = dbscan_fit(rows, r.eps.value_or(0.5), r.min_samples.value_or(5));
  std::uint64_t noise = 0;
  // A negative label marks noise: labels 0, 0, -1, 1 give n_noise 1.
  for (std::int32_t l : res.labels) noise += l < 0;
  out += "{\"labels\":";
  put_int_array(out, res.labels);
  out += ",\"n_clusters\":";
  // Without rows the count is written as 0, whatever the result holds.
  text::append_uint(out, res.labels.empty() ? 0 : res.n_clusters);
  out += ",\"n_noise\":";
  text::append_uint(out, noise);
  out += '}';
}

// Answers one request with either a result or an error object; each check returns before anything
// else is written.
void ml_kmeans_fit_predict(std::string_view json, std::string& out) {
  KMeansRequest r;
  read_typed_request(json, r, kmeans_spec(), true);
  const Rows rows = r.data.value_or(Rows{});
  // Must come before rows[0] is read below.
  if (rows.empty()) {
    out += "{\"labels\":[],\"inertia\":0.0}";
    return;
  }
  if (const std::string e = padding_error("data", rows); !e.empty()) return put_error(out, e);
  // Only a given n_init is held against the cap; the default of 10 is filled in at the fit.
  if (r.n_init && *r.n_init > kMaxRestarts) return put_error(out, cap_error("n_init", *r.n_init, kMaxRestarts));
  // The first row sets the width.
  const std::uint64_t n = rows.size(), d = rows[0].size();
  std::vector<double> flat(n * d, 0.0);
  // Copies into one row-major block. Shorter rows keep the zeros they started with and cells past
  // the width are dropped: [[1, 2], [3]] becomes 1, 2, 3, 0.
  for (std::uint64_t i = 0; i < n; ++i)
    for (std::uint64_t j = 0; j < d && j < rows[i].size(); ++j) flat[i * d + j] = rows[i][j];
  // k defaults to 3 and max_iter to 300; the 1e-4 is fixed and cannot be set by a request.
  const KMeansResult res = kmeans_fit(flat.data(), n, d, r.k.value_or(3), r.max_iter.value_or(300), 1e-4,
                                      r.n_init.value_or(10));
  out += "{\"labels\":[";
  for (std::size_t i = 0; i < res.labels.size(); ++i) {
    if (i) out += ',';
    text::append_uint(out, res.labels[i]);
  }
  out += "],\"inertia\":";
  // A sum of squares that overflowed has no six-decimal form: null.
  if (std::isfinite(res.inertia)) text::append_fixed(out, res.inertia, 6);
  else out += "null";
  out += '}';
}

}  // namespace
}  // namespace korv::ml

// The registration stands outside the namespaces, so the handlers are given by their full names.
KORV_REGISTER_ML_CALL(ml_dbscan_fit_predict, korv::ml::ml_dbscan_fit_predict)
KORV_REGISTER_ML_CALL(ml_kmeans_fit_predict, korv::ml::ml_kmeans_fit_predict)
