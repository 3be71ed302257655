/*
 * Keeps the window's state and computes what is to be shown, without drawing it. The filters copy
 * the chart out of its locked slot with snapshot() and rewrite visible_elements; a null handle or
 * an empty slot leaves the masks as they were. display_order joins both masks, the value count and
 * the sort mode into the list of indices to show, and apply_limit feeds that list back into the
 * mask. Camera input changes angles and zoom within fixed limits and ends with orbit_update.
 */
#include "viewer/chart/app.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numeric>

#include "platform/alloc/alloc.hpp"
#include "platform/diag.hpp"
#include "platform/fs.hpp"
#include "services/plot/map/svg_parser.hpp"
#include "viewer/chart/ui_state.hpp"
#include "viewer/render/native3d.hpp"

namespace korv::viewer {

const MenuEntryRow VIEWER_MENU_ENTRIES[10] = {
    {ViewerMenuKind::DisplayElements, "📋", "Display Elements"},
    {ViewerMenuKind::ChangeOrientation, "🔄", "Change Orientation"},
    {ViewerMenuKind::SortData, "📊", "Sort Data"},
    {ViewerMenuKind::Mode3D, "🎲", "3D Mode"},
    {ViewerMenuKind::FilterByRegion, "🗺", "Filter by Region"},
    {ViewerMenuKind::AdvancedProcessing, "⚙", "Advanced Processing"},
    {ViewerMenuKind::TransformData, "🔀", "Transform Data"},
    {ViewerMenuKind::ApiDocumentation, "📚", "API Documentation"},
    {ViewerMenuKind::ExportHtml, "🌐", "Export to HTML"},
    {ViewerMenuKind::SystemInformation, "ℹ", "System Information"},
};

WikiViewerState WikiViewerState::from(std::optional<ApiReference> r) {
  WikiViewerState w;
  if (r) {
    w.module_open.assign(r->modules.size(), false);
    for (const ApiModuleDoc& m : r->modules) w.function_open.emplace_back(m.functions.size(), false);
  }
  w.reference = std::move(r);
  return w;
}

std::string image_cache_folder() { return fs::temp_base() + "/.korvanth_cache"; }

// 1000 values with no text and no hover rows come to 67108864 + 1000 * 5120 = 72228864 bytes,
// which window_fits would print as 68 MB.
std::size_t window_bytes(const ChartPayload& chart) noexcept {
  constexpr std::size_t kPerValue = 5 << 10, kPerRow = 64, kCopies = 3, kToolkit = std::size_t(64) << 20;
  std::size_t text = 0, rows = 0;
  for (const std::string& l : chart.labels) text += l.size();
  for (const HoverRows& r : chart.hover_data) {
    rows += r.size();
    for (const auto& [k, v] : r) text += k.size() + v.size();
  }
  const std::size_t values = std::max(chart.labels.size(), chart.values.size());
  return kToolkit + values * kPerValue + kCopies * (rows * kPerRow + text);
}

bool window_fits(const ChartPayload& chart, bool beside_stack) {
  const std::size_t need = window_bytes(chart);
  const std::size_t have = alloc::available_bytes();
  if (need <= have) return true;
  std::size_t rows = 0;
  for (const HoverRows& r : chart.hover_data) rows += r.size();
  std::string line = "korvanth viewer: the window of " +
                     std::to_string(std::max(chart.labels.size(), chart.values.size())) + " values and " +
                     std::to_string(rows) + " hover rows needs about " + std::to_string(need >> 20) +
                     " MB to draw, and this process can get " + std::to_string(have >> 20) + " MB";
  if (beside_stack) line += " beside the window's graphics stack";
  line += "; no window shown (show fewer values: sample or aggregate them first)\n";
  diag::write_line(line);
  return false;
}

ChartViewerApp create_viewer_app(ChartDataHandle data, std::size_t element_count) {
  ChartViewerApp app;
  app.chart_data = std::move(data);
  // The masks are whole words of ones: 70 elements take two words and set 128 bits. display_order
  // and compute_statistics stop at the value count, so the surplus bits select nothing there.
  app.visible_elements = BitSet::all_ones(element_count);
  app.selected_elements = BitSet::all_ones(element_count);
  app.image_cache_dir = image_cache_folder();
  std::error_code ec;
  std::filesystem::create_directories(app.image_cache_dir, ec);
  if (ec)
    std::fprintf(stderr, "korvanth: could not create image cache dir '%s': %s\n", app.image_cache_dir.c_str(),
                 ec.message().c_str());
  app.current_chart_kind = read_current_chart_kind().value_or(1);
  for (const MenuEntryRow& row : VIEWER_MENU_ENTRIES) app.menu.items.push_back({row.icon, row.label, row.kind});
  static constexpr std::uint32_t kPalette[10] = {0x1f77b4, 0xff7f0e, 0x2ca02c, 0xd62728, 0x9467bd,
                                                 0x8c564b, 0xe377c2, 0x7f7f7f, 0xbc8f8f, 0x17becf};
  for (std::size_t i = 0; i < 10; ++i) {
    const std::uint32_t c = kPalette[i];
    app.palette[i] = plot::rgba(static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
                                static_cast<std::uint8_t>(c));
  }
  return app;
}

namespace {
// NaN after every number; a strict weak order.
bool less_nan_last(double a, double b) {
  // A plain a < b is false both ways for a NaN, making it equivalent to every number, and
  // std::stable_sort needs an order where equivalence is transitive.
  if (std::isnan(a)) return false;
  if (std::isnan(b)) return true;
  return a < b;
}
}  // namespace

std::vector<std::uint64_t> display_order(const ChartViewerApp& app, const ChartPayload& chart) {
  std::vector<std::uint64_t> out;
  const BitSet& vis = app.visible_elements;
  const std::size_t n = chart.values.size();
  out.reserve(std::min(n, vis.words.size() * 64));
  for (std::size_t w = 0; w < vis.words.size(); ++w) {
    std::uint64_t word = vis.words[w];
    // Visits set bits only, lowest first: the count of trailing zeros is the bit number, and word
    // & (word - 1) clears that bit. Word 1 holding binary 1010 gives elements 65 and 67. The
    // ascending result is the data order that ties fall back on.
    while (word) {
      const std::size_t i = w * 64 + static_cast<std::size_t>(__builtin_ctzll(word));
      word &= word - 1;
      // Drops mask bits past the last value, which the sorts below would otherwise use to read
      // outside v.
      if (i < n && app.selected_elements.test(i)) out.push_back(i);
    }
  }
  const auto& v = chart.values;
  if (app.sort_mode == 1)
    std::stable_sort(out.begin(), out.end(), [&](std::uint64_t a, std::uint64_t b) { return less_nan_last(v[a], v[b]); });
  else if (app.sort_mode == 2)
    std::stable_sort(out.begin(), out.end(), [&](std::uint64_t a, std::uint64_t b) {
      // Swapping the arguments of less_nan_last would put NaN first, so the NaN tests are written
      // out here. Values 3, NaN, 5 give the order 2, 0, 1.
      if (std::isnan(v[a])) return false;
      if (std::isnan(v[b])) return true;
      return v[b] < v[a];
    });
  return out;
}

void compute_statistics(ChartViewerApp& app) {
  std::vector<double> shown;
  if (auto chart = app.chart_data ? app.chart_data->snapshot() : std::nullopt) {
    for (std::size_t i = 0; i < chart->values.size(); ++i)
      if (app.visible_elements.test(i)) shown.push_back(chart->values[i]);
  }
  // Cleared before the early return, so that hiding everything leads to the no-statistics line and
  // not to old figures.
  app.stats.clear();
  if (shown.empty()) return;
  // -0.0 is the neutral start for a sum: starting from 0.0 would turn a sum of negative zeros
  // positive.
  double sum = -0.0, mx = -INFINITY, mn = INFINITY;
  for (double v : shown) {
    sum += v;
    // A NaN fails both comparisons and leaves Max and Min alone, while Sum and Mean become NaN and
    // Count includes it.
    if (v > mx) mx = v;
    if (v < mn) mn = v;
  }
  const double n = static_cast<double>(shown.size());
  app.stats = {{"Sum", sum}, {"Mean", sum / n}, {"Max", mx}, {"Min", mn}, {"Count", n}};
}

std::vector<std::string> statistics_lines(const ChartViewerApp& app) {
  if (app.stats.empty()) return {"No statistics computed"};
  std::vector<std::string> out;
  for (const auto& [k, v] : app.stats) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    out.push_back(k + ": " + buf);
  }
  return out;
}

// Keeps values from a given percentage of the greatest one upward: 10, 40, 80 with a threshold of
// 50 give a cutoff of 40, so 40 and 80 stay. A NaN fails the comparison and is hidden.
void apply_value_filter(ChartViewerApp& app) {
  auto chart = app.chart_data ? app.chart_data->snapshot() : std::nullopt;
  if (!chart) return;
  double mx = -INFINITY;
  for (double v : chart->values)
    if (v > mx) mx = v;
  const double t = std::clamp(app.filter_threshold, 0.0, 100.0);
  const double cutoff = mx * t / 100.0;
  app.visible_elements.fill(false);
  for (std::size_t i = 0; i < chart->values.size(); ++i)
    if (chart->values[i] >= cutoff) app.visible_elements.set(i, true);
}

void apply_limit(ChartViewerApp& app) {
  auto chart = app.chart_data ? app.chart_data->snapshot() : std::nullopt;
  if (!chart) return;
  // Taken before the mask is cleared, because display_order reads it; a limit therefore narrows
  // what is already shown. Values 5, 9, 7 sorted descending with a limit of 2 keep elements 1 and
  // 2.
  const auto order = display_order(app, *chart);
  app.visible_elements.fill(false);
  const std::size_t keep = static_cast<std::size_t>(std::min<std::uint64_t>(app.limit, order.size()));
  for (std::size_t k = 0; k < keep; ++k) app.visible_elements.set(order[k], true);
}

void reset_all(ChartViewerApp& app) {
  app.visible_elements.fill(true);
  app.selected_elements.fill(true);
}

std::optional<std::uint64_t> parse_limit(std::string_view s) {
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    const std::uint64_t d = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, as unsigned overflow would wrap unnoticed. At v =
    // 1844674407370955161 a 5 still fits and gives UINT64_MAX, while a 6 is refused.
    if (v > (UINT64_MAX - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  return v;
}

// The position here is the index into region_enabled, and each name must match a branch of
// continent_codes when lower-cased.
const std::array<const char*, 5> CONTINENTS = {"Africa", "Europe", "Asia", "Americas", "Oceania"};

namespace {
constexpr const char* kAfrica[] = {"DZ", "AO", "BJ", "BW", "BF", "BI", "CV", "CM", "CF", "TD", "KM", "CG", "CD", "CI",
                                   "DJ", "EG", "GQ", "ER", "SZ", "ET", "GA", "GM", "GH", "GN", "GW", "KE", "LS", "LR",
                                   "LY", "MG", "MW", "ML", "MR", "MU", "MA", "MZ", "NA", "NE", "NG", "RW", "ST", "SN",
                                   "SC", "SL", "SO", "ZA", "SS", "SD", "TZ", "TG", "TN", "UG", "ZM", "ZW"};
constexpr const char* kEurope[] = {"AL", "AD", "AT", "BY", "BE", "BA", "BG", "HR", "CY", "CZ", "DK", "EE",
                                   "FI", "FR", "DE", "GR", "HU", "IS", "IE", "IT", "XK", "LV", "LI", "LT",
                                   "LU", "MT", "MD", "MC", "ME", "NL", "MK", "NO", "PL", "PT", "RO", "RU",
                                   "SM", "RS", "SK", "SI", "ES", "SE", "CH", "UA", "GB", "VA"};
constexpr const char* kAsia[] = {"AF", "AM", "AZ", "BH", "BD", "BT", "BN", "KH", "CN", "GE", "IN", "ID",
                                 "IR", "IQ", "IL", "JP", "JO", "KZ", "KW", "KG", "LA", "LB", "MY", "MV",
                                 "MN", "MM", "NP", "KP", "OM", "PK", "PS", "PH", "QA", "SA", "SG", "KR",
                                 "LK", "SY", "TW", "TJ", "TH", "TL", "TR", "TM", "AE", "UZ", "VN", "YE"};
constexpr const char* kAmericas[] = {"AG", "AR", "BS", "BB", "BZ", "BO", "BR", "CA", "CL", "CO", "CR", "CU",
                                     "DM", "DO", "EC", "SV", "GD", "GT", "GY", "HT", "HN", "JM", "MX", "NI",
                                     "PA", "PY", "PE", "KN", "LC", "VC", "SR", "TT", "US", "UY", "VE"};
constexpr const char* kOceania[] = {"AU", "FJ", "KI", "MH", "FM", "NR", "NZ", "PW", "PG", "WS", "SB", "TO", "TV", "VU"};

std::string lower_ascii(std::string_view s) {
  std::string o(s);
  for (char& c : o)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return o;
}
}  // namespace

std::span<const char* const> continent_codes(std::string_view continent) {
  const std::string l = lower_ascii(continent);
  if (l == "africa") return kAfrica;
  if (l == "europe") return kEurope;
  if (l == "asia") return kAsia;
  if (l == "americas") return kAmericas;
  if (l == "oceania") return kOceania;
  return {};
}

void apply_region_filter(ChartViewerApp& app) {
  auto chart = app.chart_data ? app.chart_data->snapshot() : std::nullopt;
  if (!chart) return;
  std::unordered_set<std::string> codes;
  for (std::size_t c = 0; c < CONTINENTS.size(); ++c)
    if (app.region_enabled[c])
      for (const char* code : continent_codes(CONTINENTS[c])) codes.insert(code);
  for (std::size_t k = 0; k < chart->labels.size(); ++k) {
    // The whole label has to be a code: FR can match, a written-out name such as France cannot.
    const bool on = codes.contains(plot::map::unicode_upper(chart->labels[k]));
    // Both masks are overwritten, so this replaces an earlier value filter, limit or selection on
    // the labelled elements.
    app.visible_elements.set(k, on);
    app.selected_elements.set(k, on);
  }
}

std::string zoom_readout(float zoom) {
  char buf[64];
  if (zoom >= 1.0f) std::snprintf(buf, sizeof buf, "🔍 %.1fx", static_cast<double>(zoom));
  else std::snprintf(buf, sizeof buf, "🔍 1/%.1f", static_cast<double>(1.0f / zoom));
  return buf;
}

void reset_selection(ChartViewerApp& app) {
  reset_all(app);
  app.selection_start.reset();
  app.selection_end.reset();
  app.selecting = false;
}

void camera_button(ControllerCamera& cc, CameraButton b) {
  plot::Camera3D& c = cc.camera;
  auto clamp_pitch = [](float p) { return std::clamp(p, -plot::kPitchLimit, plot::kPitchLimit); };
  switch (b) {
    case CameraButton::RotationX: c.yaw += 0.2f; break;
    case CameraButton::RotationY: c.pitch = clamp_pitch(c.pitch + 0.2f); break;
    case CameraButton::RotationZ:
      c.yaw += 0.2f;
      c.pitch = clamp_pitch(c.pitch + 0.2f);
      break;
    // Zooming in shrinks the factor. The two steps are not inverses: 1.0 goes in to 0.8 and back
    // out to 0.96.
    case CameraButton::ZoomIn: c.zoom = std::clamp(c.zoom * 0.8f, 0.1f, 10.0f); break;
    case CameraButton::ZoomOut: c.zoom = std::clamp(c.zoom * 1.2f, 0.1f, 10.0f); break;
    case CameraButton::Reset:
      c.yaw = 0, c.pitch = 0, c.zoom = 1.0f, c.pan = {0, 0};
      break;
    case CameraButton::Info: cc.show_info = !cc.show_info; break;
  }
  orbit_update(c);
}

std::string camera_help_text(const plot::Camera3D& c) {
  char buf[256];
  std::snprintf(buf, sizeof buf,
                "Drag: Rotation | Scroll: Zoom | WASD/Arrows: Pan | Orbite: %.2f° Élévation: %.2f° | Zoom: %.2fx | "
                "Pan: (%.2f, %.2f)",
                static_cast<double>(c.yaw * 57.29578f), static_cast<double>(c.pitch * 57.29578f),
                static_cast<double>(c.zoom), static_cast<double>(c.pan[0]), static_cast<double>(c.pan[1]));
  return buf;
}

void camera_drag(ControllerCamera& cc, bool drag_started, bool drag_stopped, std::optional<plot::Point2f> p) {
  if (drag_started) {
    cc.dragging = true;
    // The press point becomes the reference, so the starting frame adds no rotation. With no
    // pointer yet, the next frame that has one only sets the reference.
    cc.last_drag_pos = p;
  }
  if (cc.dragging && p) {
    if (cc.last_drag_pos) {
      const plot::Point2f q = *cc.last_drag_pos;
      // 0.01 radian per pixel: 20 px right and 10 px down add 0.2 to yaw and take 0.1 from pitch.
      cc.camera.yaw += (p->x - q.x) * 0.01f;
      cc.camera.pitch = std::clamp(cc.camera.pitch - (p->y - q.y) * 0.01f, -plot::kPitchLimit, plot::kPitchLimit);
      orbit_update(cc.camera);
    }
    cc.last_drag_pos = p;
  }
  if (drag_stopped) {
    cc.dragging = false;
    cc.last_drag_pos.reset();
  }
}

void camera_scroll(ControllerCamera& cc, float d) {
  if (d == 0.0f) return;  // NaN goes on
  // Only the sign of d matters, not its size. A NaN is not above zero and takes the 1.15 step.
  cc.camera.zoom = std::clamp(cc.camera.zoom * (d > 0 ? 0.85f : 1.15f), 0.1f, 10.0f);
  orbit_update(cc.camera);
}

std::optional<std::uint64_t> nearest_candidate(const std::vector<std::pair<plot::Point2f, std::uint64_t>>& cands,
                                               plot::Point2f p) {
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return std::nullopt;
  // best starts as the reach and shrinks with each hit, so one comparison is both range test and
  // minimum search.
  float best = 25.0f;
  std::optional<std::uint64_t> out;
  for (const auto& [q, i] : cands) {
    if (!std::isfinite(q.x) || !std::isfinite(q.y)) continue;
    const float d = std::hypot(q.x - p.x, q.y - p.y);
    if (d < best) {
      best = d;
      out = i;
    }
  }
  return out;
}

double max_value_of(const std::vector<double>& values) {
  // The floor of 1.0 keeps the result usable as a divisor, which hit_rect needs: 0.2 and 0.5 give
  // 1.0, while 3 and NaN give 3.
  double m = 0;
  for (double v : values)
    if (v > m) m = v;
  return m > 1.0 ? m : 1.0;
}

std::uint8_t choose_3d_type(std::uint8_t kind, const std::vector<std::uint8_t>& kept,
                            const std::vector<std::uint8_t>& keys2d) {
  if (kept.empty()) return static_cast<std::uint8_t>(kind + 3);
  // The two lists pair up by position. With keys 1, 2, 5 and kept 20, 21, kind 2 gives 21; kind 5
  // has no partner and gets the first, 20, as does an unlisted kind.
  for (std::size_t i = 0; i < keys2d.size(); ++i)
    if (keys2d[i] == kind) return i < kept.size() ? kept[i] : kept[0];
  return kept[0];
}

std::vector<std::pair<plot::Point2f, std::uint64_t>> globe_markers(const ChartPayload& chart,
                                                                   const std::vector<std::uint64_t>& visible,
                                                                   const plot::Camera3D& cam, const plot::Rect2f& rect) {
  std::vector<std::pair<plot::Point2f, std::uint64_t>> out;
  for (std::uint64_t i : visible) {
    if (i >= chart.labels.size()) continue;
    double lon, lat;
    if (const plot::map::CountryShape* c = plot::map::find_country(chart.labels[i])) {
      const plot::map::Polygon* best = nullptr;
      // Picks the ring with the most points, not the greatest area; the mean of its vertices then
      // serves as the marker's place.
      for (const auto& ring : c->polygons)
        if (!ring.empty() && (!best || ring.size() > best->size())) best = &ring;
      double sx = 0, sy = 0;
      if (best) {
        for (const auto& pt : *best) sx += pt.x, sy += pt.y;
        sx /= static_cast<double>(best->size());
        sy /= static_cast<double>(best->size());
      }
      // Linear map from shape units to degrees: x = 0 is longitude -169.11 and y = 0 is latitude
      // 83.60; y grows southward, hence the subtraction.
      lon = sx / 1009.6727294921875 * 359.596545 - 169.110266;
      lat = 83.600842 - sy / 665.9630126953125 * 142.109315;
    } else {
      // Labels that match no country get a place computed from their index, so it stays the same
      // on each call: element 100 lands at longitude -170, latitude -50.
      lon = std::fmod(static_cast<double>(i) * 7.3, 360.0) - 180.0;
      lat = std::fmod(static_cast<double>(i) * 3.7, 120.0) - 60.0;
    }
    const double la = lat * M_PI / 180.0, lo = lon * M_PI / 180.0;
    const plot::Vec3f p{static_cast<float>(0.45 * std::cos(la) * std::cos(lo)), static_cast<float>(0.45 * std::sin(la)),
                        static_cast<float>(0.45 * std::cos(la) * std::sin(lo))};
    if (auto s = project_point_3d(cam, p)) out.emplace_back(to_screen(rect, *s), i);
  }
  return out;
}

TooltipBox tooltip_box(const HoverRows& rows, float x, float y, const plot::Rect2f& R) {
  TooltipBox b;
  float W = 60.0f;
  for (const auto& [k, v] : rows) {
    // Image rows take a fixed height and do not widen the box; other rows add 15 and need 6.5 per
    // byte of value. One image row and a 20-byte value give 83 high, 130 wide.
    if (k == "image") b.height += 68.0f;
    else {
      b.height += 15.0f;
      W = std::max(W, 6.5f * static_cast<float>(v.size()));
    }
  }
  b.width = W;
  b.left = x + 15.0f;
  if (b.left + W > R.max_x) b.left = std::max(R.min_x, x - W - 10.0f);
  b.top = y - 80.0f;
  if (b.top + b.height > R.max_y) b.top = std::min(R.max_y - b.height - 5.0f, y + 20.0f);
  // Checked last, so a box taller than the area keeps its top in view.
  if (b.top < R.min_y) b.top = R.min_y + 5.0f;
  return b;
}

plot::Rect2f hit_rect(std::size_t k, std::size_t n, double value, double max_value, plot::Point2f O, float w, float h,
                      bool vertical) {
  const float v = static_cast<float>(value);
  // Negative values count as zero length and values above max_value as full length; max_value must
  // not be zero.
  const float f = std::clamp(v / static_cast<float>(max_value), 0.0f, 1.0f);
  const float s = n <= 1 ? (vertical ? w : h) : (vertical ? w : h) / static_cast<float>(n);
  const float fk = static_cast<float>(k);
  if (vertical) {
    // Bars rise from the bottom edge; the margins make neighbours overlap by 0.3 s and leave a
    // zero bar something to hit. Entry k = 1 of 4 at half of max_value, with w = 400, h = 200 and
    // origin 0, 0, gives x 85 to 215 and y 95 to 205.
    const float x0 = O.x + fk * s, ey = O.y + h;
    return {x0 - 0.15f * s, ey - f * h - 0.05f * s, x0 + s + 0.15f * s, ey + 0.05f * s};
  }
  const float y0 = O.y + fk * s;
  return {O.x - 0.15f * s, y0 - 0.05f * s, O.x + f * w + 0.15f * s, y0 + s + 0.05f * s};
}

}  // namespace korv::viewer
