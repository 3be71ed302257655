#pragma once
// The ten Python classes of the module and their declared facts. Records of
// classes whose subsystems are not built yet carry no state.
#include "bindings/chart_record.hpp"
#include "platform/python/classes.hpp"
#include "services/data/dframe/mod.hpp"
#include "services/plot/dashboard/canvas.hpp"
#include "services/data/generic/dataset.hpp"
#include "services/data/table/table.hpp"
#include "services/registry/build_facts.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace korv {

namespace webapp {
struct AppShared;
}

struct CanvasRecord {
  canvas::Canvas c;
};
struct DatasetRecord {
  data::Dataset ds;
};
struct TableRecord {
  data::Table t;
};
// One shared, immutable frame.
struct DFrameRecord {
  data::Frame frame;
};
// Key names and a shared reference to the grouped frame; groups are formed
// anew by every operation.
struct GroupByRecord {
  std::vector<std::string> keys;
  data::Frame frame;
};
struct DFrameBuilderRecord {
  std::vector<std::string> names;
  std::unordered_map<std::string, data::Column> columns;
};
struct DatasetStatsRecord {
  data::DatasetStats s;
};
// A bounded series of samples redrawn in place in a notebook.
struct LiveStreamRecord {
  std::string kind;
  std::string title;
  std::uint64_t max_points = 500;
  std::uint32_t color_hex = 6516474;
  std::int32_t width = 900;
  std::int32_t height = 420;
  std::vector<double> xs;
  std::vector<double> ys;
  std::string display_id;
  bool shown = false;
};
// One App: a handle to its state, shared with the server while it runs.
struct AppRecord {
  std::shared_ptr<webapp::AppShared> app;
};

}  // namespace korv

#define KORV_CLASS_INFO(T, NAME, MODULE, SIG)            \
  template <>                                            \
  struct korv::py::ClassInfo<T> {                        \
    static constexpr const char* name = NAME;            \
    static constexpr const char* module = MODULE;        \
    static constexpr const char* signature = SIG;        \
  }

KORV_CLASS_INFO(korv::ChartRecord, "Chart", "korvanth", "(html=...)");
KORV_CLASS_INFO(korv::CanvasRecord, "Canvas", "builtins", "(width, height, bg=\"#0a0a0f\")");
KORV_CLASS_INFO(korv::DatasetRecord, "Dataset", "korvanth", nullptr);
KORV_CLASS_INFO(korv::TableRecord, "Table", "builtins", "(columns)");
KORV_CLASS_INFO(korv::DFrameRecord, "KorvDFrame", "builtins", "(columns)");
KORV_CLASS_INFO(korv::GroupByRecord, "KorvDFrameGroupBy", "builtins", nullptr);
KORV_CLASS_INFO(korv::DFrameBuilderRecord, "DFrameBuilder", "builtins", "()");
KORV_CLASS_INFO(korv::DatasetStatsRecord, "DatasetStats", "korvanth", nullptr);
KORV_CLASS_INFO(korv::LiveStreamRecord, "LiveStream", "korvanth",
                "(kind=\"line\", title=\"\", max_points=500, color_hex=6516474, width=900, height=420)");
KORV_CLASS_INFO(korv::AppRecord, "App", "korvanth", "(title=\"Korvanth App\")");

namespace korv {
// The Chart methods and the Canvas method table of this build.
inline bool chart_item_in_build(const py::ClassMethodBlock&, const py::Item& it) {
  return build::has_chart_method(build::this_build(), it.name);
}
bool canvas_item_in_build(const py::ClassMethodBlock& block, const py::Item& it);
}  // namespace korv

template <>
struct korv::py::ItemFilter<korv::ChartRecord> {
  static constexpr KeepItem keep = &korv::chart_item_in_build;
};
template <>
struct korv::py::ItemFilter<korv::CanvasRecord> {
  static constexpr KeepItem keep = &korv::canvas_item_in_build;
};

namespace korv {
using ChartClass = py::PyClass<ChartRecord>;

inline py::Ref new_chart_object(ChartRecord&& rec) { return ChartClass::wrap(std::move(rec)); }
inline py::Borrow<ChartRecord> borrow_chart(PyObject* o, const char* arg) {
  return py::Borrow<ChartRecord>::shared(o, arg);
}
inline py::Borrow<CanvasRecord> borrow_canvas(PyObject* o, const char* arg) {
  return py::Borrow<CanvasRecord>::shared(o, arg);
}
inline py::Borrow<CanvasRecord> borrow_canvas_mut(PyObject* o, const char* arg) {
  return py::Borrow<CanvasRecord>::exclusive(o, arg);
}
}  // namespace korv
