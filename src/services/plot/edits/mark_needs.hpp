#pragma once
// Which data marks a page holds, and which of them each page-script method
// draws on: a method whose marks the page lacks would add a script that
// draws nothing, so the call says so instead.
#include <string_view>

#include "services/plot/edits/method_args.hpp"

namespace korv::methods {

enum MarkKind : unsigned {
  BAR_MARKS = 1,    // rect elements with data-idx and data-v or data-y
  VALUE_MARKS = 2,  // any element with data-idx and data-v or data-y
  POINT_MARKS = 4,  // elements with data-idx, data-x and data-y
  LINE_POINTS = 8,  // a line's polyline with its values in data-pts
  POLYLINES = 16,   // any polyline
};

// The kinds of marks found in the page and in the pages of its frames.
unsigned page_mark_kinds(std::string_view page);

struct MarkNeed {
  unsigned kinds;         // the method draws when the page has one of these
  std::string_view what;  // those marks, as the diagnostic names them
};

// The marks a method's page edit draws on; null for an edit that needs none.
const MarkNeed* mark_need_of(EditFn edit);

}  // namespace korv::methods
