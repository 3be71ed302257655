#include "services/plot/statistical/common/page_budget.hpp"

#include "platform/diag.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/statistical/common/legend.hpp"

namespace korv::plot {

void push_tip_text(std::string& out, std::string_view text, std::size_t& left_out) {
  const std::string_view kept = cut_name(text, kTipTextCut);
  left_out += text.size() - kept.size();
  text::push_xml_escaped(out, kept);
}

void report_tip_cut(std::string_view chart, std::size_t left_out) {
  if (left_out == 0) return;
  diag::write_line("korvanth: " + std::string(chart) + " tooltip titles keep the first " +
                   std::to_string(kTipTextCut) + " bytes of each name and label (" + std::to_string(left_out) +
                   " bytes left out)\n");
}

void report_leading_drawn(std::string_view chart, std::string_view verb, std::size_t drawn, std::size_t total,
                          std::string_view items, std::string_view why) {
  if (drawn >= total) return;
  diag::write_line("korvanth: " + std::string(chart) + " " + std::string(verb) + " its first " +
                   std::to_string(drawn) + " of " + std::to_string(total) + " " + std::string(items) + " (" +
                   std::to_string(total - drawn) + " left out: " + std::string(why) + ")\n");
}

}  // namespace korv::plot
