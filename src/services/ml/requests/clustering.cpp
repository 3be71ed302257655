// DBSCAN and k-means over the clustering cores the charts share; requests
// are typed records, whose rows must all be as wide as the first.
#include <algorithm>
#include <cmath>
#include <optional>

#include "services/registry/call_registry.hpp"
#include "platform/text/numtext.hpp"
#include "services/ml/requests/helpers.hpp"
#include "services/ml/requests/records.hpp"
#include "services/ml/cluster/dbscan.hpp"
#include "services/ml/cluster/kmeans.hpp"

namespace korv::ml {
namespace {

using Rows = std::vector<std::vector<double>>;

std::uint64_t count_of(const std::optional<json::Value>& v, std::string_view key, std::uint64_t def,
                       std::uint64_t least) {
  return count_value(v ? &*v : nullptr, key, def, least);
}

// Counts are kept as found and read by the count rule.
struct DbscanRequest {
  std::optional<Rows> data;
  std::optional<double> eps;
  std::optional<json::Value> min_samples;
};
const json::RecordSpec<DbscanRequest>& dbscan_spec() {
  static constexpr json::Field<DbscanRequest> f[] = {
      json::field<&DbscanRequest::data, json::Opt<json::List<json::List<Real>>>>("data"),
      json::field<&DbscanRequest::eps, json::Opt<Real>>("eps"),
      json::field<&DbscanRequest::min_samples, json::Opt<CountValue>>("min_samples"),
  };
  static const json::RecordSpec<DbscanRequest> s{"I", f};
  return s;
}

struct KMeansRequest {
  std::optional<Rows> data;
  std::optional<json::Value> k, max_iter, n_init;
};
const json::RecordSpec<KMeansRequest>& kmeans_spec() {
  static constexpr json::Field<KMeansRequest> f[] = {
      json::field<&KMeansRequest::data, json::Opt<json::List<json::List<Real>>>>("data"),
      json::field<&KMeansRequest::k, json::Opt<CountValue>>("k"),
      json::field<&KMeansRequest::max_iter, json::Opt<CountValue>>("max_iter"),
      json::field<&KMeansRequest::n_init, json::Opt<CountValue>>("n_init"),
  };
  static const json::RecordSpec<KMeansRequest> s{"I", f};
  return s;
}

// "row 3 of 'data' holds NaN: ..." for the first row with a value that is
// not finite, else empty. Distances to such a point order nothing, and read
// as 0 it would join a cluster at the origin.
std::string non_finite_row_error(const Rows& rows) {
  for (std::size_t i = 0; i < rows.size(); ++i)
    for (const double v : rows[i]) {
      if (std::isfinite(v)) continue;
      std::string e = "row ";
      text::append_uint(e, i);
      e += " of 'data' holds ";
      e += std::isnan(v) ? "NaN" : v > 0 ? "Infinity" : "-Infinity";
      e += ": clustering takes finite numbers only (drop or fill the missing values first)";
      return e;
    }
  return {};
}

// The rows of a request that reads, each as wide as the first and all
// finite; else the error reply is written and false returned.
template <class Request>
bool clustering_rows(std::string_view json, Request& r, const json::RecordSpec<Request>& spec, std::string& out) {
  if (std::string why; !read_request_with_words(json, r, spec, &why)) {
    put_error(out, unread_request_error(why));
    return false;
  }
  std::string e;
  if (!r.data || r.data->empty()) e = no_rows_error("rows", "data");
  else e = ragged_error("data", *r.data);
  if (e.empty()) e = non_finite_row_error(*r.data);
  if (e.empty()) return true;
  put_error(out, e);
  return false;
}

void ml_dbscan_fit_predict(std::string_view json, std::string& out) {
  DbscanRequest r;
  if (!clustering_rows(json, r, dbscan_spec(), out)) return;
  const std::uint64_t min_samples = count_of(r.min_samples, "min_samples", 5, 1);
  const double eps = in_range(r.eps.value_or(0.5), "eps", kFiniteAboveZero);
  const Rows& rows = *r.data;
  const DbscanResult res = dbscan_fit(rows, eps, min_samples);
  std::uint64_t noise = 0;
  for (std::int32_t l : res.labels) noise += l < 0;
  out += "{\"labels\":";
  put_int_array(out, res.labels);
  out += ",\"n_clusters\":";
  text::append_uint(out, res.labels.empty() ? 0 : res.n_clusters);
  out += ",\"n_noise\":";
  text::append_uint(out, noise);
  out += '}';
}

void ml_kmeans_fit_predict(std::string_view json, std::string& out) {
  KMeansRequest r;
  if (!clustering_rows(json, r, kmeans_spec(), out)) return;
  const std::uint64_t k = count_of(r.k, "k", 3, 1), max_iter = count_of(r.max_iter, "max_iter", 300, 1),
                      n_init = count_of(r.n_init, "n_init", 10, 1);
  const Rows& rows = *r.data;
  if (n_init > kMaxRestarts) return put_error(out, cap_error("n_init", n_init, kMaxRestarts));
  const std::uint64_t n = rows.size(), d = rows[0].size();
  if (k > n && d > 0)
    return put_error(out, above_count_error("k", k, n, {"row of 'data'", "rows of 'data'"},
                                            "there cannot be more clusters than rows", !r.k || r.k->is_null()));
  // The seeding of every restart runs whatever the tolerance: past the work
  // cap (the default k and n_init on these rows are always granted) it is
  // refused, and the Lloyd passes past the default 300 share the cap.
  const KMeansWork work = kmeans_work(n, d, k, n_init);
  const std::uint64_t allowed = std::max(kMaxWorkSteps, kmeans_work(n, d, 3, 10).seeding);
  if (work.seeding > allowed) {
    const std::uint64_t fits = allowed / std::max<std::uint64_t>(work.per_restart, 1);
    std::string e = "n_init ";
    text::append_uint(e, n_init);
    append_work_cap_head(e, " with k", k, n, d);
    e += "seeding its restarts takes ";
    text::append_uint(e, work.seeding);
    e += " arithmetic steps, past the cap of ";
    text::append_uint(e, allowed);
    if (fits >= 1) {
      e += "; lower n_init to ";
      text::append_uint(e, fits);
      e += " or less, or k";
    } else {
      // The most clusters one restart may seed within the cap.
      std::uint64_t lo = 1, hi = k;
      while (lo + 1 < hi) {
        const std::uint64_t mid = lo + (hi - lo) / 2;
        (kmeans_work(n, d, mid, n_init).seeding <= allowed ? lo : hi) = mid;
      }
      e += "; lower k to ";
      text::append_uint(e, lo);
      e += " or less";
    }
    return put_error(out, e);
  }
  const PassBudget budget = pass_budget(max_iter, 300, work.per_pass);
  std::vector<double> flat(n * d);
  for (std::uint64_t i = 0; i < n; ++i) std::copy(rows[i].begin(), rows[i].end(), flat.begin() + std::ptrdiff_t(i * d));
  const KMeansResult res = kmeans_fit(flat.data(), n, d, k, budget.max_iter, 1e-4, n_init);
  if (budget.exceeded(res.n_iter)) return put_work_cap_error(out, max_iter, budget, n, d, false);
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

KORV_REGISTER_ML_CALL(ml_dbscan_fit_predict, korv::ml::ml_dbscan_fit_predict)
KORV_REGISTER_ML_CALL(ml_kmeans_fit_predict, korv::ml::ml_kmeans_fit_predict)
