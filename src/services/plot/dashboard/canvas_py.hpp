#pragma once
// The current build's Canvas methods, which the earlier build's tables reuse.
#include <span>

#include "platform/python/classes.hpp"

namespace korv::canvas {

std::span<const py::Item> current_canvas_items() noexcept;

}  // namespace korv::canvas
