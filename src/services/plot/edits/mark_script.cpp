// The script element of the overlay injectors.
#include "services/plot/edits/mark_script.hpp"

#include "services/plot/edits/page_primitives.hpp"

namespace korv::methods::overlay {

// The negated test sends NaN to 0, as each comparison with NaN is false; v <= 0 would let it
// through.
double clamp01(double v) { return !(v > 0) ? 0.0 : v > 1 ? 1.0 : v; }

std::string add_overlay(std::string page, std::string_view global, std::string_view config, std::string_view body,
                        bool stack) {
  std::string sc;
  // The global's name is written twice, hence the factor 2; 128 leaves room for the fixed text
  // between the parts.
  sc.reserve(kStackHelper.size() + kHelpers.size() + 2 * global.size() + config.size() + body.size() + 128);
  sc.append("<script>");
  if (stack) sc.append(kStackHelper);
  // The config goes in unchanged, so it must already be a valid script expression.
  sc.append("window.").append(global).append("=").append(config);
  sc.append(";(function(){var g=window.").append(global);
  sc.append(";if(!g)return;var svg=document.querySelector('svg');if(!svg)return;");
  sc.append(kHelpers).append(body).append("})()</script>");
  return add_body_script(std::move(page), sc);
}

}  // namespace korv::methods::overlay
