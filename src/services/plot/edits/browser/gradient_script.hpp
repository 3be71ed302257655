#pragma once
// The value recolouring script: every mark filled by its value on the scale
// named by window.__zk_gradient__.scale (density when it names none).
#include <string_view>

namespace korv::methods::browser {

std::string_view gradient_recolour_script();

}  // namespace korv::methods::browser
