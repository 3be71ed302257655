#pragma once
// 3D chart types for the native viewer, registered at load so that the
// viewer's group loaders find them. A type names the "default" group type
// whose native drawing and point functions it uses.
#include <cstdint>
#include <string_view>

#include "platform/registry/registry.hpp"

namespace korv::plot {

struct Plot3DTypeRecord {
  std::string_view group;
  std::string_view type_name;
  std::uint8_t draws_as;  // id of the "default" type drawn the same way: line_3d 3, scatter_3d 4, bar_3d 5
  std::uint8_t id;
};

inline constinit reg::List<Plot3DTypeRecord> plot3d_type_records{};

}  // namespace korv::plot
