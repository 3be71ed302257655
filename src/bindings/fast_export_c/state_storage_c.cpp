// In-memory chart state stores of the C interface: states kept by key and
// summarised on request.
#include <string>
#include <unordered_map>

#include "bindings/utils/c_frame.hpp"
#include "bindings/utils/chart_state.hpp"

namespace {

using Store = std::unordered_map<std::string, korv::capi::ChartState>;

}  // namespace

KORV_EXPORT void* korv_state_storage_create(void) {
  return korv::capi::guarded(
      [] { return static_cast<void*>(korv::capi::made_handle(new Store(), korv::capi::HandleKind::state_storage)); });
}

KORV_EXPORT void korv_state_storage_free(void* store) {
  // handle_freed has to answer before the delete: when it refuses the handle, the store is not
  // touched.
  if (!store ||
      !korv::capi::handle_freed(store, korv::capi::HandleKind::state_storage, "korv_state_storage_free"))
    return;
  korv::capi::guarded([&] { delete static_cast<Store*>(store); });
}

KORV_EXPORT bool korv_state_storage_save(void* store, const char* key, const char* json) {
  if (!store || !key || !json) return false;
  if (!korv::capi::handle_live(store, korv::capi::HandleKind::state_storage, "korv_state_storage_save")) return false;
  return korv::capi::guarded([&] {
    auto state = korv::capi::parse_chart_state(korv::capi::c_text(json));
    // Parsing comes before the map is touched, so a refused document leaves the state already kept
    // under the key, and adds no entry for a new key. A parsed one replaces the earlier state.
    if (!state) return false;
    (*static_cast<Store*>(store))[korv::capi::c_text(key)] = std::move(*state);
    return true;
  });
}

KORV_EXPORT char* korv_state_storage_load(void* store, const char* key) {
  if (!store || !key) return nullptr;
  if (!korv::capi::handle_live(store, korv::capi::HandleKind::state_storage, "korv_state_storage_load")) return nullptr;
  return korv::capi::guarded([&]() -> char* {
    const Store& s = *static_cast<Store*>(store);
    // find is used rather than operator[], so asking for an unknown key adds no empty state to the
    // store.
    const auto it = s.find(korv::capi::c_text(key));
    if (it == s.end()) return nullptr;
    // The caller gets a summary written from the parsed state, not the JSON text given to save. It
    // is a new string, independent of later saves.
    return korv::capi::new_c_string(korv::capi::write_chart_state_summary(it->second));
  });
}
