#pragma once
// Cells drawn in blocks of kx x ky as one mark, the mean of their values,
// where they are finer than the picture or more than a page holds within
// its budget: the rule every family whose marks are the cells of a grid
// (the heatmaps, the correlogram) draws by.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/diag.hpp"
#include "services/plot/statistical/common/page_budget.hpp"

namespace korv::plot {

// n items in blocks of k: each block's first name (for its axis) and its
// card's name (its first and last, joined as a span).
void block_names(std::span<const std::string> names, std::size_t k, std::vector<std::string>& axis,
                 std::vector<std::string>& card);

// The means of the present values of a grid of R x C values (row by row)
// in blocks of kx x ky, row-major (NaN where a block has none), of the
// cells `shown(r, c)` takes (each cell where none is given).
std::vector<double> block_means(std::span<const double> v, std::size_t R, std::size_t C, std::size_t kx,
                                std::size_t ky, bool (*shown)(std::size_t, std::size_t) = nullptr);

// Grows blocks of kx x ky cells, the longer side first, until a page of a
// mark a block, bytes_per_block each, stays within `share` parts in twenty
// of the page budget's ceiling, less `room` (a unit of the picture can
// still hold more cells than that).
void grow_blocks_to_budget(std::size_t R, std::size_t C, std::size_t bytes_per_block, std::size_t& kx,
                           std::size_t& ky, std::size_t room = 0, std::size_t share = 17) noexcept;

// The least bytes any block's mark takes on a page (a rect with its index
// and value): a page of more blocks than the ceiling holds at this is past
// it whatever its names.
inline constexpr std::size_t kLeastBlockBytes = 96;

// The page of a grid of R x C cells in blocks of kx x ky (1 x 1: every
// cell), written into `out` by `draw()`, held within the page budget's
// ceiling by the blocks themselves, so that the page door never cuts its
// cells: blocks first grow until the fewest bytes a block takes fit, and a
// page drawn past the ceiling (its marks' names and cards as written) is
// drawn again in blocks grown by what its blocks took, until it fits. What
// a draw past the ceiling said goes with its page. `room`: what the caller
// adds to the page afterwards.
// What a draw in blocks said of them (say_cell_blocks), written on its page
// as the page's note by the shared writer (write_page_note).
class BlocksNote {
 public:
  BlocksNote() noexcept;
  ~BlocksNote();
  BlocksNote(const BlocksNote&) = delete;
  BlocksNote& operator=(const BlocksNote&) = delete;
  void clear() noexcept { note_.clear(); }
  void write(std::string& page) const;

 private:
  friend void say_cell_blocks(std::string_view, std::size_t, std::size_t, std::size_t, std::size_t,
                              std::string_view, std::string_view);
  std::string note_;
  BlocksNote* saved_;
};
// (a note's strip takes a few hundred bytes of the page)
inline constexpr std::size_t kBlocksNoteRoom = 1024;

template <class Draw>
void draw_blocks_within_budget(std::string& out, std::size_t R, std::size_t C, std::size_t& kx, std::size_t& ky,
                               Draw&& draw, std::size_t room = 0) {
  grow_blocks_to_budget(R, C, kLeastBlockBytes, kx, ky, room, 20);
  diag::Hold lines;
  BlocksNote noted;
  draw();
  for (int turn = 0; turn < 8 && sat_add(out.size(), sat_add(room, kBlocksNoteRoom)) > kPageCeiling; ++turn) {
    const std::size_t was_x = kx, was_y = ky;
    grow_blocks_to_budget(R, C, out.size() / sat_mul((R + ky - 1) / ky, (C + kx - 1) / kx) + 1, kx, ky,
                          sat_add(room, kBlocksNoteRoom));
    if (kx == was_x && ky == was_y) break;  // its own parts pass the budget: no blocks help
    lines.drop();
    noted.clear();
    std::string().swap(out);
    draw();
  }
  noted.write(out);
}

// One line on stderr: "<chart>: C columns and R rows are drawn in blocks of
// kx x ky cells, <each> (more cells than <than>)"; within
// draw_blocks_within_budget, its page's note too.
void say_cell_blocks(std::string_view chart, std::size_t R, std::size_t C, std::size_t kx, std::size_t ky,
                     std::string_view each, std::string_view than);
inline constexpr std::string_view kBudgetHolds = "a page holds within its size budget";

// One line on stderr counting the row and column names blocks of kx x ky
// hold between their ends (on no card: a block's card names its ends).
void say_block_names(std::string_view chart, std::span<const std::string> rows, std::span<const std::string> cols,
                     std::size_t kx, std::size_t ky);

}  // namespace korv::plot
