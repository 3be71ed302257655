// The 3D page engine: one fixed script, written after the page's data. The
// earlier build's engine is the same text without the mesh mode and its
// colour map, and with lighter tick labels on light pages.
#include "services/plot/html/js_3d/page_3d.hpp"
#include "services/registry/build_facts.hpp"

namespace korv::plot::html {
namespace {

// The marks a frame draws whole (page_3d.hpp), as the engine's text writes it.
#define KORV_3D_THIN "20000"
constexpr std::size_t parsed(const char* t) {
  std::size_t n = 0;
  for (; *t; ++t) n = n * 10 + static_cast<std::size_t>(*t - '0');
  return n;
}
static_assert(parsed(KORV_3D_THIN) == kSceneMarksDrawnWhole);

#define KORV_3D_MODES "MODES=[rSgl,rB,rL,rRdr,rLol,rKde,rRdg,rPie,rVio,rHm,rCd,rDu,rFn,rSb,rStk,rGlb,rBb"

// Adjacent raw literals join into one array at compile time.
#define KORV_3D_TICK_INK "'#6b7280'"
constexpr char kEngine[] =
#include "services/plot/html/js_3d/engine_core.inc"
#include "services/plot/html/js_3d/engine_bars.inc"
#include "services/plot/html/js_3d/engine_modes_a.inc"
#include "services/plot/html/js_3d/engine_modes_b.inc"
#include "services/plot/html/js_3d/engine_mesh.inc"
    KORV_3D_MODES ",rMesh];\n"
#include "services/plot/html/js_3d/engine_input.inc"
    ;
#undef KORV_3D_TICK_INK

#define KORV_3D_TICK_INK "'#9ca3af'"
constexpr char kEarlierEngine[] =
#include "services/plot/html/js_3d/engine_core.inc"
#include "services/plot/html/js_3d/engine_bars.inc"
#include "services/plot/html/js_3d/engine_modes_a.inc"
#include "services/plot/html/js_3d/engine_modes_b.inc"
    KORV_3D_MODES "];\n"
#include "services/plot/html/js_3d/engine_input.inc"
    ;
#undef KORV_3D_TICK_INK
#undef KORV_3D_MODES
#undef KORV_3D_THIN

}  // namespace

std::string_view page3d_engine() noexcept {
  if (!build::page3d_forms(build::this_build()).mesh_mode) return {kEarlierEngine, sizeof(kEarlierEngine) - 1};
  return {kEngine, sizeof(kEngine) - 1};
}

}  // namespace korv::plot::html
