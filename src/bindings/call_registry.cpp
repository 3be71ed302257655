/*
 * Turns a caller's name into a registered call: resolve_call_name swaps an alias for its target,
 * find_call looks the result up in the linked registry, and list_calls reports the names that are
 * present.
 */
#include "bindings/call_registry.hpp"

#include <vector>

#include "bindings/alias_registry.hpp"

namespace korv {

namespace {
constexpr CallAlias kAliases[] = {
#include "bindings/call_aliases.inc"
};
constexpr std::string_view kOrder[] = {
#include "bindings/call_order.inc"
};
}  // namespace

std::span<const CallAlias> static_aliases() { return kAliases; }
std::span<const std::string_view> call_order() { return kOrder; }

std::string resolve_call_name(std::string_view name) {
  // Built-in aliases come first, so a user alias with the same spelling has no effect.
  for (const CallAlias& a : kAliases)
    if (a.alias.size() == name.size() && a.alias == name) return std::string(a.target);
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
  // Walking kOrder fixes the listing's order; a registered call that is missing from kOrder is not
  // listed.
  for (std::string_view n : kOrder)
    if (find_call(n)) out.push_back(n);
  return out;
}

}  // namespace korv
