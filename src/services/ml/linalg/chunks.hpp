#pragma once
// The fixed-size chunk loop of the ML kernels: the platform's own.
#include "platform/sync/chunked_reduce.hpp"

namespace korv::ml {

using par::for_each_chunk;

}  // namespace korv::ml
