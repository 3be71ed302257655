#include "services/registry/call_registry.hpp"

#include <algorithm>
#include <vector>

#include "services/registry/alias_registry.hpp"

namespace korv {

namespace {
constexpr CallAlias kAliases[] = {
#include "services/registry/call_aliases.inc"
};
constexpr std::string_view kOrder[] = {
#include "services/registry/call_order.inc"
};
}  // namespace

constexpr bool sorted_by_alias() {
  for (std::size_t i = 1; i < std::size(kAliases); ++i)
    if (kAliases[i].alias < kAliases[i - 1].alias) return false;
  return true;
}
static_assert(sorted_by_alias(), "the alias table must stay sorted in byte order");

std::span<const CallAlias> static_aliases() { return kAliases; }
std::span<const std::string_view> call_order() { return kOrder; }

std::string resolve_call_name(std::string_view name) {
  // The table is sorted in byte order, so the lower bound is the first row of
  // an alias given twice: the same answer as a scan from the top.
  auto it = std::lower_bound(std::begin(kAliases), std::end(kAliases), name,
                             [](const CallAlias& a, std::string_view n) { return a.alias < n; });
  if (it != std::end(kAliases) && it->alias == name) return std::string(it->target);
  if (auto m = resolve_user_alias(name)) return std::move(*m);
  return std::string(name);
}

const CallEntry* find_call(std::string_view resolved) {
  for (const reg::Node<CallEntry>* n = call_registry.head(); n; n = n->next)
    if (n->value->name.size() == resolved.size() && n->value->name == resolved) return n->value;
  return nullptr;
}

std::vector<std::string_view> list_calls() {
  std::vector<std::string_view> out;
  for (std::string_view n : kOrder)
    if (find_call(n)) out.push_back(n);
  return out;
}

}  // namespace korv
