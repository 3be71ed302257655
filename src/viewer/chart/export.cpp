/*
 * Turns the shown chart into an HTML page on disk without holding up the caller. start_export
 * copies the chart and the visible mask into a snapshot under the chart's lock and queues it for
 * at most two worker threads. A worker builds the SVG and the JSON state from the same filtered
 * and sorted items, wraps them in a page that is cut to leading items when over budget, and writes
 * it under an unused name. If no worker can be started, the export runs on the calling thread
 * instead.
 */
#include "viewer/chart/export.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <new>
#include <thread>

#include "platform/sync/thread_start.hpp"
#include "platform/errors.hpp"
#include "platform/fs.hpp"
#include "platform/json/json.hpp"
#include "services/plot/html/export_page.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/registry/chart_type_registry.hpp"
#include "services/plot/statistical/common/page_budget.hpp"

namespace korv::viewer {
namespace {

struct Item {
  std::string label;
  std::size_t index;
  double value;
  HoverRows hover;
};

void put_f(std::string& out, const char* name, float v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, " %s=\"%.1f\"", name, static_cast<double>(v));
  out.append(buf);
}

void put_line(std::string& out, float x1, float y1, float x2, float y2, const char* stroke, const char* width) {
  out.append("<line");
  put_f(out, "x1", x1);
  put_f(out, "y1", y1);
  put_f(out, "x2", x2);
  put_f(out, "y2", y2);
  out.append(" stroke=\"").append(stroke).append("\" stroke-width=\"").append(width).append("\"/>");
}

}  // namespace

std::int64_t export_axis_max(const std::vector<double>& values) {
  double m = -INFINITY;
  for (double v : values)
    if (v > m) m = v;
  // An empty list leaves m at -infinity and counts as 1. The upper clamp keeps the cast to an
  // integer defined for an infinite value.
  const double w = std::clamp(std::max(m, 1.0), -2147483648.0, 2147483647.0);
  const std::int64_t k = static_cast<std::int64_t>(w);
  // Rounds to a multiple of ten that lies 11 to 20 above k: 80 and 87 both give 100, and 1 gives
  // 20. The result is at least 20, so the axis code can divide by it.
  return (k + 20) / 10 * 10;
}

ExportDocument export_document(const ExportSnapshot& s) {
  std::vector<Item> items;
  items.reserve(s.values.size());
  for (std::size_t i = 0; i < s.values.size(); ++i) {
    // An element past the end of the visible list counts as shown; missing labels become blank and
    // missing hover rows empty.
    if (i < s.visible.size() && !s.visible[i]) continue;
    items.push_back({i < s.labels.size() ? s.labels[i] : std::string(), i, s.values[i],
                     i < s.hover_data.size() ? s.hover_data[i] : HoverRows{}});
  }
  if (items.size() > 1) {
    if (s.sort_mode == 1)
      std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.value < b.value; });
    else if (s.sort_mode == 2)
      std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return b.value < a.value; });
  }
  const std::size_t n = items.size();
  std::vector<double> values;
  std::vector<std::string> labels;
  values.reserve(n);
  labels.reserve(n);
  for (const Item& it : items) {
    values.push_back(it.value);
    labels.push_back(it.label);
  }
  const std::int64_t M = export_axis_max(values);
  ExportDocument d;
  std::string& out = d.svg;
  out.reserve(n * 250 + 4096);
  out.append(
      "<svg viewBox=\"0 0 1200 700\" xmlns=\"http://www.w3.org/2000/svg\" width=\"1200\" height=\"700\" "
      "style=\"background:white\">");
  // A kind without a renderer still gets its axes, grid and labels, only no marks.
  if (plot::SvgRenderer r = plot::get_svg_renderer(s.chart_kind)) {
    static const std::vector<std::string> kColours = {"#1f77b4", "#ff7f0e", "#2ca02c", "#d62728", "#9467bd",
                                                      "#8c564b", "#e377c2", "#7f7f7f", "#bcbd22", "#17becf"};
    r(out, values, kColours, 80, 1080, 580, plot::signed_scale(0.0, 0.0, std::max(static_cast<double>(M), 1.0)),
      s.orientation_flag);
  }
  put_line(out, 80, 620, 80, 40, "#000", "2");
  put_line(out, 80, 620, 1160, 620, "#000", "2");
  for (int j = 0; j <= 5; ++j) {
    const double t = j * (static_cast<double>(M) / 5.0);
    // The plot area runs from y = 620 up to y = 40, 580 units for M: with M = 100 the line for 20
    // lies at 504.
    const float y = static_cast<float>(620.0 - t * (580.0 / static_cast<double>(M)));
    put_line(out, 75, y, 1160, y, "#ccc", "1");
    out.append("<text");
    put_f(out, "x", 70);
    put_f(out, "y", y + 4);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.0f", t);
    out.append(" text-anchor=\"end\" font-size=\"12\" fill=\"#666\">").append(buf).append("</text>");
  }
  // Counts the gaps between labels, at least one so that a single item sits at x = 80 without a
  // division by zero. Five items stand 270 apart, from 80 to 1160.
  const double div = static_cast<double>(std::max<std::size_t>(n > 0 ? n - 1 : 0, 1));
  for (std::size_t i = 0; i < n; ++i) {
    const float x = static_cast<float>(80.0 + static_cast<double>(i) * (1080.0 / div));
    out.append("<text");
    put_f(out, "x", x);
    put_f(out, "y", 640);
    char buf[96];
    std::snprintf(buf, sizeof buf, " text-anchor=\"middle\" font-size=\"10\" fill=\"#666\" transform=\"rotate(-45 %.1f 640.0)\">",
                  static_cast<double>(x));
    out.append(buf).append(text::escape_html(labels[i])).append("</text>");
  }
  out.append("</svg>");

  json::Object hover;
  for (std::size_t i = 0; i < n; ++i) {
    json::Array fields;
    for (const auto& [k, v] : items[i].hover) fields.emplace_back(json::Array{json::Value(k), json::Value(v)});
    json::Object entry;
    entry.push_back({"fields", json::Value(std::move(fields))});
    // Keyed by position after filtering and sorting, so key i goes with labels[i] and values[i],
    // not with the element's index in the chart.
    hover.push_back({std::to_string(i), json::Value(std::move(entry))});
  }
  json::Array jl, jv;
  for (const std::string& l : labels) jl.emplace_back(l);
  for (double v : values) jv.emplace_back(v);
  json::Object root;
  root.push_back({"labels", json::Value(std::move(jl))});
  root.push_back({"values", json::Value(std::move(jv))});
  root.push_back({"hover_data", json::Value(std::move(hover))});
  root.push_back({"visible_count", json::Value(static_cast<std::uint64_t>(n))});
  json::WriteOptions opt;
  opt.sort_keys = true;
  d.state_json = json::to_string(json::Value(std::move(root)), opt);
  return d;
}

namespace {

std::string page_of(const ExportSnapshot& s) {
  ExportDocument d = export_document(s);
  plot::HtmlExport req;
  req.title = s.title;
  req.width = 1200;
  req.height = 700;
  req.theme = 0;
  req.svg = std::move(d.svg);
  req.page_state = json::parse(d.state_json);
  return plot::build_export_page(req, "viewer export");
}

// The snapshot's leading k items, with what is shown of them.
ExportSnapshot leading_items(const ExportSnapshot& s, std::size_t k) {
  ExportSnapshot cut;
  // Cuts in data order; export_document filters and sorts only what is left. Values 1, 2, 9 cut to
  // two and sorted descending show 2, 1. The minimum lets lists shorter than k through whole.
  const auto first = [k](const auto& v) { return std::vector(v.begin(), v.begin() + std::ptrdiff_t(std::min(k, v.size()))); };
  cut.values = first(s.values);
  cut.labels = first(s.labels);
  cut.hover_data = first(s.hover_data);
  cut.visible = first(s.visible);
  cut.title = s.title;
  cut.sort_mode = s.sort_mode;
  cut.orientation_flag = s.orientation_flag;
  cut.chart_kind = s.chart_kind;
  return cut;
}

}  // namespace

std::string export_page(const ExportSnapshot& s) {
  // The labels, values and hover rows are in the page state and the marks
  // are drawn from the items: past the budget the whole document is drawn
  // again from the leading items.
  const std::size_t n = s.values.size();
  std::vector<std::string> padded;
  // draw below reads the number of items to keep from the size of its label span, so the names
  // must cover all n values; otherwise even a full page would count as cut.
  if (s.labels.size() < n) {
    padded.reserve(n);
    padded.assign(s.labels.begin(), s.labels.end());
    padded.resize(n);
  }
  const std::vector<std::string>& names = s.labels.size() < n ? padded : s.labels;
  std::string page;
  auto draw = [&s, n](std::span<const std::string> l, std::span<const double>, std::span<const std::size_t>,
                      std::string& out) {
    // Only the span's size is used here. Labels, values and hover rows come from the snapshot, so
    // that they are cut together.
    out = l.size() >= n ? page_of(s) : page_of(leading_items(s, l.size()));
  };
  plot::draw_items_page_held("viewer export", names, s.values, page, draw);
  return page;
}

std::string export_chart_html(const ExportSnapshot& s) {
  const std::string page = export_page(s);
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const long long secs = now.count() < 0 ? 0 : std::chrono::duration_cast<std::chrono::seconds>(now).count();
  // Two exports in one second must not overwrite each other.
  std::string path;
  try {
    for (int k = 0; k < 1000; ++k) {
      path = "korvanth_export_" + std::to_string(secs) + (k ? "_" + std::to_string(k) : std::string()) + ".html";
      // A false result moves on to the next suffix: the plain name first, then _1 up to _999. An
      // OSError ends the attempts at once, and both failures return an empty path.
      if (fs::StagedFile(path, page).commit_new()) return path;
    }
  } catch (const OSError& e) {
    std::fprintf(stderr, "korvanth: failed to export chart to '%s': %s\n", path.c_str(), e.what());
    return {};
  }
  std::fprintf(stderr, "korvanth: failed to export chart to '%s': %s\n", path.c_str(), std::strerror(EEXIST));
  return {};
}

namespace {

void write_export(const ExportSnapshot& s) {
  // An exception that left a worker's thread function would end the process through
  // std::terminate, so standard exceptions end here as a message.
  try {
    export_chart_html(s);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "korvanth: failed to export chart: %s\n", e.what());
  }
}

// A small pool of export workers: a bounded queue, joined at exit.
class ExportWorkers {
 public:
  ~ExportWorkers() {
    {
      std::lock_guard<std::mutex> lk(mu_);
      // Set under the lock, so a worker between testing its condition and going to sleep cannot
      // miss the wake-up. Workers leave only on an empty queue, so accepted exports are written
      // before the joins return.
      stop_ = true;
    }
    cv_.notify_all();
    for (auto& t : threads_) t.join();
  }
  bool submit(ExportSnapshot s) {
    std::unique_lock<std::mutex> lk(mu_);
    // Counts waiting snapshots only: with both workers busy, ten exports can be under way before
    // one is refused.
    if (queue_.size() >= kQueue) return false;
    if (threads_.size() < kWorkers) {
      try {
        // Room in the list first: a thread started could not be dropped.
        threads_.reserve(kWorkers);
        threads_.push_back(sync::start_thread(sync::ThreadKind::image_export, [this] { run(); }));
      } catch (const std::exception&) {
        // A thread the system cannot start: with none to take it, the
        // export is written here.
        if (threads_.empty()) {
          // Unlocked first, so the slow write does not block other callers. This export is never
          // counted in pending_, as it is finished on return.
          lk.unlock();
          write_export(s);
          return true;
        }
      }
    }
    queue_.push_back(std::move(s));
    // Covers queued exports and those being written; an empty queue alone would not tell wait()
    // that the files are done.
    ++pending_;
    cv_.notify_one();
    return true;
  }
  // In a process forked off the one that started the workers: their
  // threads, waiters and lock stayed there, so their records are dropped
  // unread (the old thread list is left as it is: its threads are not here).
  void forget_threads() noexcept {
    // Built in place with no destructor run: destroying a joinable std::thread would call
    // std::terminate, and the copied mutex may be held by a thread that does not exist in this
    // process.
    new (&mu_) std::mutex;
    new (&cv_) std::condition_variable;
    new (&done_cv_) std::condition_variable;
    new (&threads_) std::vector<std::thread>;
    new (&queue_) std::vector<ExportSnapshot>;
    pending_ = 0;
    stop_ = false;
  }
  void wait() {
    std::unique_lock<std::mutex> lk(mu_);
    done_cv_.wait(lk, [this] { return pending_ == 0; });
  }

 private:
  static constexpr std::size_t kQueue = 8, kWorkers = 2;
  void run() {
    for (;;) {
      ExportSnapshot s;
      {
        std::unique_lock<std::mutex> lk(mu_);
        cv_.wait(lk, [this] { return stop_ || !queue_.empty(); });
        // Waking with an empty queue means stop_ is set. While entries remain they are still
        // taken, even after stop_.
        if (queue_.empty()) return;
        s = std::move(queue_.front());
        queue_.erase(queue_.begin());
      }
      write_export(s);
      std::lock_guard<std::mutex> lk(mu_);
      // Lowered only after the write, so wait() returns once the files have been dealt with,
      // failed ones included.
      if (--pending_ == 0) done_cv_.notify_all();
    }
  }
  std::mutex mu_;
  std::condition_variable cv_, done_cv_;
  std::vector<ExportSnapshot> queue_;
  std::vector<std::thread> threads_;
  std::size_t pending_ = 0;
  bool stop_ = false;
};

ExportWorkers& workers() {
  static ExportWorkers w;
  return w;
}

}  // namespace

void start_export(ChartViewerApp& app) {
  if (!app.chart_data) return;
  ExportSnapshot s;
  {
    // Locks the slot directly, not through snapshot(), so the lists are copied once, straight into
    // the export's own record.
    std::lock_guard<std::mutex> lk(app.chart_data->mu);
    if (!app.chart_data->chart) return;
    const ChartPayload& c = *app.chart_data->chart;
    s.values = c.values;
    s.labels = c.labels;
    s.hover_data = c.hover_data;
    s.title = c.title;
    s.visible.resize(c.labels.size());
    // Only visible_elements is carried over; unlike in display_order, selected_elements has no
    // effect here.
    for (std::size_t i = 0; i < c.labels.size(); ++i) s.visible[i] = app.visible_elements.test(i);
  }
  s.sort_mode = app.sort_mode;
  s.orientation_flag = app.orientation_flag;
  s.chart_kind = app.current_chart_kind;
  if (!workers().submit(std::move(s))) std::fputs("korvanth: export queue full, export skipped\n", stderr);
}

void wait_for_exports() { workers().wait(); }

void forget_caller_exports() noexcept { workers().forget_threads(); }

}  // namespace korv::viewer
