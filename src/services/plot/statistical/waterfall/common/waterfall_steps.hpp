#pragma once
// The step model every waterfall variant draws from: display order, total
// rows, bar spans, value bounds and the vertical plot geometry.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/plot/statistical/common/label_room.hpp"
#include "services/plot/statistical/common/real_slots.hpp"
#include "services/plot/statistical/waterfall/waterfall_record.hpp"

namespace korv::plot {

struct WaterfallSteps {
  // Display step -> input row; marks carry the input row as data-idx, so a
  // sorted step keeps its own tooltip.
  std::vector<std::size_t> order;
  std::vector<std::string> labels;
  std::vector<double> values;
  std::vector<double> starts;
  std::vector<double> ends;
  std::vector<bool> is_total;
  std::vector<bool> missing;  // an ordinary row without a value: no mark, the label stays
  std::size_t count = 0;
  double lo = 0.0;
  double hi = 1.0;
  double span = 1.0;
  std::int32_t left = 60;
  std::int32_t top = 46;
  std::int32_t bottom = 52;
  std::int32_t plot_w = 0;
  std::int32_t plot_h = 0;
  // One slot a step across the plot, and the bar in it: whole pixels where
  // a slot holds one, else the slot's own width.
  RealSlots slots;
  double bar_w = 4.0;
  std::int32_t zero_y = 46;
  // starts, ends, lo, hi and span are in units of 2^unit: 0 but where the
  // running total passes the largest double (values is the data's own).
  int unit = 0;
  // Names under the plot closer than they read: every name_every-th is
  // written (the others stay in their bars' cards).
  std::size_t name_every = 1;
  // The value texts written so far: the steps are read while they are
  // written, and a value text goes only where it crosses none before it.
  mutable LabelRoom value_room;
  // Past the page's budget, fewer steps than the whole's: consecutive ones
  // merged (from the running total before the first to the one after the
  // last, their values' sum), ending where each pixel column's running
  // total is first, last, least and greatest, every total row a step of
  // its own; the value axis stays the whole's. A step's mark is then its
  // place, its tooltip its row's or, merged, one of its own.
  bool thinned = false;
  std::vector<HoverSlot> hover;

  // A value in units as the data's number, saturated at the largest double.
  double real(double u) const noexcept;
  // Where v lies on the value axis: 0 at lo, 1 at hi; through halves where
  // the axis passes the largest double.
  double part(double v) const noexcept;
  // The value at part f of the axis, likewise.
  double at(double f) const noexcept;
};

// Rows named "total", "net" or "final" anywhere, in any case.
bool is_total_label(std::string_view label) noexcept;

// Nothing when the shorter of labels and values is empty.
std::optional<WaterfallSteps> waterfall_steps(const WaterfallSpec& spec);
// The page's tooltips: the steps' own where they were thinned.
std::string steps_hover_json(const WaterfallSteps& s, const WaterfallSpec& spec);

// Pixel coordinates are 32-bit and wrap rather than overflow.
constexpr std::int32_t wrap32(std::int64_t v) noexcept {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
}

// Pixel row of a value: lo on the plot's bottom edge, lo + span on its top.
std::int32_t plot_y(const WaterfallSteps& s, double v) noexcept;

}  // namespace korv::plot
