#pragma once
// Answers of the catalog, parameter and demo queries. Unknown names never
// fail: they give null, {}, [] or no demo, as each function says.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bindings/catalog/catalog_tables.hpp"

namespace korv::catalog {

std::string chart_variants_json();
std::string chart_themes_json();
// Example texts: whole table, one family's variants (null when unknown) or
// one row's text (null when missing; no fallback).
std::string params_json(std::optional<std::string_view> chart, std::optional<std::string_view> variant);
// Name lists of `table`: whole table, one family ({} when unknown) or one
// row, falling back to the family's "basic" row, then to [].
std::string names_json(std::span<const ParamNames> table, std::optional<std::string_view> chart,
                       std::optional<std::string_view> variant);

// Distinct families of the example table, in byte order.
std::vector<std::string_view> demo_names();
// A small program drawing the variant ("basic" when none), or nullopt.
std::optional<std::string> demo_source(std::string_view chart, std::optional<std::string_view> variant);

}  // namespace korv::catalog
