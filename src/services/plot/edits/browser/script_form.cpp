/*
 * Wraps script text in an element for the page body and writes C++ numbers, texts and lists as
 * script literals, so that the edits can place their settings ahead of the code that reads them.
 */
#include "services/plot/edits/browser/script_form.hpp"

#include "services/plot/edits/page_primitives.hpp"
#include "platform/text/numtext.hpp"

namespace korv::methods::browser {

std::string body_script(std::string page, std::string_view body) {
  std::string s;
  // 17 is "<script>" with 8 characters plus "</script>" with 9.
  s.reserve(body.size() + 17);
  s.append("<script>").append(body).append("</script>");
  return add_body_script(std::move(page), s);
}

void push_real(std::string& out, double v) { text::append_shortest(out, v); }

void push_text(std::string& out, std::string_view s) { push_script_string(out, s); }

void push_text_list(std::string& out, const std::vector<std::string_view>& list) {
  out += '[';
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i) out += ',';
    push_script_string(out, list[i]);
  }
  out += ']';
}

}  // namespace korv::methods::browser
