// Series recolouring methods of Chart.
#include "services/plot/edits/recolor.hpp"
#include "bindings/chart_methods/framework/method_table.hpp"
#include "lib/classes.hpp"

namespace korv::methods {
namespace {

using K = Kind;

// Reads a[0].counts with no presence test: colors has no default, so a call without it is refused
// before this runs. SmallCountList has already limited each value to 0..4294967295.
std::string edit_palette(std::string page, const Arg* a) { return recolor_palette(std::move(page), a[0].counts); }
std::string edit_color_hex(std::string page, const Arg* a) { return recolor_single(std::move(page), a[0].text); }

constexpr Param pColors[] = {{"colors", K::SmallCountList, nullptr}};
constexpr Param pColor[] = {{"color", K::Text, nullptr}};

constexpr MethodRow kColour[] = {
    row("palette", pColors, edit_palette),
    row("color_hex", pColor, edit_color_hex),
};

// Must stay above kBlock, which takes the table's item pointer during construction; variables of
// one file initialise in order of definition.
const MethodTable<kColour, std::size(kColour)> kTable;
const py::ClassMethodBlock kBlock{kTable.items(), kTable.size(), nullptr, 0};
py::BlockRegistrar<ChartRecord> reg(kBlock);

}  // namespace
}  // namespace korv::methods
