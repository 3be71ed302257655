#pragma once
// Constant tables behind the catalog, parameter and demo queries: the 3D
// chart names, the chart theme words and the per-variant parameter tables.
#include <span>
#include <string_view>

#include "services/registry/chart_families.hpp"

namespace korv::catalog {

struct ThemeRow {
  std::string_view key;
  std::span<const std::string_view> aliases;
};

// One example call per family and variant: Python keyword arguments.
struct ParamExample {
  std::string_view family, variant, text;
};

// Parameter names of one family and variant.
struct ParamNames {
  std::string_view family, variant;
  std::span<const std::string_view> names;
};

// The option keys that only some variants of a family read (variant_reads.inc).
struct VariantsProbed {
  std::string_view family;
  std::span<const std::string_view> variants;
};
struct VariantReaders {
  std::string_view family, key;
  std::span<const std::string_view> readers;
};
// Sorted by family; the variants whose reading was measured.
std::span<const VariantsProbed> variants_probed() noexcept;
// Sorted by family, then key.
std::span<const VariantReaders> variant_readers() noexcept;

std::span<const ChartVariant> single_3d_variant() noexcept;
std::span<const std::string_view> scene_3d_charts() noexcept;
std::span<const std::string_view> plain_3d_charts() noexcept;
std::span<const ThemeRow> chart_themes() noexcept;

// Sorted by family, then variant, in byte order; no pair twice.
std::span<const ParamExample> param_examples();
std::span<const ParamNames> required_params();
std::span<const ParamNames> true_required_params();

}  // namespace korv::catalog
