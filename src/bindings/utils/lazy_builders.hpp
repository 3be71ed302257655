#pragma once
// The state object of the fast export page.
#include <span>
#include <string>

namespace korv::capi {

// {"l":[labels],"v":[values with two decimals]}; labels are script-safe JSON
// strings. A non-finite value is written as null, so the assignment stays
// valid script.
void append_fast_state(std::string& out, std::span<const std::string> labels, std::span<const double> values);

}  // namespace korv::capi
