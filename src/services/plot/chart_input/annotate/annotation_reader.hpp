#pragma once
// Reader of the option "annotations": objects or 13-element arrays.
#include <vector>

#include "platform/json/json.hpp"
#include "services/plot/chart_input/annotate/annotation.hpp"

namespace korv::plot {

// The value of "annotations" (never null); throws json::Error without
// position on the first bad element.
std::vector<Annotation> read_annotations(const json::Value& v);

// One element of that list.
Annotation read_annotation(const json::Value& element);

}  // namespace korv::plot
