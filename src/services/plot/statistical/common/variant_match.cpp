#include "services/plot/statistical/common/variant_match.hpp"

#include "services/registry/call_audit.hpp"

namespace korv::plot {
namespace {

std::optional<std::size_t> find_row(std::string_view word, std::span<const ChartVariant> variants) noexcept {
  for (std::size_t i = 0; i < variants.size(); ++i) {
    if (variants[i].name == word) return i;
    for (std::string_view a : variants[i].aliases)
      if (a == word) return i;
  }
  return std::nullopt;
}

}  // namespace

std::string_view strip_language_prefix(std::string_view word) noexcept {
  if (word.size() >= 3) {
    const std::string_view head = word.substr(0, 3);
    if (head == "fr_" || head == "en_" || head == "fr-" || head == "en-") word.remove_prefix(3);
  }
  return word;
}

std::optional<std::size_t> match_variant(std::string_view word, std::span<const ChartVariant> variants) noexcept {
  const std::optional<std::size_t> row = find_row(strip_language_prefix(word), variants);
  // The first resolution after the payload was read is the chart's own; the
  // door names the variant drawn when the payload's word matched nothing.
  if (audit::CallAudit* a = audit::chart_audit(); a && !a->variant_noted) {
    a->variant_noted = true;
    a->variants = variants;
    a->variant_row = row ? static_cast<int>(*row) : -1;
    a->variant_word_resolved = a->variant_word.size() == 1 && a->variant_word.contains(word);
  }
  return row;
}

void note_variant_drawn(std::span<const ChartVariant> variants, std::size_t row) noexcept {
  // A word that matched nothing keeps its own note.
  audit::CallAudit* a = audit::chart_audit();
  if (!a || !a->variant_noted || a->variant_row < 0 || a->variants.data() != variants.data() || row >= variants.size())
    return;
  a->variant_row = static_cast<int>(row);
}

}  // namespace korv::plot
