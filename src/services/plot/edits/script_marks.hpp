#pragma once
// Which methods' marks on a page only the page's own browser draws: the
// fragments (scripts, style rules, HTML beside the svg) that the methods and
// the finisher's options leave on a page carry recognisable texts, their
// configuration globals and once-guards first. A picture cut from the page
// text alone leaves those marks out; a picture taken from a browser names
// the ones it still cannot hold.
#include <span>
#include <string_view>
#include <vector>

namespace korv::methods {

struct ScriptMark {
  std::string_view marker;  // a text only this method's fragment holds
  std::string_view method;  // the first name of its alias group
};

// In the order a search for one fragment's maker should try them.
std::span<const ScriptMark> script_marks();

// The methods whose markers stand in the page, each once, in table order.
std::vector<std::string_view> methods_drawn_by_scripts(std::string_view page);

}  // namespace korv::methods
