// Chart-type registry and viewer-state exports of the C interface. Each
// export takes one lock for its own work only.
#include <cstring>
#include <source_location>
#include <string>
#include <vector>

#include "bindings/utils/c_frame.hpp"
#include "platform/alloc/alloc.hpp"
#include "services/plot/default/chart_types.hpp"
#include "services/plot/registry/chart_type_registry.hpp"
#include "viewer/chart/ui_state.hpp"

namespace {

using korv::capi::c_text;
using korv::capi::guarded;
using korv::plot::chart_registries;
using korv::plot::GroupRegistry;
using korv::sync::PoisonMutex;

using Where = std::source_location;
// Which group registry of the process an export works on; looked up inside
// the guard, since the first lookup builds the registries.
using Groups = PoisonMutex<GroupRegistry> korv::plot::ChartRegistries::*;

// Each helper runs under the guard of the export that calls it (where), and
// changes a registry by whole inserts or assignments only: a shortage leaves
// the registry as it was and its lock usable.
bool register_group(Groups which, const char* name, const uint8_t* types, uint32_t count,
                    const Where where = Where::current()) {
  // A count of 0 is refused along with null pointers, so this path stores no group without keys.
  if (!name || !types || count == 0) return false;
  return guarded(
      [&] {
        std::string n = c_text(name);
        // Name and keys are copied before the lock is taken, so the lock covers the insert alone.
        // Order and repeats are kept: types {4, 2, 2} with count 3 is stored as 4, 2, 2.
        std::vector<uint8_t> keys(types, types + count);
        // A name already present gets its whole key list replaced, not merged. The result of apply
        // is empty when the registry could not be entered, so true means the insert ran.
        return (chart_registries().*which)
            .apply([&](GroupRegistry& g) { g.groups.insert_or_assign(std::move(n), std::move(keys)); })
            .has_value();
      },
      where);
}

// Hands out a fresh copy of the group's keys. An unknown name answers nullptr with a count of 0.
uint8_t* group_types(Groups which, const char* name, int32_t* out_count, const Where where = Where::current()) {
  if (!name || !out_count) return nullptr;
  return guarded(
      [&]() -> uint8_t* {
        *out_count = 0;
        const std::string n = c_text(name);
        // The keys are copied while the lock is held: a concurrent registration under the same
        // name could otherwise replace the vector during the memcpy.
        const auto got = (chart_registries().*which).apply([&](GroupRegistry& g) -> std::pair<uint8_t*, int32_t> {
          const auto it = g.groups.find(n);
          if (it == g.groups.end()) return {nullptr, 0};
          auto* out = static_cast<uint8_t*>(korv::capi::new_c_array(it->second.size()));
          // data() of an empty vector may be null, which memcpy does not accept even for zero
          // bytes.
          if (!it->second.empty()) std::memcpy(out, it->second.data(), it->second.size());
          return {out, static_cast<int32_t>(it->second.size())};
        });
        // An empty result means the registry could not be entered; the count then stays at the 0
        // written above.
        if (!got) return nullptr;
        *out_count = got->second;
        return got->first;
      },
      where);
}

// The array has no terminating null entry, so the count is the caller's only bound. Each name is
// an allocation of its own, separate from the array.
char** list_groups(Groups which, int32_t* out_count, const Where where = Where::current()) {
  if (!out_count) return nullptr;
  return guarded(
      [&]() -> char** {
        *out_count = 0;
        const auto got = (chart_registries().*which).apply([&](GroupRegistry& reg) -> std::pair<char**, int32_t> {
          const auto& groups = reg.groups;
          // One pointer per group: three groups take 24 bytes where pointers are 8 bytes wide.
          auto** out = static_cast<char**>(korv::capi::new_c_array(groups.size() * sizeof(char*)));
          std::size_t i = 0;
          // The texts made before a shortage go back with the array (the
          // interface has no release for it, so it is not the caller's yet).
          try {
            // The right side of an assignment is evaluated first, so i moves on only after a text
            // was made. If the third text throws, i is still 2 and the handler releases out[1] and
            // out[0], never an unset slot.
            for (const auto& [n, keys] : groups) out[i++] = korv::capi::new_c_string(n);
          } catch (...) {
            while (i > 0) korv::alloc::release(out[--i]);
            korv::alloc::release(out);
            // Rethrown so that the guard around the helper still sees the shortage.
            throw;
          }
          return {out, static_cast<int32_t>(groups.size())};
        });
        if (!got) return nullptr;
        *out_count = got->second;
        return got->first;
      },
      where);
}

char* current_group(Groups which, const Where where = Where::current()) {
  return guarded(
      [&]() -> char* {
        // The copy is made under the lock, so a concurrent change of the current group cannot
        // alter the text while it is read.
        const auto got = (chart_registries().*which).apply(
            [](GroupRegistry& g) { return korv::capi::new_c_string(g.current); });
        return got ? *got : nullptr;
      },
      where);
}

bool set_current_group(Groups which, const char* name, const Where where = Where::current()) {
  if (!name) return false;
  return guarded(
      [&] {
        const std::string n = c_text(name);
        // False covers both a registry that could not be entered and a refusal by
        // set_current_chart_group.
        return (chart_registries().*which)
            .apply([&](GroupRegistry& g) { return korv::plot::set_current_chart_group(g, n); })
            .value_or(false);
      },
      where);
}

}  // namespace

KORV_EXPORT bool korv_register_chart_type(int32_t kind, const char* name, uint32_t renderer) {
  // The bound matches the painter table below: 0 is line, 1 scatter, 2 bar. Both must change
  // together.
  if (!name || renderer >= 3) return false;
  return guarded([&] {
    static constexpr korv::plot::ChartRenderer kPainters[] = {korv::plot::draw_line_type,
                                                              korv::plot::scatter_renderer,
                                                              korv::plot::draw_bar_type};
    korv::plot::ChartTypeBuilder b;
    b.name = c_text(name);
    // Only the low byte of kind becomes the key: 261 (0x105) registers key 5, and -1 registers key
    // 255.
    b.type_key = static_cast<uint8_t>(kind & 0xff);
    b.renderer = kPainters[renderer];
    // The builder reports a poisoned registry, so it is no success here.
    return !b.build().has_value();
  });
}

KORV_EXPORT bool korv_get_chart_type(uint8_t kind) {
  return guarded([&] {
    auto g = chart_registries().chart_types.lock();
    // The lock result is tested before use, so a registry that cannot be locked answers false, as
    // an unknown kind does.
    return g && (*g)->types.count(kind) != 0;
  });
}

KORV_EXPORT uint32_t korv_list_chart_types(void) {
  return guarded([] {
    auto g = chart_registries().chart_types.lock();
    // 0 stands for an empty registry and for one that could not be locked; callers cannot tell the
    // two apart.
    return g ? static_cast<uint32_t>((*g)->types.size()) : 0u;
  });
}

KORV_EXPORT bool korv_register_chart_group(const char* name, const uint8_t* types, uint32_t count) {
  // The helper's default where argument is evaluated at this call, so the guard is given this
  // export's location. Another function placed in between would put its own location there unless
  // it passed where on.
  return register_group(&korv::plot::ChartRegistries::chart_groups, name, types, count);
}
KORV_EXPORT uint8_t* korv_get_chart_group_types(const char* name, int32_t* out_count) {
  return group_types(&korv::plot::ChartRegistries::chart_groups, name, out_count);
}
KORV_EXPORT char** korv_list_chart_groups(int32_t* out_count) {
  return list_groups(&korv::plot::ChartRegistries::chart_groups, out_count);
}
KORV_EXPORT char* korv_get_current_chart_group(void) {
  return current_group(&korv::plot::ChartRegistries::chart_groups);
}
KORV_EXPORT bool korv_set_current_chart_group(const char* name) {
  return set_current_group(&korv::plot::ChartRegistries::chart_groups, name);
}

// 3D types enter their registry only from the load-time 3D records.
KORV_EXPORT uint32_t korv_register_plot_3d_type(void) { return 0; }

KORV_EXPORT bool korv_get_plot_3d_type(uint8_t kind) {
  return guarded([&] {
    auto g = chart_registries().plot3d_types.lock();
    // Looks in the 3D registry alone; a kind known only to chart_types answers false here.
    return g && (*g)->types.count(kind) != 0;
  });
}

KORV_EXPORT uint32_t korv_list_plot_3d_types(void) {
  return guarded([] {
    auto g = chart_registries().plot3d_types.lock();
    return g ? static_cast<uint32_t>((*g)->types.size()) : 0u;
  });
}

KORV_EXPORT bool korv_register_plot_3d_group(const char* name, const uint8_t* types, uint32_t count) {
  // The chart and 3D group registries are separate objects, so one name can stand in both with
  // different keys, and each has its own current group.
  return register_group(&korv::plot::ChartRegistries::plot3d_groups, name, types, count);
}
KORV_EXPORT uint8_t* korv_get_plot_3d_group_types(const char* name, int32_t* out_count) {
  return group_types(&korv::plot::ChartRegistries::plot3d_groups, name, out_count);
}
KORV_EXPORT char** korv_list_plot_3d_groups(int32_t* out_count) {
  return list_groups(&korv::plot::ChartRegistries::plot3d_groups, out_count);
}
KORV_EXPORT char* korv_get_current_plot_3d_group(void) {
  return current_group(&korv::plot::ChartRegistries::plot3d_groups);
}
KORV_EXPORT bool korv_set_current_plot_3d_group(const char* name) {
  return set_current_group(&korv::plot::ChartRegistries::plot3d_groups, name);
}

KORV_EXPORT uint8_t korv_get_chart_orientation(void) { return guarded(korv::viewer::get_chart_orientation); }
KORV_EXPORT void korv_set_chart_orientation(uint8_t v) {
  guarded([&] { korv::viewer::set_chart_orientation(v); });
}
KORV_EXPORT uint32_t korv_get_chart_sort(void) { return guarded(korv::viewer::get_chart_sort); }
KORV_EXPORT void korv_set_chart_sort(int32_t mode) {
  guarded([&] { korv::viewer::set_chart_sort(mode); });
}
// korv_show_with_variants sets this same switch, together with the current chart kind.
KORV_EXPORT void korv_enable_variant_selector(bool on) {
  guarded([&] { korv::viewer::enable_variant_selector(on); });
}
KORV_EXPORT bool korv_is_variant_selector_enabled(void) { return guarded(korv::viewer::is_variant_selector_enabled); }
KORV_EXPORT bool korv_add_chart_variant(uint8_t kind, const char* name) {
  if (!name) return false;
  return guarded([&] { return korv::viewer::add_chart_variant(kind, c_text(name)); });
}
