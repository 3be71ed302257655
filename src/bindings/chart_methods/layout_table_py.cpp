// The layout nudge block of Chart: title and legend shifts and tick label
// turns.
#include "services/plot/edits/layout_nudge.hpp"
#include "bindings/chart_methods/framework/method_table.hpp"
#include "lib/classes.hpp"

namespace korv::methods {
namespace {

using K = Kind;

// The indexes follow pOffset: a[0] is dx and a[1] is dy. Both are integers, so swapping the
// entries there would still compile and would swap the axes. The page comes in by value and is
// moved on, which spares a copy of the text.
std::string edit_legend_offset(std::string page, const Arg* a) {
  return inject_legend_offset(std::move(page), a[0].integer, a[1].integer);
}
std::string edit_title_offset(std::string page, const Arg* a) {
  return inject_title_offset(std::move(page), a[0].integer, a[1].integer);
}
// The angle arrives in the same integer field as the offsets, but the rotation call gets a 32-bit
// value, hence the explicit narrowing.
std::string edit_x_rotation(std::string page, const Arg* a) {
  return inject_x_labels_rotation(std::move(page), std::int32_t(a[0].integer));
}
std::string edit_y_rotation(std::string page, const Arg* a) {
  return inject_y_labels_rotation(std::move(page), std::int32_t(a[0].integer));
}

// Long rather than Integer, since the offset edits pass the field on without narrowing it.
constexpr Param pOffset[] = {{"dx", K::Long, "0"}, {"dy", K::Long, "0"}};
constexpr Param pDegrees[] = {{"degrees", K::Integer, "0"}};

// An alias is a full row that repeats the parameters and the edit of its main name. Change all
// rows of a group together, or the aliases start to behave differently.
constexpr MethodRow kNudge[] = {
    row("legend_offset", pOffset, edit_legend_offset),
    row("shift_legend", pOffset, edit_legend_offset),
    row("move_legend", pOffset, edit_legend_offset),
    row("title_offset", pOffset, edit_title_offset),
    row("shift_title", pOffset, edit_title_offset),
    row("move_title", pOffset, edit_title_offset),
    row("x_labels_rotation", pDegrees, edit_x_rotation),
    row("rotate_x_labels", pDegrees, edit_x_rotation),
    row("x_label_angle", pDegrees, edit_x_rotation),
    row("tilt_x", pDegrees, edit_x_rotation),
    row("y_labels_rotation", pDegrees, edit_y_rotation),
    row("rotate_y_labels", pDegrees, edit_y_rotation),
    row("y_label_angle", pDegrees, edit_y_rotation),
    row("tilt_y", pDegrees, edit_y_rotation),
};

// Must stand before kBlock, which reads items() and size() from it; objects in one source file are
// initialized in the order they are written.
const MethodTable<kNudge, std::size(kNudge)> kTable;
const py::ClassMethodBlock kBlock{kTable.items(), kTable.size(), nullptr, 0};
py::BlockRegistrar<ChartRecord> reg(kBlock);

}  // namespace
}  // namespace korv::methods
