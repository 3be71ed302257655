// The 3D page engine: one fixed script, written after the page's data.
#include "services/plot/html/js_3d/page_3d.hpp"

namespace korv::plot::html {
namespace {

// Adjacent raw literals join into one array at compile time.
constexpr char kEngine[] =
#include "services/plot/html/js_3d/engine_core.inc"
#include "services/plot/html/js_3d/engine_bars.inc"
#include "services/plot/html/js_3d/engine_modes_a.inc"
#include "services/plot/html/js_3d/engine_modes_b.inc"
#include "services/plot/html/js_3d/engine_input.inc"
    ;

}  // namespace

std::string_view page3d_engine() noexcept { return {kEngine, sizeof(kEngine) - 1}; }

}  // namespace korv::plot::html
