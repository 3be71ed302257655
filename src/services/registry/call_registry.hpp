#pragma once
// The named calls of `_korv_call`: the static alias table and the load-time
// call registry. Python-free so that every handler can register itself.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/registry.hpp"

namespace korv {

// Handlers never fail: they append their page or JSON answer to `out`.
using CallHandler = void (*)(std::string_view json, std::string& out);

struct CallEntry {
  std::string_view name;
  CallHandler handler;
};

struct CallAlias {
  std::string_view alias;
  std::string_view target;
};

inline constinit reg::List<CallEntry> call_registry{};

// The static alias table of this build, and the current build's whole table.
std::span<const CallAlias> static_aliases();
std::span<const CallAlias> current_static_aliases();
// Registry names in listing order, whether built or not.
std::span<const std::string_view> call_order();

// Static alias table first, then the user aliases, else the name itself.
std::string resolve_call_name(std::string_view name);
// The row of a registered name that this build has.
const CallEntry* find_call(std::string_view resolved);
// Whether any row carries the name, in whichever build.
bool registered_call(std::string_view name);
// Names of the rows that exist, in listing order.
std::vector<std::string_view> list_calls();

}  // namespace korv

#define KORV_REGISTER_CALL_(id, NAME, HANDLER)                                   \
  namespace {                                                                    \
  const ::korv::CallEntry korv_call_##id{NAME, HANDLER};                         \
  ::korv::reg::Registrar<::korv::CallEntry> korv_call_reg_##id(::korv::call_registry, korv_call_##id); \
  }
// Registers a handler under its registry name at load.
#define KORV_REGISTER_CALL(ID, HANDLER) KORV_REGISTER_CALL_(ID, #ID, HANDLER)
