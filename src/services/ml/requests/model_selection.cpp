// k-fold splits, the ridge penalty grid search and cross-validated scores.
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/sync/parallel.hpp"
#include "services/registry/build_facts.hpp"
#include "services/registry/call_registry.hpp"
#include "platform/text/numtext.hpp"
#include "services/ml/requests/supervised.hpp"
#include "services/ml/linalg/linalg.hpp"
#include "services/ml/linear/ridge.hpp"
#include "services/ml/model_selection/cross_val.hpp"
#include "services/ml/model_selection/split.hpp"
#include "platform/alloc/page_buffer.hpp"

namespace korv::ml {
namespace {

// Indices one split reply may list in all.
constexpr std::uint64_t kMaxSplitEntries = std::uint64_t(1) << 27;

// A split takes two folds or more (one fold would test on every row and
// train on none).
std::uint64_t fold_count(const json::Value& request) { return opt_count(request, "k", 5, 2); }

// Folds past the sample count only add empty test lists: they are allowed
// up to a small count, and refused beyond.
std::string fold_count_error(std::uint64_t k, std::uint64_t samples) {
  // An empty string means k is accepted, and that is what the callers test for.
  const std::uint64_t cap = std::max(samples, kMinFoldCap);
  return k > cap ? cap_error("k", k, cap) : std::string();
}

void put_indices(std::string& out, const std::vector<std::uint64_t>& v) {
  // Runs of indices written into room for the widest: no growth per index.
  constexpr std::size_t kRun = 4096;
  out += '[';
  for (std::size_t i = 0; i < v.size(); i += kRun) {
    const std::size_t m = std::min(kRun, v.size() - i);
    // 21 characters per index is the widest case: the largest 64-bit value has 20 digits, plus one
    // comma.
    text::Room room(out, m * 21);
    char* p = room.p;
    for (std::size_t k = 0; k < m; ++k) {
      // i + k is zero only for the very first index, so a run that starts at 4096 still opens with
      // its comma.
      if (i + k) *p++ = ',';
      p = text::write_uint(p, v[i + k]);
    }
    // The digits mostly take less than was asked for, so room is told where the text really ends.
    room.p = p;
  }
  out += ']';
}

// Deals the shuffled members of each class round the folds like cards, so the folds' counts of one
// class differ by at most one: 7 members over 3 folds give 3, 2 and 2. Each class starts again at
// fold 0, so the extras gather in the early folds: two classes of 4 over 3 folds give test lists
// of 4, 2 and 2. k must not be zero, which fold_count ensures.
std::vector<Fold> stratified_folds(std::span<const std::int32_t> labels, std::uint64_t k, std::uint64_t seed) {
  const auto classes = unique_class_labels(labels);
  std::vector<std::vector<std::uint64_t>> dealt(k);
  // One generator serves the classes in turn, so the shuffle of a class depends on the sizes of
  // those before it. Changing the class order changes the folds for a given seed.
  SplitMix64 gen(seed);
  for (std::int32_t c : classes) {
    std::vector<std::uint64_t> members;
    for (std::uint64_t i = 0; i < labels.size(); ++i)
      if (labels[i] == c) members.push_back(i);
    // Fisher-Yates from the end: with 4 members j runs 3, 2, 1 and picks among 4, 3 and 2 places.
    // A class of one member draws nothing.
    for (std::uint64_t j = members.size(); j-- > 1;) std::swap(members[j], members[gen.next() % (j + 1)]);
    for (std::uint64_t m = 0; m < members.size(); ++m) dealt[m % k].push_back(members[m]);
  }
  std::vector<Fold> folds(k);
  for (std::uint64_t l = 0; l < k; ++l) {
    folds[l].test = dealt[l];
    // The training list joins the other test lists in fold order, so its indices are not sorted.
    for (std::uint64_t o = 0; o < k; ++o)
      if (o != l) folds[l].train.insert(folds[l].train.end(), dealt[o].begin(), dealt[o].end());
  }
  return folds;
}

void ml_kfold_split(std::string_view json, std::string& out) {
  std::string unread;
  const json::Value req = parse_request(json, &unread);
  if (!unread.empty()) return put_error(out, unread_request_error(unread));
  const std::uint64_t k = fold_count(req), seed = opt_count(req, "seed", 42);
  const bool stratified = opt_flag(req, "stratified", false);
  std::vector<std::int32_t> labels;
  if (stratified) labels = ml_input_class_labels(req).values;
  // A stratified split takes n from the number of labels, and the request's own n is then not
  // read.
  const std::uint64_t n = stratified ? labels.size() : opt_count(req, "n", 0);
  if (n == 0) return put_error(out, stratified ? no_rows_error("samples", "y_train", "y") : no_rows_error("samples", "n"));
  // k is bounded first, then the entry cap limits n to kMaxSplitEntries / k: five folds allow at
  // most 26843545 samples.
  if (const std::string e = fold_count_error(k, n); !e.empty()) return put_error(out, e);
  // Every fold lists every sample once, as test or train.
  if (sat_mul(n, k) > kMaxSplitEntries) return put_error(out, cap_error("n", n, kMaxSplitEntries / k));
  std::vector<Fold> folds;
  if (stratified) folds = stratified_folds(labels, k, seed);
  else folds = kfold_split_indices(n, k, seed);
  // Each fold lists all n indices: the folds are written on the pool, then
  // joined into the page buffer's mapped memory.
  std::vector<std::string> text(folds.size());
  // Each task writes only its own text[f] and reads the folds, so no lock is needed. The vector
  // must have its full size before this starts.
  par::parallel_for(std::size_t(0), folds.size(), [&](std::size_t f) {
    std::string& s = text[f];
    s += "{\"test\":";
    put_indices(s, folds[f].test);
    s += ",\"train\":";
    put_indices(s, folds[f].train);
    s += '}';
  });
  // Covers what out already holds, two brackets and one comma per fold, which is one byte more
  // than the join uses.
  std::size_t total = out.size() + folds.size() + 2;
  for (const std::string& s : text) total += s.size();
  alloc::reserve_page(out, total);
  out += '[';
  for (std::size_t f = 0; f < folds.size(); ++f) {
    if (f) out += ',';
    out += text[f];
  }
  out += ']';
}

// R² of one fold, measured against the mean of that fold's own targets. Targets 1, 2, 3 predicted
// as 1, 2, 4 give res 1, tot 2 and a score of 0.5. Predictions worse than the mean score below
// zero.
double fold_r2(std::span<const double> y, std::span<const double> p) {
  const std::size_t m = y.size();
  // More folds than rows leave some test lists empty; these score 0 and still count in the
  // caller's average.
  if (m == 0) return 0;
  double s = 0;
  for (double v : y) s += v;
  const double mean = s / double(m);
  double res = 0, tot = 0;
  for (std::size_t i = 0; i < m; ++i) {
    res += (y[i] - p[i]) * (y[i] - p[i]);
    tot += (y[i] - mean) * (y[i] - mean);
  }
  // Equal targets leave nothing to divide by, so the fold scores 0 even when predicted exactly. A
  // fold with a single test row always ends here.
  return tot < 1e-15 ? 0.0 : 1 - res / tot;
}

void ml_grid_search_cv(std::string_view json, std::string& out) {
  MlInput in = ml_input_matrices(json);
  if (!rows_fit(in, out)) return;
  const std::uint64_t k = fold_count(in.request), seed = opt_count(in.request, "seed", 42);
  // These stand when alphas is absent or null. A list given empty does not fall back to them and
  // is refused further down.
  std::vector<double> alphas = {0.01, 0.1, 1, 10};
  if (const json::Value* a = request_key(in.request, "alphas"); a && !a->is_null()) {
    if (!a->is_array()) throw RequestError("alphas is " + json::found(*a) + ", expected a list of numbers");
    alphas.clear();
    for (std::size_t i = 0; i < a->items().size(); ++i) {
      const json::Value& e = a->items()[i];
      if (!e.is_number())
        throw RequestError("alphas holds " + json::found(e) + " at position " + std::to_string(i) +
                           ", expected a number");
      alphas.push_back(e.number());
    }
  }
  const Targets y = ml_input_labels(in.request);
  if (!targets_fit(in, y, out)) return;
  if (const std::string e = fold_count_error(k, in.n_train); !e.empty()) return put_error(out, e);
  // The search below starts from alphas[0], so the list must hold something by then.
  if (alphas.empty()) return put_error(out, "alphas is empty");
  for (const double a : alphas)
    if (a < 0) {
      std::string e = "alphas holds ";
      text::append_shortest(e, a);
      e += ", which is negative: a penalty weight is 0 or more";
      return put_error(out, e);
    }
  const auto folds = kfold_split_indices(in.n_train, k, seed);
  const std::uint64_t c = in.cols;
  struct FoldData {
    Matrix tx, sx;
    std::vector<double> ty, sy;
  };
  // Every fold's rows are copied once, ahead of the search, and reused for each alpha. All
  // penalties are thus compared on the same splits, at the cost of holding k copies of the data.
  std::vector<FoldData> data(folds.size());
  auto gather = [&](const std::vector<std::uint64_t>& idx, Matrix& m, std::vector<double>& t) {
    m = Matrix(idx.size(), c);
    t.resize(idx.size());
    for (std::size_t i = 0; i < idx.size(); ++i) {
      // Rows lie end to end, so with 3 columns row 4 starts at offset 12.
      std::copy_n(in.train.data() + idx[i] * c, c, m.data.data() + i * c);
      t[i] = y.values[idx[i]];
    }
  };
  for (std::size_t f = 0; f < folds.size(); ++f) {
    gather(folds[f].train, data[f].tx, data[f].ty);
    gather(folds[f].test, data[f].sx, data[f].sy);
  }
  // Starting from minus infinity lets the first finite score win, even a negative one.
  double best_alpha = alphas[0], best = -std::numeric_limits<double>::infinity();
  for (double alpha : alphas) {
    double sum = 0;
    for (FoldData& d : data) {
      Ridge m;
      m.alpha = alpha;
      m.fit(d.tx, d.ty);
      sum += fold_r2(d.sy, m.predict(d.sx));
    }
    const double score = sum / double(data.size());
    // One score that is not finite ends the whole search; that alpha is not skipped.
    if (!scores_finite({&score, 1}, out)) return;
    // The strict comparison keeps the earlier alpha on a tie, so the order of the list matters.
    if (score > best) {
      best = score;
      best_alpha = alpha;
    }
  }
  out += "{\"best_alpha\":";
  put_scalar(out, best_alpha);
  out += ",\"best_score\":";
  put_scalar(out, best);
  out += '}';
}

void ml_cross_val_score(std::string_view json, std::string& out) {
  MlInput in = ml_input_matrices(json);
  if (!rows_fit(in, out)) return;
  const std::uint64_t k = fold_count(in.request), seed = opt_count(in.request, "seed", 42);
  const bool classification = opt_flag(in.request, "classification", false);
  const std::optional<double> alpha = penalty(in.request, "alpha", 1.0, out);
  if (!alpha) return;
  std::vector<double> scores;
  std::vector<Fold> folds;
  if (classification) {
    const ClassLabels y = ml_input_class_labels(in.request);
    if (const std::string e = count_mismatch(y.key, y.values.size(), in.n_train); !e.empty()) return put_error(out, e);
    if (const std::string e = fold_count_error(k, in.n_train); !e.empty()) return put_error(out, e);
    // These folds come from the row count and seed alone, not from the labels, so the share of a
    // class can differ from fold to fold.
    folds = kfold_split_indices(in.n_train, k, seed);
    scores = cross_val_ridge_classifier_folds_par(folds, in.train, in.cols, y.values, *alpha);
  } else {
    const Targets y = ml_input_labels(in.request);
    if (!targets_fit(in, y, out)) return;
    if (const std::string e = fold_count_error(k, in.n_train); !e.empty()) return put_error(out, e);
    folds = kfold_split_indices(in.n_train, k, seed);
    scores = cross_val_ridge_folds_par(folds, in.train, in.cols, y.values, *alpha);
  }
  // Checked before any reply text is written, so a refusal never follows half an object.
  if (!scores_finite(scores, out)) return;
  double sum = 0;
  for (double s : scores) sum += s;
  out += "{\"scores\":";
  put_f64_array(out, scores);
  out += ",\"mean\":";
  // The floor of 1 keeps an empty score list from dividing by zero; its mean is then 0.
  put_scalar(out, sum / double(std::max<std::size_t>(scores.size(), 1)));
  // The model scored is fixed: the reply names it, since a request may ask
  // for another one under a key nothing reads (the earlier build's reply
  // keeps its two keys).
  if (!build::is_earlier()) out += classification ? ",\"model\":\"ridge_classifier\"" : ",\"model\":\"ridge\"";
  out += '}';
}

}  // namespace
}  // namespace korv::ml

// The functions have internal linkage, so they have to be registered in the file that defines
// them.
KORV_REGISTER_ML_CALL(ml_kfold_split, korv::ml::ml_kfold_split)
KORV_REGISTER_ML_CALL(ml_grid_search_cv, korv::ml::ml_grid_search_cv)
KORV_REGISTER_ML_CALL(ml_cross_val_score, korv::ml::ml_cross_val_score)
