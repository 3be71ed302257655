// The fast export handle of the C interface: labels and values to a whole
// bar-chart page in one call.
#include <string>
#include <vector>

#include "bindings/utils/c_frame.hpp"
#include "bindings/utils/lazy_builders.hpp"
#include "services/plot/html/fast_builders.hpp"
#include "services/plot/statistical/common/page_budget.hpp"

namespace {

struct FastExport {
  std::string title;
  int32_t width = 0, height = 0;
};

}  // namespace

// A null title gives a null handle. The title is copied into the object, so the caller's text may
// go afterwards.
KORV_EXPORT void* korv_fast_export_create(int32_t width, int32_t height, const char* title) {
  if (!title) return nullptr;
  return korv::capi::guarded(
      [&] { return static_cast<void*>(korv::capi::made_handle(new FastExport{korv::capi::c_text(title), width, height},
                                                                    korv::capi::HandleKind::fast_export)); });
}

// The handle check comes before the delete: a null handle, or one that handle_freed does not
// confirm, is left alone.
KORV_EXPORT void korv_fast_export_destroy(void* handle) {
  if (!handle ||
      !korv::capi::handle_freed(handle, korv::capi::HandleKind::fast_export, "korv_fast_export_destroy"))
    return;
  korv::capi::guarded([&] { delete static_cast<FastExport*>(handle); });
}

// Null arrays give null even when count is 0; with valid pointers and a live handle, a count of 0
// gives an empty string instead. Otherwise both arrays must hold at least count entries, and the
// handle must stay alive until the call returns, as the title is read from it.
KORV_EXPORT char* korv_fast_build_html(void* handle, const char* const* labels, const double* values, size_t count) {
  if (!handle || !labels || !values) return nullptr;
  if (!korv::capi::handle_live(handle, korv::capi::HandleKind::fast_export, "korv_fast_build_html")) return nullptr;
  const auto* h = static_cast<const FastExport*>(handle);
  return korv::capi::guarded([&] {
    if (count == 0) return korv::capi::new_c_string("");
    const std::vector<std::string> l = korv::capi::c_texts(labels, count);
    const std::vector<double> v(values, values + count);
    std::string page;
    auto draw = [&](std::span<const std::string> kl, std::span<const double> kv, std::span<const std::size_t>,
                    std::string& out) {
      // Drawing and state are made from the spans passed in, not from l and v, so both describe
      // the same items whatever selection draw is called with.
      const std::string svg = korv::plot::fast_page_svg(kv);
      std::string state;
      korv::capi::append_fast_state(state, kl, kv);
      out = korv::plot::fast_page(h->title, svg, state);
    };
    korv::plot::draw_items_page_held("korv_fast_build_html", l, v, page, draw,
                                     korv::plot::AxisItems{korv::plot::kFastPageColumns, "bars"});
    return korv::capi::new_c_string(page);
  });
}
