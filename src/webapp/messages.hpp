#pragma once
// The server-to-browser update: the element id "<output>-wrap" and its HTML.
#include <string>

namespace korv::webapp {
struct AppUpdateMessage {
  std::string id;
  std::string html;
};
}  // namespace korv::webapp
