// One indigo for every group and ribbon.
#include "services/plot/statistical/chord/chord_record.hpp"

namespace korv::plot {

std::vector<std::uint32_t> chord_mono_palette(std::size_t label_count) {
  return std::vector<std::uint32_t>(label_count, 0x6366f1);
}

}  // namespace korv::plot
