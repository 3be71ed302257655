#include "services/plot/statistical/common/chart_command.hpp"

#include "platform/diag.hpp"

namespace korv::plot {

void report_chart_failure(std::string_view what, const char* reason) {
  std::string line = "korvanth: ";
  line.append(what);
  line.append(" chart failed");
  if (reason != nullptr) {
    line.append(" (");
    line.append(reason);
    line.push_back(')');
  }
  line.push_back('\n');
  diag::write_line(line);
}

}  // namespace korv::plot
