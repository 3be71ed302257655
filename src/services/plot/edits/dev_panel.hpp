#pragma once
// The in-browser developer panel: moves, turns, stretches and recolours
// marks live and writes the chain of Chart method calls that repeats it.
#include <string>

namespace korv::methods {

std::string inject_dev_panel(std::string page);

}  // namespace korv::methods
