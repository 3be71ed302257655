// The developer mode block of Chart.
#include "services/plot/edits/dev_panel.hpp"
#include "bindings/chart_methods/framework/method_table.hpp"
#include "lib/classes.hpp"

namespace korv::methods {
namespace {

// The argument pointer is unnamed because it is null for rows without parameters, and must not be
// read.
std::string edit_dev(std::string page, const Arg*) { return inject_dev_panel(std::move(page)); }

// The two-argument form of row sets the parameter count to zero, which selects the no-argument
// trampoline.
constexpr MethodRow kDev[] = {
    row("dev", edit_dev),
    row("devmode", edit_dev),
    row("inspector", edit_dev),
    row("layout_inspector", edit_dev),
};

const MethodTable<kDev, std::size(kDev)> kTable;
const py::ClassMethodBlock kBlock{kTable.items(), kTable.size(), nullptr, 0};
py::BlockRegistrar<ChartRecord> reg(kBlock);

}  // namespace
}  // namespace korv::methods
