#pragma once
// Texts set freely on a page (names by points, values on marks, names on
// tiles) keep clear of one another: a text is written only where its box
// crosses no box written before it, so that a crowd is thinned, never
// smeared. The mark keeps its card, which still names what was left
// unwritten. Callers offer their texts in the order they should win (the
// largest mark, the highest value) and count what was left out.
//
// A text beside a dense crowd of held marks (10^5 points along a few lines)
// would be compared with every mark near it: past a budget of boxes for one
// question, it is answered from a raster of every pixel a box reaches, so
// that each costs a few steps. That answer never lets a text cross a box,
// and leaves out at most a text that would come within a pixel of one;
// crowds of a page's size keep the exact answer.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace korv::plot {

class LabelRoom {
 public:
  // `cell` is the grid's cell in px: about the size of a typical text box.
  explicit LabelRoom(double cell = 32.0);

  // Whether the box x0..x1, y0..y1 (any order), grown by `pad` each side,
  // crosses no box taken so far.
  bool free(double x0, double y0, double x1, double y1, double pad = 1.0) const noexcept;
  // The largest part of the smaller of two boxes that the box x0..x1,
  // y0..y1 (any order) shares with a box taken so far: 0 where it crosses
  // none, 1 for a box of no finite extent. Past the budget of boxes for one
  // question, 1 where it reaches a pixel the raster holds, else 0.
  double most_shared(double x0, double y0, double x1, double y1) const noexcept;
  // Takes the box where it is free and answers whether it did; a box of no
  // finite extent is never taken.
  bool take(double x0, double y0, double x1, double y1, double pad = 1.0);
  // Takes the box whether or not it is free (a text that must show, such
  // as a title, that later texts keep clear of).
  void hold(double x0, double y0, double x1, double y1);

  // Boxes offered to take() and refused.
  std::size_t left_out() const noexcept { return refused_; }
  std::size_t kept() const noexcept { return boxes_.size(); }

 private:
  struct Box {
    double x0, y0, x1, y1;
  };
  struct Link {
    std::uint32_t box;
    std::int32_t next;
  };
  // Cells by their (x, y), open addressing: a value per cell.
  class CellTable {
   public:
    const std::int32_t* find(std::int64_t cx, std::int64_t cy) const noexcept;
    // The cell's value, made `fresh` if the cell is new (`added` says so).
    std::int32_t& at(std::int64_t cx, std::int64_t cy, std::int32_t fresh, bool& added);

   private:
    std::vector<std::int64_t> keys_;
    std::vector<std::int32_t> values_;
    std::size_t used_ = 0;
  };
  std::int64_t cell_of(double v) const noexcept;
  void file(std::uint32_t box);
  // The raster: tiles of 32 x 32 px, a bit a pixel.
  using Tile = std::array<std::uint32_t, 32>;
  void paint(double x0, double y0, double x1, double y1);
  bool painted(double x0, double y0, double x1, double y1) const noexcept;
  // Visits the boxes that may meet the box (the wide ones, then those filed
  // on its cells, or every box where it spans too many cells) until `visit`
  // says stop; false where the lookup budget ran out first.
  template <class Visit>
  bool scan(double x0, double y0, double x1, double y1, Visit&& visit) const noexcept;

  double cell_;
  std::vector<Box> boxes_;
  std::vector<Link> links_;
  // boxes over too many cells to file, compared with every query
  std::vector<std::uint32_t> wide_;
  CellTable heads_;  // a cell's list of links, by its head
  std::size_t refused_ = 0;
  CellTable tile_at_;  // a tile's place in tiles_
  std::vector<Tile> tiles_;
};

}  // namespace korv::plot
