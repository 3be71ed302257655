/*
 * Walks the registered rows from the list head and returns the first name match.
 */
#include "services/registry/page_thinning.hpp"

namespace korv {

const ThinningRow* find_thinning(std::string_view call) noexcept {
  for (const reg::Node<ThinningRow>* n = thinning_registry.head(); n; n = n->next)
    if (n->value->call == call) return n->value;
  return nullptr;
}

}  // namespace korv
