#pragma once
// The chart-family catalog: each family registers its variant table at load.
#include <span>
#include <string_view>

#include "platform/registry/registry.hpp"

namespace korv {

struct ChartVariant {
  std::string_view name;
  std::span<const std::string_view> aliases;
};

struct ChartFamily {
  std::string_view name;
  std::span<const ChartVariant> (*variants)();  // row position is the variant index
  std::string_view (*default_variant)();
};

inline constinit reg::List<ChartFamily> chart_families{};

inline std::string_view default_basic_variant() { return "basic"; }

inline const ChartFamily* find_chart_family(std::string_view name) {
  for (const reg::Node<ChartFamily>* n = chart_families.head(); n; n = n->next)
    if (n->value->name == name) return n->value;
  return nullptr;
}

}  // namespace korv
