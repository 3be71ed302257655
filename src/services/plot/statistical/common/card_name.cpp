#include "services/plot/statistical/common/card_name.hpp"

#include "platform/text/escape.hpp"

namespace korv::plot {

namespace {
constexpr std::string_view kJoin = " \xe2\x80\x94 ";
}  // namespace

void card_name(std::string& out, std::string_view owner, std::string_view item) {
  out.assign(owner);
  if (!owner.empty() && !item.empty()) out.append(kJoin);
  out.append(item);
}

void append_card_name(std::string& out, std::string_view owner, std::string_view item) {
  text::push_xml_escaped(out, owner);
  if (!owner.empty() && !item.empty()) out.append(kJoin);
  text::push_xml_escaped(out, item);
}

void append_card_label(std::string& out, std::string_view owner, std::string_view item) {
  if (owner.empty() && item.empty()) return;
  out.append(" data-lbl=\"");
  append_card_name(out, owner, item);
  out.push_back('"');
}

}  // namespace korv::plot
