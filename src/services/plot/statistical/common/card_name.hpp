#pragma once
// The name a mark's card opens with: what it belongs to and what it is,
// joined by a dash ("2007 — Kuwait", "North — Q1"), either alone where the
// other is empty. Every family names its marks' cards through here, so
// that cards read alike across the charts.
#include <string>
#include <string_view>

namespace korv::plot {

// Sets `out` to the plain text.
void card_name(std::string& out, std::string_view owner, std::string_view item);
// Appends the text escaped for markup.
void append_card_name(std::string& out, std::string_view owner, std::string_view item);
// Appends ` data-lbl="..."` (escaped), nothing where both are empty.
void append_card_label(std::string& out, std::string_view owner, std::string_view item);

}  // namespace korv::plot
