#include "services/plot/statistical/heatmap/cell_blocks.hpp"

#include <cmath>
#include <cstdint>
#include <limits>

#include "services/plot/statistical/common/card_name.hpp"
#include "services/plot/statistical/common/draw_allowance.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/small_marks.hpp"

namespace korv::plot {

void block_names(std::span<const std::string> names, std::size_t k, std::vector<std::string>& axis,
                 std::vector<std::string>& card) {
  for (std::size_t a = 0; a < names.size(); a += k) {
    const std::size_t b = std::min(names.size(), a + k) - 1;
    axis.push_back(names[a]);
    if (b == a) {
      card.push_back(names[a]);
    } else {
      card.emplace_back();
      span_name(card.back(), names[a], names[b]);
    }
  }
}

std::vector<double> block_means(std::span<const double> v, std::size_t R, std::size_t C, std::size_t kx,
                                std::size_t ky, bool (*shown)(std::size_t, std::size_t)) {
  const std::size_t R2 = (R + ky - 1) / ky, C2 = (C + kx - 1) / kx;
  // Each value is divided by its block's count before it is added, so that
  // no sum passes the largest double; the sums are compensated.
  std::vector<double> mean(R2 * C2, 0.0), comp(R2 * C2, 0.0);
  std::vector<std::uint32_t> count(R2 * C2, 0);
  const double* m = v.data();
  auto each_present = [&](auto&& f) {
    for (std::size_t r = 0; r < R; ++r)
      for (std::size_t c = 0; c < C; ++c)
        if (const double x = m[r * C + c]; is_present(x) && (!shown || shown(r, c))) f((r / ky) * C2 + c / kx, x);
  };
  each_present([&](std::size_t i, double) { ++count[i]; });
  each_present([&](std::size_t i, double x) {
    const double a = x / count[i], t = mean[i] + a;
    comp[i] += std::fabs(mean[i]) >= std::fabs(a) ? (mean[i] - t) + a : (a - t) + mean[i];
    mean[i] = t;
  });
  for (std::size_t i = 0; i < mean.size(); ++i)
    mean[i] = count[i] ? mean[i] + comp[i] : std::numeric_limits<double>::quiet_NaN();
  return mean;
}

void grow_blocks_to_budget(std::size_t R, std::size_t C, std::size_t bytes_per_block, std::size_t& kx,
                           std::size_t& ky, std::size_t room, std::size_t share) noexcept {
  const std::size_t page = kPageCeiling * share / 20;
  const std::size_t most = (page - std::min(room, page)) / std::max<std::size_t>(1, bytes_per_block);
  auto blocks = [&] { return sat_mul((R + ky - 1) / ky, (C + kx - 1) / kx); };
  // (one block of the whole grid is as far as blocks go)
  while (blocks() > most && (kx < C || ky < R)) ((C + kx - 1) / kx >= (R + ky - 1) / ky ? kx : ky) += 1;
}

namespace {

thread_local BlocksNote* t_blocks_note = nullptr;

}  // namespace

BlocksNote::BlocksNote() noexcept : saved_(t_blocks_note) { t_blocks_note = this; }

BlocksNote::~BlocksNote() { t_blocks_note = saved_; }

void BlocksNote::write(std::string& page) const {
  if (!note_.empty()) write_page_note(page, note_, std::nullopt);
}

void say_cell_blocks(std::string_view chart, std::size_t R, std::size_t C, std::size_t kx, std::size_t ky,
                     std::string_view each, std::string_view than) {
  std::string line = "korvanth: ";
  line.append(chart).append(": ").append(std::to_string(C)).append(" columns and ").append(std::to_string(R));
  line.append(" rows are drawn in blocks of ").append(std::to_string(kx)).append(" x ").append(std::to_string(ky));
  line.append(" cells, ").append(each).append(" (more cells than ").append(than).append(")\n");
  diag::write_line(line);
  if (!t_blocks_note) return;
  // the page says it as a sentence of its own
  std::string& note = t_blocks_note->note_;
  note.assign("Each cell is the mean of up to ").append(std::to_string(kx)).append(" \xC3\x97 ");
  note.append(std::to_string(ky)).append(" values: ").append(std::to_string(C)).append(" columns and ");
  note.append(std::to_string(R)).append(" rows are more than ").append(than);
}

namespace {

// Whether name i of n, in blocks of k, lies between its block's ends (its
// block's card names the ends only).
bool inside_block(std::size_t i, std::size_t n, std::size_t k) noexcept {
  return i % k != 0 && i % k != k - 1 && i + 1 != n;
}

}  // namespace

void say_block_names(std::string_view chart, std::span<const std::string> rows, std::span<const std::string> cols,
                     std::size_t kx, std::size_t ky) {
  std::size_t unnamed = 0, total = rows.size();
  if (cols.data() == rows.data() && cols.size() == rows.size()) {
    // One list names both axes: a name is on no card only when both its
    // blocks hold it between their ends.
    for (std::size_t i = 0; i < rows.size(); ++i)
      unnamed += inside_block(i, rows.size(), ky) && inside_block(i, cols.size(), kx);
  } else {
    total += cols.size();
    for (std::size_t i = 0; i < rows.size(); ++i) unnamed += inside_block(i, rows.size(), ky);
    for (std::size_t i = 0; i < cols.size(); ++i) unnamed += inside_block(i, cols.size(), kx);
  }
  say_small_marks(chart, unnamed, total, "row and column names",
                  "are drawn as one, on no card of their own (a block's card names the first and last of its rows "
                  "and columns)");
}

}  // namespace korv::plot
