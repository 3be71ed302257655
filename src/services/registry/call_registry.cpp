#include "services/registry/call_registry.hpp"

#include <algorithm>
#include <vector>

#include "services/registry/alias_registry.hpp"
#include "services/registry/build_facts.hpp"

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

std::span<const CallAlias> current_static_aliases() { return kAliases; }
std::span<const CallAlias> static_aliases() {
  static const std::span<const CallAlias> rows = build::static_aliases(build::this_build());
  return rows;
}
std::span<const std::string_view> call_order() { return kOrder; }

std::string resolve_call_name(std::string_view name) {
  // The table is sorted in byte order, so the lower bound is the first row of
  // an alias given twice: the same answer as a scan from the top.
  const std::span<const CallAlias> rows = static_aliases();
  auto it = std::lower_bound(rows.begin(), rows.end(), name,
                             [](const CallAlias& a, std::string_view n) { return a.alias < n; });
  if (it != rows.end() && it->alias == name) return std::string(it->target);
  if (auto m = resolve_user_alias(name)) return std::move(*m);
  return std::string(name);
}

namespace {
const CallEntry* any_row(std::string_view name) {
  for (const reg::Node<CallEntry>* n = call_registry.head(); n; n = n->next)
    if (n->value->name.size() == name.size() && n->value->name == name) return n->value;
  return nullptr;
}
}  // namespace

const CallEntry* find_call(std::string_view resolved) {
  static const build::Build b = build::this_build();
  return build::has_call(b, resolved) ? any_row(resolved) : nullptr;
}

bool registered_call(std::string_view name) { return any_row(name) != nullptr; }

std::vector<std::string_view> list_calls() {
  std::vector<std::string_view> out;
  for (std::string_view n : kOrder)
    if (find_call(n)) out.push_back(n);
  return out;
}

}  // namespace korv
