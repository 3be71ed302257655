#include "services/plot/statistical/common/variant_match.hpp"

namespace korv::plot {

std::string_view strip_language_prefix(std::string_view word) noexcept {
  if (word.size() >= 3) {
    const std::string_view head = word.substr(0, 3);
    if (head == "fr_" || head == "en_" || head == "fr-" || head == "en-") word.remove_prefix(3);
  }
  return word;
}

std::optional<std::size_t> match_variant(std::string_view word, std::span<const ChartVariant> variants) noexcept {
  word = strip_language_prefix(word);
  for (std::size_t i = 0; i < variants.size(); ++i) {
    if (variants[i].name == word) return i;
    for (std::string_view a : variants[i].aliases)
      if (a == word) return i;
  }
  return std::nullopt;
}

}  // namespace korv::plot
