#pragma once
// The escapers of page texts. Each has its own table and they are not
// interchangeable: the SVG writer also escapes the apostrophe, the title
// escaper does not, and escape_html leaves quotes alone.
#include <string>
#include <string_view>

namespace korv::text {

// & < > as entities.
std::string escape_html(std::string_view s);

// & < > " as entities; the apostrophe stays. The text comes back unchanged
// (moved, not copied) when it holds none of them.
std::string escape_html_quoted(std::string s);
void push_html_quoted(std::string& out, std::string_view s);

// The HTML escaper of annotation texts: the same table as escape_html_quoted.
std::string html_escape(std::string_view s);

// " & ' < > as entities, appended to out: every text of the SVG writers.
void push_xml_escaped(std::string& out, std::string_view s);
// The same written at p (room for 6 bytes per byte of s); returns the end.
char* write_xml_escaped(char* p, std::string_view s) noexcept;

// A complete JSON string literal (quotes included) that is also safe inside a
// <script> element: < > & are written as \u003c \u003e \u0026.
std::string json_quote(std::string_view s);
void hover_json_string(std::string& out, std::string_view s);
// A whole JSON text for a <script> element, written with the same escapes:
// in valid JSON < > & stand only inside strings, where the escapes read back
// as the same characters.
void push_json_script_safe(std::string& out, std::string_view json);

// Text placed inside a <style> element (colours, backgrounds): "<" is written
// as the CSS escape "\3c " so that no value can close the element.
void push_css_text(std::string& out, std::string_view s);
// A caller's whole style sheet: only "</style" (any case) is written as
// "<\/style", which CSS reads the same, so range queries such as
// "(width < 600px)" keep their meaning and the text cannot close the element.
void push_style_sheet(std::string& out, std::string_view s);

}  // namespace korv::text
