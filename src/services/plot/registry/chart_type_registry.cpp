/*
 * Fills the chart type registries and answers lookups in them. init_group_loaders stores four
 * loaders, load_group runs one by name, and a loader stores its types under one-byte keys before
 * it publishes the key list as a named group. Lookups go the other way, from the current group's
 * keys to the type entries. Registration takes a lock even when poisoned and tests the flag under
 * it, so that it can warn and leave the data alone; the group lookups simply give nothing when the
 * lock is refused.
 */
#include "services/plot/registry/chart_type_registry.hpp"

#include <algorithm>
#include <cstdio>

#include "services/registry/build_facts.hpp"

namespace korv::plot {
namespace {

// constinit makes the list ready before any dynamic initialiser runs, so a record added from one
// does not depend on the order in which source files are initialised.
constinit reg::List<Plot3DTypeRecord> g_records;

// exchange hands back the old value, so of several threads arriving together just one sees false
// and prints.
void warn_once(std::atomic<bool>& flag, const char* family, const char* op, const char* what) {
  if (flag.exchange(true)) return;
  std::fprintf(stderr,
               "korvanth: %s poisoned in %s -- %s will silently fail from here on; this warning prints once\n",
               family, op, what);
}

void warn_loaders(ChartRegistries& r, const char* op) {
  if (r.warned_loaders.exchange(true)) return;
  std::fprintf(stderr,
               "korvanth: chart-type group loader registry mutex poisoned in %s -- chart type groups will silently "
               "fail to register/load from here on; this warning prints once\n",
               op);
}
void warn_types(ChartRegistries& r, const char* op) {
  // The earlier build fails the same ways without a word.
  if (!build::prints_lock_warnings()) return;
  warn_once(r.warned_types, "chart registry lock", op, "chart type lookups/registration");
}
// 3D types, positioners and groups share this flag: the first operation to fail is the one named,
// and later ones stay silent.
void warn_3d(ChartRegistries& r, const char* op) {
  warn_once(r.warned_3d, "3D chart registry lock", op, "3D chart type lookups/registration");
}

}  // namespace

reg::List<Plot3DTypeRecord>& plot3d_type_records() { return g_records; }

ChartRegistries& chart_registries() {
  // The registries and the filling step below are separate statics: if the filling throws, r stays
  // as made and only the filling is run again.
  static ChartRegistries r;
  // The mark writers of the built-in types are data, not a window: they are
  // there from load, so a C caller that never shows a chart gets its marks.
  // The types and groups still arrive with their group's loader.
  static const bool svg = [] {
    // A shortage here is tried again by the next caller: the map holds
    // whole entries only, so the lock stays good.
    r.chart_types.apply([](ChartTypeMaps& maps) { register_builtin_svg_renderers(maps); });
    return true;
  }();
  (void)svg;
  return r;
}

// Poisoned locks are taken as well, so an earlier fault does not keep a caller from holding the
// whole set.
HeldRegistries hold_all(ChartRegistries& r) {
  // A braced list is evaluated in order: loaders, then each family's groups
  // before its types.
  return HeldRegistries{r.loaders.lock_ignoring_poison(), r.chart_groups.lock_ignoring_poison(),
                        r.chart_types.lock_ignoring_poison(), r.plot3d_groups.lock_ignoring_poison(),
                        r.plot3d_types.lock_ignoring_poison()};
}

// Name and renderer are tested before the lock is taken, so a bad builder changes no registry.
std::optional<std::string> ChartTypeBuilder::build(ChartRegistries& r) const {
  if (name.empty()) return std::string("Name required");
  if (!renderer) return std::string("Renderer required");
  // Each insert is whole or not made: a shortage leaves the lock good.
  const bool done = r.chart_types
                        .apply([&](ChartTypeMaps& maps) {
                          // A key registered again takes the new name and renderer. The SVG
                          // renderer is written only when one is given, so an earlier one for the
                          // key, such as a built-in mark writer, survives a build without it.
                          maps.types[type_key] = ChartTypeEntry{name, renderer};
                          if (svg_renderer) register_type_renderer(maps, type_key, svg_renderer);
                        })
                        .has_value();
  if (!done) {
    warn_types(r, "ChartTypeBuilder::build");
    return std::string("chart registry lock poisoned");
  }
  return std::nullopt;
}

void register_type_renderer(ChartTypeMaps& maps, std::uint8_t key, SvgRenderer svg) { maps.svg_renderers[key] = svg; }

// nullptr stands both for a key without an SVG renderer and for a poisoned registry. The flag is
// read with the guard held, so no fault in another thread can come between the test and the
// lookup.
SvgRenderer get_svg_renderer(ChartRegistries& r, std::uint8_t key) {
  auto g = r.chart_types.lock_ignoring_poison();
  if (r.chart_types.is_poisoned()) {
    warn_types(r, "get_svg_renderer");
    return nullptr;
  }
  auto it = g->svg_renderers.find(key);
  return it == g->svg_renderers.end() ? nullptr : it->second;
}

// An unknown name leaves the current group as it was. The 3D registry uses this function too,
// through set_current_plot_3d_group.
bool set_current_chart_group(GroupRegistry& g, const std::string& name) {
  if (!g.groups.contains(name)) return false;
  g.current = name;
  return true;
}

// Gives a copy, which stays good after the caller drops the lock. An unknown group is nullopt,
// while a group registered without types is an empty list.
std::optional<std::vector<std::uint8_t>> chart_group_types(const GroupRegistry& g, const std::string& name) {
  auto it = g.groups.find(name);
  if (it == g.groups.end()) return std::nullopt;
  return it->second;
}

// The result is dropped: with an unknown name or a refused lock the current group simply stays.
void select_chart_group(ChartRegistries& r, const std::string& name) {
  if (auto g = r.chart_groups.lock()) set_current_chart_group(**g, name);
}

void select_plot_3d_group(ChartRegistries& r, const std::string& name) {
  if (auto g = r.plot3d_groups.lock()) set_current_plot_3d_group(**g, name);
}

std::vector<std::pair<std::uint8_t, std::string>> current_chart_group_types(ChartRegistries& r) {
  std::vector<std::pair<std::uint8_t, std::string>> out;
  auto groups = r.chart_groups.lock();
  if (!groups) return out;
  const auto keys = chart_group_types(**groups, (*groups)->current);
  if (!keys) return out;
  // Taken while the group lock is still held, in the order hold_all uses; the reverse order could
  // deadlock against it.
  auto types = r.chart_types.lock();
  if (!types) return out;
  out.reserve(keys->size());
  for (std::uint8_t k : *keys) {
    auto it = (*types)->types.find(k);
    // Keys without a type entry are skipped. If a group lists 60 and 61 but only 60 is stored, the
    // result is the one pair (60, "pie"), and the rest keeps the group's order.
    if (it != (*types)->types.end()) out.emplace_back(k, it->second.name);
  }
  return out;
}

void register_group_from_inventory(ChartRegistries& r, const std::string& group,
                                   const reg::List<Plot3DTypeRecord>& records) {
  std::vector<std::uint8_t> ids;
  records.for_each([&](const Plot3DTypeRecord& rec) {
    if (rec.group != group) return;
    if (rec.name.empty()) {
      std::fprintf(stderr, "korvanth: failed to register 3D chart type '' (id %u) in group '%s': Name required\n",
                   static_cast<unsigned>(rec.id), group.c_str());
    } else {
      auto g = r.plot3d_types.lock_ignoring_poison();
      if (r.plot3d_types.is_poisoned()) warn_3d(r, "Plot3DTypeBuilder::build");
      else g->types[rec.id] = Plot3DTypeEntry{std::string(rec.name), rec.draw};
    }
    {
      auto g = r.plot3d_types.lock_ignoring_poison();
      if (r.plot3d_types.is_poisoned()) warn_3d(r, "register_positioner_for_type");
      else g->positioners[rec.id] = rec.positioner;
    }
    ids.push_back(rec.id);
  });
  // Sorting makes the group's order independent of the order in which the records were added.
  std::sort(ids.begin(), ids.end());
  // The type lock is free again by now. Asking for the group lock while holding it would turn the
  // lock order around.
  auto g = r.plot3d_groups.lock_ignoring_poison();
  if (r.plot3d_groups.is_poisoned()) {
    warn_3d(r, "register_group_from_inventory");
    return;
  }
  // Replaces any earlier list, so loading a group twice doubles nothing. A group without records
  // still gets an empty entry and can therefore be selected.
  g->groups[group] = std::move(ids);
}

// A second loader under the same name replaces the first.
void register_group_loader(ChartRegistries& r, const std::string& name, std::function<void()> loader) {
  auto g = r.loaders.lock_ignoring_poison();
  if (r.loaders.is_poisoned()) {
    warn_loaders(r, "register_group_loader");
    return;
  }
  (*g)[name] = std::move(loader);
}

void init_group_loaders(ChartRegistries& r) {
  // The loaders are only stored here, not run. They keep a reference to r, which holds them
  // itself, so r must stay at its address.
  r.loaders_once.get_or_init([&r] {
    register_group_loader(r, "default", [&r] { register_default_types(r); });
    register_group_loader(r, "map", [&r] { register_map_types(r); });
    register_group_loader(r, "seaborn", [&r] { register_seaborn_types(r); });
    register_group_loader(r, "statistical", [&r] { register_statistical_types(r); });
    return true;
  });
}

void load_group(ChartRegistries& r, const std::string& name) {
  auto g = r.loaders.lock_ignoring_poison();
  if (r.loaders.is_poisoned()) {
    warn_loaders(r, "load_group");
    return;
  }
  auto it = g->find(name);
  // The loader runs with the loaders lock held, so it must not call load_group or
  // register_group_loader on the same set. An unknown name does nothing, and a repeated load runs
  // the loader again.
  if (it != g->end()) it->second();
}

// Types come first, then SVG renderers, then the group, so a reader who finds the new group finds
// its types already stored. Each lock is released before the next is taken.
void register_2d_group(ChartRegistries& r, const char* group_word, std::span<const ChartTypeRow> rows) {
  std::vector<std::uint8_t> keys;
  keys.reserve(rows.size());
  for (const ChartTypeRow& row : rows) {
    const ChartTypeBuilder b{row.name, row.key, row.renderer, nullptr};
    if (auto err = b.build(r))
      std::fprintf(stderr, "korvanth: failed to register %s chart type '%s' (id %u): %s\n", group_word, row.name,
                   static_cast<unsigned>(row.key), err->c_str());
    // The key is listed even if its build failed; current_chart_group_types skips keys that have
    // no entry.
    keys.push_back(row.key);
  }
  // Names the step in a warning: "map" gives "register_map_types/svg".
  const std::string op = std::string("register_") + group_word + "_types/svg";
  for (const ChartTypeRow& row : rows) {
    auto g = r.chart_types.lock_ignoring_poison();
    if (r.chart_types.is_poisoned()) {
      warn_types(r, op.c_str());
      continue;
    }
    // A row without an SVG renderer leaves the one already stored for its key.
    if (row.svg) register_type_renderer(*g, row.key, row.svg);
  }
  {
    auto g = r.chart_groups.lock_ignoring_poison();
    if (r.chart_groups.is_poisoned())
      std::fprintf(stderr, "korvanth: failed to register '%s' chart group, group registry lock poisoned\n",
                   group_word);
    else
      g->groups[group_word] = std::move(keys);
  }
  register_group_from_inventory(r, group_word);
}

void draw_nothing(const ChartDrawContext&) {}
void draw_nothing_svg(std::string&, std::span<const double>, std::span<const std::string>, std::int32_t, std::int32_t,
                      std::int32_t, const SignedScale&, bool) {}
void draw_nothing_3d(const Plot3DDrawContext&) {}
std::vector<std::pair<Point2f, std::uint64_t>> no_points(std::span<const double>, double,
                                                         std::span<const std::uint64_t>, const Camera3D&,
                                                         const Rect2f&) {
  return {};
}

void register_statistical_types(ChartRegistries& r) {
  static constexpr ChartTypeRow kRows[] = {
      {"pie", 60, draw_nothing, draw_nothing_svg},
      {"heatmap", 61, draw_nothing, draw_nothing_svg},
      {"histogram", 62, draw_nothing, draw_nothing_svg},
      {"grouped_bar", 63, draw_nothing, draw_nothing_svg},
  };
  // Unlike the other loaders, each type's SVG renderer is set right after
  // its build.
  std::vector<std::uint8_t> keys;
  for (const ChartTypeRow& row : kRows) {
    const ChartTypeBuilder b{row.name, row.key, row.renderer, nullptr};
    if (auto err = b.build(r))
      std::fprintf(stderr, "korvanth: failed to register statistical chart type '%s' (id %u): %s\n", row.name,
                   static_cast<unsigned>(row.key), err->c_str());
    // build has released this lock before it returns, and g lets it go at the end of each turn,
    // which the next build needs in order to take it.
    auto g = r.chart_types.lock_ignoring_poison();
    if (r.chart_types.is_poisoned()) warn_types(r, "register_statistical_types/svg");
    else register_type_renderer(*g, row.key, row.svg);
    keys.push_back(row.key);
  }
  {
    auto g = r.chart_groups.lock_ignoring_poison();
    if (r.chart_groups.is_poisoned())
      std::fprintf(stderr, "korvanth: failed to register 'statistical' chart group, group registry lock poisoned\n");
    else
      g->groups["statistical"] = std::move(keys);
  }
  register_group_from_inventory(r, "statistical");
}

}  // namespace korv::plot
