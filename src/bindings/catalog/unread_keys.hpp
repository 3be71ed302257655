#pragma once
// After a chart call: the one line that names what its payload held and the
// call did not read, measured against the accepted-key table of the family
// variant drawn.
#include <string_view>

#include "services/registry/call_audit.hpp"

namespace korv::catalog {

// `called` is the name the caller used, `resolved` the registry row's name,
// `page` what the call returned. Writes at most one line for the keys and
// the variant word, and the chart input's parse failure line (which then
// says when no chart was drawn).
// An empty page is explained on that line ("no chart drawn" and the keys
// that would draw), unless `handler_spoke`: the handler wrote its own line.
void report_chart_call(std::string_view called, std::string_view resolved, audit::CallAudit& a, std::string_view page,
                       bool handler_spoke);

}  // namespace korv::catalog
