#pragma once
// The shape every documentation record of the frame methods shares: a data
// method on the frame's page, with optional aliases.
#include <span>
#include <string_view>

#include "services/registry/doc_record.hpp"

namespace korv::data::frame_docs {

using docs::DocRecord;
using sv = std::string_view;

inline constexpr sv kPage = "canvas/dframe.md";
inline constexpr sv kCat = "data_method";

constexpr DocRecord rec(sv name, sv en, sv fr, std::span<const sv> aliases = {}) {
  return {name, kCat, kPage, en, fr, {}, aliases};
}

}  // namespace korv::data::frame_docs
