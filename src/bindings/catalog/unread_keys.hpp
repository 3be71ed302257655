#pragma once
// After a chart call: the one line that names what its payload held and the
// call did not read, measured against the accepted-key table of the family
// variant drawn.
#include <string_view>

#include "services/registry/call_audit.hpp"

namespace korv::catalog {

// Whether the variant reads the key, as far as measured: false only for an
// option that some other variants of the family read and this one does not.
bool option_read_by(std::string_view family, std::string_view variant, std::string_view key);
// Whether the variant's reading of options was measured.
bool variant_measured(std::string_view family, std::string_view variant);
// A key of the chart options record.
bool is_option_key(std::string_view key);

// `called` is the name the caller used, `resolved` the registry row's name,
// `page` what the call returned. Writes at most one line for the keys and
// the variant word, and the chart input's parse failure line (which then
// says when no chart was drawn).
// An empty page is explained on that line ("no chart drawn" and the keys
// that would draw), unless `handler_spoke`: the handler wrote its own line.
void report_chart_call(std::string_view called, std::string_view resolved, audit::CallAudit& a, std::string_view page,
                       bool handler_spoke);

}  // namespace korv::catalog
