#pragma once
// The chart-type registries of the native viewer and the C interface: 2D
// types by one-byte key (native renderer, optional SVG renderer), named groups
// of keys with a current group, the same pair for 3D types, and the group
// loaders that fill them. Each registry has its own lock; a lock poisoned by a
// fault under it makes its operations do nothing, with one warning per family.
// Lock order: loaders, then the 2D group registry, then the 2D type registry.
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/sync/sync.hpp"
#include "services/plot/registry/plot3d_record.hpp"
#include "services/plot/statistical/common/signed_scale.hpp"

namespace korv::plot {

using ChartRenderer = void (*)(const ChartDrawContext&);
// Marks of the values in the plot rectangle whose left and top edges are at
// `margin`, the values laid along `scale` (0 on one of its ticks where they
// cross it); values that are not finite get no mark.
using SvgRenderer = void (*)(std::string& out, std::span<const double> values, std::span<const std::string> colours,
                             std::int32_t margin, std::int32_t width, std::int32_t height,
                             const SignedScale& scale, bool vertical);
using GroupLoader = void (*)();

struct ChartTypeEntry {
  std::string name;
  ChartRenderer renderer = nullptr;
};

struct ChartTypeMaps {
  std::unordered_map<std::uint8_t, ChartTypeEntry> types;
  std::unordered_map<std::uint8_t, SvgRenderer> svg_renderers;
};

struct GroupRegistry {
  std::string current = "default";
  std::unordered_map<std::string, std::vector<std::uint8_t>> groups;
};

struct Plot3DTypeEntry {
  std::string name;
  Plot3DDraw draw = nullptr;
};

struct Plot3DTypeMaps {
  std::unordered_map<std::uint8_t, Plot3DTypeEntry> types;
  std::unordered_map<std::uint8_t, Plot3DPositioner> positioners;
};

// The five registries and their warn-once flags. The process uses one
// instance (chart_registries()); tests build their own.
struct ChartRegistries {
  sync::PoisonMutex<ChartTypeMaps> chart_types;
  sync::PoisonMutex<GroupRegistry> chart_groups;
  sync::PoisonMutex<Plot3DTypeMaps> plot3d_types;
  sync::PoisonMutex<GroupRegistry> plot3d_groups;
  sync::PoisonMutex<std::unordered_map<std::string, std::function<void()>>> loaders;
  std::atomic<bool> warned_loaders{false}, warned_types{false}, warned_3d{false};
  // Whether init_group_loaders registered its loaders (a OnceCell: a
  // registration short of memory throws, which a once-call could not pass).
  sync::OnceCell<bool> loaders_once;
};

ChartRegistries& chart_registries();

// Every lock of a registry set, taken in lock order and held for the life
// of the result: a process forked meanwhile finds each of them free, where
// one held by another thread at the fork would stay held in it for good.
struct HeldRegistries {
  sync::PoisonMutex<std::unordered_map<std::string, std::function<void()>>>::Guard loaders;
  sync::PoisonMutex<GroupRegistry>::Guard chart_groups;
  sync::PoisonMutex<ChartTypeMaps>::Guard chart_types;
  sync::PoisonMutex<GroupRegistry>::Guard plot3d_groups;
  sync::PoisonMutex<Plot3DTypeMaps>::Guard plot3d_types;
};
HeldRegistries hold_all(ChartRegistries& r);

struct ChartTypeBuilder {
  std::string name;
  std::uint8_t type_key = 0;
  ChartRenderer renderer = nullptr;
  SvgRenderer svg_renderer = nullptr;

  // Success, or the error text. A poisoned registry reports failure (the
  // type was not registered) after its one warning.
  std::optional<std::string> build(ChartRegistries& r) const;
  std::optional<std::string> build() const { return build(chart_registries()); }
};

// Caller holds the 2D type lock.
void register_type_renderer(ChartTypeMaps& maps, std::uint8_t key, SvgRenderer svg);
SvgRenderer get_svg_renderer(ChartRegistries& r, std::uint8_t key);
inline SvgRenderer get_svg_renderer(std::uint8_t key) { return get_svg_renderer(chart_registries(), key); }

// Caller holds the group lock.
bool set_current_chart_group(GroupRegistry& g, const std::string& name);
std::optional<std::vector<std::uint8_t>> chart_group_types(const GroupRegistry& g, const std::string& name);
void select_chart_group(ChartRegistries& r, const std::string& name);
std::vector<std::pair<std::uint8_t, std::string>> current_chart_group_types(ChartRegistries& r);
inline std::vector<std::pair<std::uint8_t, std::string>> current_chart_group_types() {
  return current_chart_group_types(chart_registries());
}

inline bool set_current_plot_3d_group(GroupRegistry& g, const std::string& name) {
  return set_current_chart_group(g, name);
}
inline std::optional<std::vector<std::uint8_t>> plot_3d_group_types(const GroupRegistry& g, const std::string& name) {
  return chart_group_types(g, name);
}
void select_plot_3d_group(ChartRegistries& r, const std::string& name);

void register_group_from_inventory(ChartRegistries& r, const std::string& group,
                                   const reg::List<Plot3DTypeRecord>& records = plot3d_type_records());
void register_group_loader(ChartRegistries& r, const std::string& name, std::function<void()> loader);
// Registers the four built-in loaders once per registry set.
void init_group_loaders(ChartRegistries& r);
void load_group(ChartRegistries& r, const std::string& name);
inline void init_group_loaders() { init_group_loaders(chart_registries()); }
inline void load_group(const std::string& name) { load_group(chart_registries(), name); }

void register_default_types(ChartRegistries& r);
// The SVG mark writers of the default and seaborn types (caller holds the
// 2D type lock).
void register_builtin_svg_renderers(ChartTypeMaps& maps);
void register_map_types(ChartRegistries& r);
void register_seaborn_types(ChartRegistries& r);
void register_statistical_types(ChartRegistries& r);

// One row of a 2D loader table.
struct ChartTypeRow {
  const char* name;
  std::uint8_t key;
  ChartRenderer renderer;
  SvgRenderer svg;
};
// The shared steps of the 2D loaders.
void register_2d_group(ChartRegistries& r, const char* group_word, std::span<const ChartTypeRow> rows);

// Renderer, SVG renderer and 3D draw function that draw nothing; the
// positioner that places nothing.
void draw_nothing(const ChartDrawContext&);
void draw_nothing_svg(std::string&, std::span<const double>, std::span<const std::string>, std::int32_t, std::int32_t,
                      std::int32_t, const SignedScale&, bool);
void draw_nothing_3d(const Plot3DDrawContext&);
std::vector<std::pair<Point2f, std::uint64_t>> no_points(std::span<const double>, double,
                                                         std::span<const std::uint64_t>, const Camera3D&,
                                                         const Rect2f&);

}  // namespace korv::plot
