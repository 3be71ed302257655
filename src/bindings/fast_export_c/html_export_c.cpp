// The export handle of the C interface: a title, an SVG and optional data
// wrapped into the stand-alone page, returned or saved beside s.css and s.js.
#include <filesystem>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "bindings/utils/c_frame.hpp"
#include "bindings/utils/chart_state.hpp"
#include "platform/fs.hpp"
#include "services/plot/html/export_page.hpp"

namespace {

using korv::capi::c_text;
using korv::capi::guarded;
using korv::capi::HandleKind;

struct HtmlExportHandle {
  korv::plot::HtmlExport page;
  std::optional<korv::capi::ChartState> state;
};

HtmlExportHandle* create(int32_t width, int32_t height, std::string title, uint8_t theme) {
  auto* h = korv::capi::made_handle(new HtmlExportHandle(), HandleKind::html_export);
  h->page.title = std::move(title);
  h->page.width = width;
  h->page.height = height;
  h->page.theme = theme == 1 || theme == 2 ? theme : 0;
  return h;
}

// The handle of a call, or nullptr (said) when it was freed or is no export
// handle.
HtmlExportHandle* live(void* handle, const char* call) {
  return korv::capi::handle_live(handle, HandleKind::html_export, call) ? static_cast<HtmlExportHandle*>(handle)
                                                                        : nullptr;
}

// The side-file folder: the path's parent, "." for a bare name.
std::string side_folder(const std::string& path) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  return parent.empty() ? std::string(".") : parent.string();
}

}  // namespace

KORV_EXPORT void* korv_html_export_create(int32_t width, int32_t height, const char* title, uint8_t theme) {
  if (!title) return nullptr;
  return guarded([&] { return static_cast<void*>(create(width, height, c_text(title), theme)); });
}
KORV_EXPORT void* korv_html_export_create_dark(int32_t width, int32_t height) {
  return guarded([&] { return static_cast<void*>(create(width, height, "Korvanth", 1)); });
}
KORV_EXPORT void* korv_html_export_create_light(int32_t width, int32_t height) {
  return guarded([&] { return static_cast<void*>(create(width, height, "Korvanth", 0)); });
}
KORV_EXPORT void korv_html_export_free(void* handle) {
  if (!handle || !korv::capi::handle_freed(handle, HandleKind::html_export, "korv_html_export_free")) return;
  guarded([&] { delete static_cast<HtmlExportHandle*>(handle); });
}

KORV_EXPORT void korv_html_export_set_data(void* handle, const char* const* labels, const double* values,
                                           size_t count) {
  if (!handle || !labels || !values) return;
  HtmlExportHandle* h = live(handle, "korv_html_export_set_data");
  if (!h) return;
  // Both lists are read before either is replaced, so a count the process
  // cannot hold leaves the handle as it was.
  guarded([&] {
    std::vector<double> v;
    v.reserve(count);
    std::vector<std::string> l = korv::capi::c_texts(labels, count);
    v.assign(values, values + count);
    h->page.labels.swap(l);
    h->page.values.swap(v);
  });
}

KORV_EXPORT bool korv_html_export_set_state_json(void* handle, const char* json) {
  if (!handle || !json) return false;
  HtmlExportHandle* h = live(handle, "korv_html_export_set_state_json");
  if (!h) return false;
  return guarded([&] {
    auto state = korv::capi::parse_chart_state(c_text(json));
    if (!state) return false;
    h->state = std::move(state);
    return true;
  });
}

KORV_EXPORT void korv_html_export_set_svg(void* handle, const char* svg) {
  if (!handle || !svg) return;
  HtmlExportHandle* h = live(handle, "korv_html_export_set_svg");
  if (!h) return;
  guarded([&] { h->page.svg = c_text(svg); });
}

KORV_EXPORT void korv_html_export_set_title(void* handle, const char* title) {
  if (!handle || !title) return;
  HtmlExportHandle* h = live(handle, "korv_html_export_set_title");
  if (!h) return;
  guarded([&] { h->page.title = c_text(title); });
}

KORV_EXPORT char* korv_html_export_build(void* handle) {
  if (!handle) return nullptr;
  const HtmlExportHandle* h = live(handle, "korv_html_export_build");
  if (!h) return nullptr;
  return guarded(
      [&] { return korv::capi::new_c_string(korv::plot::build_export_page(h->page, "korv_html_export_build")); });
}
KORV_EXPORT char* korv_html_export_build_fast(void* handle) __attribute__((alias("korv_html_export_build")));

// The page path is checked before anything is written, so a refused save
// leaves no side files behind; each file lands whole (temporary + rename).
// Side files already beside the page are replaced.
KORV_EXPORT bool korv_html_export_save(void* handle, const char* path) {
  if (!handle || !path) return false;
  const HtmlExportHandle* h = live(handle, "korv_html_export_save");
  if (!h) return false;
  return guarded([&] {
    const std::string page_path = c_text(path);
    if (page_path.empty() || page_path.back() == '/') return false;
    const std::string folder = side_folder(page_path);
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) return false;
    try {
      korv::fs::write_file_atomic(folder + "/s.css", korv::plot::export_stylesheet(), false);
      korv::fs::write_file_atomic(folder + "/s.js", korv::plot::export_script(), false);
      korv::fs::write_file_atomic(page_path, korv::plot::build_export_page(h->page, "korv_html_export_save"), false);
    } catch (const std::bad_alloc&) {
      throw;  // said by the guard, as every export's shortage is
    } catch (const std::length_error&) {
      throw;
    } catch (const std::exception&) {
      return false;
    }
    return true;
  });
}
