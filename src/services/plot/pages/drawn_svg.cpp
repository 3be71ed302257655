/*
 * Turns a chart page into one standalone SVG by letting a browser run it and reading back what was
 * drawn. drawn_picture plants two scripts in a copy of the page, has the browser dump the finished
 * document, and looks there for a pre element whose id was made at random for this call. The
 * answer in it is base64 over JSON and holds either an error text or the SVG with a list of what
 * it leaves out. When the browser route fails, one fallback gives the SVG from the page text with
 * a note, or a failure text for a canvas page.
 */
#include "services/plot/pages/drawn_svg.hpp"

#include <sys/random.h>

#include <cerrno>
#include <optional>
#include <utility>
#include <vector>

#include "platform/browser.hpp"
#include "platform/fs.hpp"
#include "platform/json/json.hpp"
#include "platform/net/base64.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/edits/script_marks.hpp"
#include "services/plot/html/hover/transform.hpp"
#include "services/plot/pages/chart_pages.hpp"

namespace korv::pages {
namespace {

#include "services/plot/pages/drawn_capture.inc"

using plot::html::find_text;
constexpr std::size_t npos = std::string_view::npos;

// The page's own time its scripts get before the picture is taken: load
// handlers and the short timers pages start with have run by then.
constexpr int kSettleMs = 300;

// The text is built on the first call and shared by later ones. s starts as "[", so size() > 1
// holds from the second entry on and puts a comma between entries, never before the first.
const std::string& marks_json() {
  static const std::string json = [] {
    std::string s = "[";
    for (const methods::ScriptMark& m : methods::script_marks()) {
      if (s.size() > 1) s += ',';
      s.append("[").append(text::json_quote(m.marker)).append(",").append(text::json_quote(m.method)).append("]");
    }
    return s + "]";
  }();
  return json;
}

// An id no text of the page can know beforehand, for the element the answer
// comes back in.
std::optional<std::string> answer_id() {
  // 12 bytes become 24 hex digits, so the id is 28 characters long. Hex digits, letters and a
  // hyphen need no escaping in the script string or in the id attribute that read_answer searches
  // for.
  unsigned char b[12];
  std::size_t got = 0;
  // getrandom may give fewer bytes than asked for or be interrupted by a signal; the loop goes on
  // from got until the array is full.
  while (got < sizeof b) {
    const ssize_t r = getrandom(b + got, sizeof b - got, 0);
    if (r < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    got += std::size_t(r);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id = "zkx-";
  for (unsigned char c : b) (id += kHex[c >> 4]) += kHex[c & 15];
  return id;
}

// The page with the maker script first in its head and the picture script
// last in its body.
std::string capture_page(std::string_view page, std::string_view id) {
  std::string maker = "<script>";
  maker.append(kMakerScript).append("</script>");
  std::string picture = "<script>";
  // kPictureScript must end where the first argument of its call begins: the marks table, the
  // quoted id and the wait in milliseconds are added here, and ");" closes the call.
  picture.append(kPictureScript).append(marks_json()).append(",\"").append(id).append("\",");
  picture.append(std::to_string(kSettleMs)).append(");</script>");

  std::string out;
  out.reserve(page.size() + maker.size() + picture.size());
  // The maker goes right after "<head>" (6 characters), ahead of the page's own head scripts.
  // Without that tag it goes behind the doctype, since a script before the doctype would put the
  // browser in quirks mode.
  std::size_t head = find_text(page, "<head>");
  if (head != npos) head += 6;
  else if (page.substr(0, 9) == "<!DOCTYPE" || page.substr(0, 9) == "<!doctype")
    head = page.find('>') == npos ? 0 : page.find('>') + 1;
  else head = 0;
  // The last "</body>" counts, as script text may hold an earlier one. Keeping body at or above
  // head stops the length body - head from wrapping around.
  std::size_t body = page.rfind("</body>");
  if (body == npos || body < head) body = page.size();
  out.append(page.substr(0, head)).append(maker).append(page.substr(head, body - head)).append(picture);
  out.append(page.substr(body));
  return out;
}

// Either error is set and the rest is empty, or svg holds the picture and left may have entries.
struct Answer {
  std::string svg;
  std::vector<std::pair<std::string, std::string>> left;  // (what, method or "")
  std::string error;
};

// Empty when the answer is missing or malformed; an Answer with error set when the script itself
// reported a failure. Base64 has no "<", so the first "</pre>" after the opening tag ends the
// text.
std::optional<Answer> read_answer(std::string_view dom, std::string_view id) {
  const std::string open = "<pre id=\"" + std::string(id) + "\">";
  const std::size_t at = find_text(dom, open);
  if (at == npos) return std::nullopt;
  const std::size_t from = at + open.size();
  const std::size_t to = find_text(dom, "</pre>", from);
  if (to == npos) return std::nullopt;
  std::optional<std::string> text = net::base64_decode_strict(dom.substr(from, to - from));
  if (!text || !fs::valid_utf8(*text)) return std::nullopt;
  Answer a;
  try {
    const json::Value v = json::parse(*text);
    if (const json::Value* e = v.find("error"); e && e->is_string()) {
      a.error = e->str();
      return a;
    }
    const json::Value* svg = v.find("svg");
    if (!svg || !svg->is_string()) return std::nullopt;
    a.svg = svg->str();
    if (const json::Value* left = v.find("left"); left && left->is_array())
      for (const json::Value& item : left->items()) {
        // An entry of the wrong shape is passed over and costs only its words in the note, not the
        // picture.
        if (!item.is_array() || item.items().size() != 2 || !item.items()[0].is_string()) continue;
        // only a method of the table is named; anything else is a page script
        const json::Value& m = item.items()[1];
        std::string name;
        for (const methods::ScriptMark& mark : methods::script_marks())
          if (m.is_string() && mark.method == m.str()) name = m.str();
        a.left.emplace_back(item.items()[0].str(), std::move(name));
      }
  } catch (const json::Error&) {
    return std::nullopt;
  }
  // The picture is the browser's serialisation of SVG elements only; a text
  // that is not one is no picture.
  if (a.svg.compare(0, 4, "<svg") != 0 || find_text(a.svg, "<script") != npos) return std::nullopt;
  return a;
}

// One name gives "a", two give "a and b", three give "a, b and c"; an empty list leaves out as it
// was.
void append_names(std::string& out, const std::vector<std::string>& names) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i) out += i + 1 == names.size() ? " and " : ", ";
    out += names[i];
  }
}

// "the controls (range_slider and export_button) and the animation (pulse;
// its marks are drawn at rest)"
std::string left_out_text(const std::vector<std::pair<std::string, std::string>>& left) {
  // The row order is the order of the phrases in the note. Only kinds with a row are named, so a
  // new kind from the picture script needs one here.
  static constexpr std::pair<std::string_view, std::string_view> kKinds[] = {
      {"controls", "the controls"},
      {"animation", "the animation"},
      {"frame", "the frame around the chart"},
      {"canvas", "the canvas"},
      {"framed page", "the framed page"},
      {"media", "the video or sound"},
      {"embedded", "the HTML inside the chart"},
      {"picture", "the background picture"},
  };
  std::vector<std::string> items;
  for (const auto& [kind, phrase] : kKinds) {
    std::vector<std::string> names;
    // However many nameless entries a kind has, they give one "a page script", placed last:
    // range_slider and a nameless control become "the controls (range_slider and a page script)".
    bool unnamed = false;
    for (const auto& [what, method] : left) {
      if (what != kind) continue;
      if (method.empty()) unnamed = true;
      else names.push_back(method);
    }
    if (unnamed) names.emplace_back("a page script");
    if (names.empty()) continue;
    std::string item(phrase);
    item += " (";
    append_names(item, names);
    if (kind == "animation") item += "; its marks are drawn at rest";
    items.push_back(item + ")");
  }
  std::string out;
  append_names(out, items);
  return out;
}

std::string static_note(std::string_view call, std::string_view why, std::string_view page) {
  const std::vector<std::string_view> methods = methods::methods_drawn_by_scripts(page);
  std::string line = "korvanth: ";
  line.append(call).append(": ").append(why);
  if (methods.empty()) {
    line += "; the picture is the chart as the page text holds it";
  } else {
    line += "; the picture leaves out what the page's scripts and styles draw for ";
    append_names(line, std::vector<std::string>(methods.begin(), methods.end()));
  }
  return line + "\n";
}

}  // namespace

bool drawn_on_canvas(std::string_view page) {
  return find_text(page, "<svg") == npos && find_text(page, "<canvas") != npos;
}

Picture drawn_picture(std::string_view page, std::string_view call) {
  const std::optional<std::string_view> span = extract_svg(page);
  Picture p;
  if (!span && !drawn_on_canvas(page)) return p;
  // Without the browser's picture an SVG page gives its own SVG and a note of
  // why; a canvas page has no such text and gives the why as its failure.
  auto fallback = [&](std::string why) {
    // An empty why means nothing is lost, so no note is written. The lambda moves p out, so each
    // call to it must be the return value.
    if (span) {
      p.svg = standalone_svg(page, *span);
      if (!why.empty()) p.note = static_note(call, why, page);
    } else {
      p.failure = std::string(call) + ": the chart is drawn on a canvas, which only a browser can turn into a picture, "
                  "and " + why + "; save_html writes the page itself";
    }
    return std::move(p);
  };
  const browser::Choice choice = browser::find();
  if (!choice.path) {
    if (choice.unusable)
      return fallback("KORV_CHROMIUM names " + json::quoted_excerpt(*choice.unusable) + ", which is no program to run");
    // No known method draws by script here, so the SVG in the page text will do without a note. A
    // canvas page goes on to the failure below.
    if (span && methods::methods_drawn_by_scripts(page).empty()) return fallback({});
    return fallback("no browser to run the page's scripts (put chromium on PATH or name one in KORV_CHROMIUM)");
  }
  const std::optional<std::string> id = answer_id();
  if (!id) return fallback("no random source for the browser's answer");
  const PageSize size = chart_size(page);
  const browser::Dump dump = browser::dump_dom(*choice.path, capture_page(page, *id), size.width, size.height);
  // Tested before ok, because a stop is no browser failure: falling back would hand the caller a
  // picture to write.
  if (dump.stopped) {
    p.stopped = true;
    return p;
  }
  const std::string who = "the browser " + json::quoted_excerpt(*choice.path);
  if (!dump.ok) return fallback(who + " " + dump.failure);
  std::optional<Answer> a = read_answer(dump.dom, *id);
  if (!a) return fallback(who + " gave no picture of the page");
  if (!a->error.empty()) return fallback(who + " could not draw the page (" + json::quoted_excerpt(a->error) + ")");
  p.svg = std::move(a->svg);
  // An empty left gives an empty text, and the note then stays empty too.
  if (const std::string left = left_out_text(a->left); !left.empty())
    p.note = "korvanth: " + std::string(call) + ": the picture leaves out " + left + "\n";
  return p;
}

}  // namespace korv::pages
