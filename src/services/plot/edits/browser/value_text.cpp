// Value labels switched on with a format and position, or given a font.
// Both write the settings the shared value-label script reads.
#include "services/plot/edits/browser/browser_edits.hpp"
#include "services/plot/edits/browser/script_form.hpp"
#include "services/plot/settings/wrap_scripts.hpp"
#include "platform/text/numtext.hpp"

namespace korv::methods {

using browser::push_text;

// Assigns a new object, so settings from a script that ran earlier are dropped. A key whose
// argument is absent is left out, not set to an empty value. The comma after each pair may stay at
// the end, as in {angle:45,}, because script object literals allow it.
std::string edit_text_auto(std::string page, const Arg* a) {
  std::string s = "window.__zk_text__={";
  if (a[0].present) (s += "format:"), push_text(s, a[0].text), s += ',';
  if (a[1].present) (s += "position:"), push_text(s, a[1].text), s += ',';
  if (a[2].present) (s += "angle:"), text::append_int(s, a[2].integer), s += ',';
  if (a[3].present) (s += "font_size:"), text::append_int(s, a[3].integer), s += ',';
  if (a[4].present) (s += "color:"), push_text(s, a[4].text), s += ',';
  s += "};";
  s += settings::scripts::value_labels();
  return browser::body_script(std::move(page), s);
}

// Merges into what is already set, so a format or position given earlier survives while the keys
// named here are replaced. With nothing set yet it starts from an empty object.
std::string edit_text_font(std::string page, const Arg* a) {
  std::string s = "window.__zk_text__=Object.assign(window.__zk_text__||{},{";
  if (a[0].present) (s += "font_family:"), push_text(s, a[0].text), s += ',';
  if (a[1].present) (s += "font_size:"), text::append_int(s, a[1].integer), s += ',';
  if (a[2].present) (s += "color:"), push_text(s, a[2].text), s += ',';
  s += "});";
  s += settings::scripts::value_labels();
  return browser::body_script(std::move(page), s);
}

}  // namespace korv::methods
