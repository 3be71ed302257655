// Compiled once per module file with KORV_BUILD_EDITION set to the number of
// its build; everything else is shared by all three files.
#include "services/registry/build_facts.hpp"

#ifndef KORV_BUILD_EDITION
#error "KORV_BUILD_EDITION names the build this file belongs to"
#endif

namespace korv::build {

Build this_build() noexcept { return static_cast<Build>(KORV_BUILD_EDITION); }

}  // namespace korv::build
