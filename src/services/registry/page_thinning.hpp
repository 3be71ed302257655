#pragma once
// How each chart call draws a page past its budget, declared once beside its
// call row and registered at load: the forms its renderer thins its marks
// by (services/plot/statistical/common/draw_allowance.hpp says how), or the
// leading cut, where the door draws the request's leading items.
#include <string_view>

#include "platform/registry/registry.hpp"

namespace korv {

// A call's forms, one bit each.
enum ThinForm : unsigned {
  kLeadingCut = 0,     // not thinned: its request is cut to its leading items
  kFoldForm = 1u,      // parts of a whole: those left out fold into one "Other (N items)"
  kDecimateForm = 2u,  // a series along an axis: each pixel column's first, last, least and greatest
  kSampleForm = 4u,    // points over statistics: a sample drawn, every statistic of all
  kBlockForm = 8u,     // cells: drawn in blocks
  kStepForm = 16u,     // consecutive steps merged, their running total kept
  kLargestForm = 32u,  // items ranked by size (words, sets): the greatest drawn, the rest left out
};

struct ThinningRow {
  std::string_view call;  // the call row's registry name
  unsigned forms;
};

inline constinit reg::List<ThinningRow> thinning_registry{};

// The row of a registry name; none where the call declared nothing.
const ThinningRow* find_thinning(std::string_view call) noexcept;
// Its forms, kLeadingCut where it declared none.
inline unsigned thinning_forms(std::string_view call) noexcept {
  const ThinningRow* r = find_thinning(call);
  return r ? r->forms : kLeadingCut;
}

}  // namespace korv

#define KORV_THINNING_(id, NAME, FORMS)                                                       \
  namespace {                                                                                 \
  const ::korv::ThinningRow korv_thinning_##id{NAME, FORMS};                                  \
  ::korv::reg::Registrar<::korv::ThinningRow> korv_thinning_reg_##id(::korv::thinning_registry, \
                                                                       korv_thinning_##id);      \
  }
// Declares the forms of the call registered as ID (KORV_REGISTER_CALL(ID, ...)).
#define KORV_THINNING(ID, FORMS) KORV_THINNING_(ID, #ID, FORMS)
