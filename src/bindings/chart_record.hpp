#pragma once
#include <string>
#include <string_view>

namespace korv {

// The native record of every Python `Chart`: the whole page and a static
// documentation text that is never owned.
struct ChartRecord {
  std::string html;
  std::string_view doc;
};

}  // namespace korv
