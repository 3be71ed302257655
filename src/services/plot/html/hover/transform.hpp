#pragma once
// Page edits: the marker edits every finisher and page method uses, and
// transform_page_deep, which applies one edit to a page and to every page
// nested in an iframe's srcdoc attribute.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace korv::plot::html {

// Byte search (markers are ASCII); npos when absent or when from lies past
// the end.
std::size_t find_text(std::string_view hay, std::string_view needle, std::size_t from = 0) noexcept;

// An attribute value with one level of the five entities undone (&amp;
// &lt; &gt; &quot; &#39;); any other "&" stays as it is.
std::string decode_entities(std::string_view v);

// A borrowed page edit: page text in, page text out. It refers to the callable
// it was made from, so it lives no longer than the call it is passed to.
class PageEdit {
 public:
  template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, PageEdit> &&
             std::is_invocable_r_v<std::string, const std::remove_reference_t<F>&, std::string>)
  PageEdit(F&& f) noexcept  // NOLINT: implicit by design
      : obj_(static_cast<const void*>(&f)), call_([](const void* o, std::string page) -> std::string {
          return (*static_cast<const std::remove_reference_t<F>*>(o))(std::move(page));
        }) {}

  std::string operator()(std::string page) const { return call_(obj_, std::move(page)); }

 private:
  const void* obj_;
  std::string (*call_)(const void*, std::string);
};

// Nested documents deeper than this are copied as they are: the edit reaches
// the outer page and this many levels of srcdoc pages below it.
inline constexpr int kMaxSrcdocDepth = 32;

// edit(page), then the same edit on each srcdoc document of the result, at any
// depth up to kMaxSrcdocDepth; every srcdoc value is written back encoded
// with the five entities.
std::string transform_page_deep(std::string page, PageEdit edit);

// Replaces the first occurrence of marker by replacement; the page comes back
// unchanged without the marker.
std::string replace_first(std::string page, std::string_view marker, std::string_view replacement);

// The marker edits. T is the full replacement of the marker: callers build it
// to end with the marker ("...</head>"), so its content lands before it.
struct MarkerEdit {
  std::string_view marker;
  std::string_view text;
  std::string operator()(std::string page) const { return replace_first(std::move(page), marker, text); }
};
inline MarkerEdit insert_before_head_end(std::string_view t) noexcept { return {"</head>", t}; }
inline MarkerEdit insert_before_body_end(std::string_view t) noexcept { return {"</body>", t}; }
inline MarkerEdit insert_before_svg_end(std::string_view t) noexcept { return {"</svg>", t}; }
// T is a complete rule that takes the place of the default background rule.
inline MarkerEdit replace_default_bg_rule(std::string_view t) noexcept { return {".zk-bg{fill:#ffffff}", t}; }

// T directly after the ">" that ends the first "<svg" tag.
std::string insert_after_svg_open(std::string page, std::string_view t);
struct SvgOpenEdit {
  std::string_view text;
  std::string operator()(std::string page) const { return insert_after_svg_open(std::move(page), text); }
};
inline SvgOpenEdit insert_after_svg_open_closure(std::string_view t) noexcept { return {t}; }

// The signed 32-bit decimal after the first key (key ends with its opening
// quote, as `width="`), up to the next quote; 0 when absent or malformed.
std::int32_t find_int_after(std::string_view tag, std::string_view key) noexcept;

// One pass over a page: each splice replaces page[pos, pos + len) by text.
// Splices must not overlap; they are applied in position order, splices at
// one position in the order given.
struct Splice {
  std::size_t pos;
  std::size_t len;
  std::string_view text;
};
std::string apply_splices(std::string_view page, std::span<Splice> splices);
// The same on the page's own buffer when the splices only grow it and its
// room holds the result: no second page in memory, and a page written in
// lent room stays there. Otherwise as apply_splices.
std::string apply_splices_in_place(std::string page, std::span<Splice> splices);

}  // namespace korv::plot::html
