#pragma once
// The horizontal row frame shared by the six inline bullet variants: each
// variant supplies the marks of one row.
#include <cstddef>
#include <string>

#include "services/plot/statistical/bullet/bullet_record.hpp"

namespace korv::plot {

using BulletRowWriter = void (*)(std::string& svg, const BulletRows& rows, std::size_t i, double scale_max,
                                 bool show_text);

struct BulletInlineVariant {
  std::size_t bytes_per_row;  // page estimate, besides the row's label
  BulletRowWriter row;
};

extern const BulletInlineVariant BULLET_BASIC_ROWS;
extern const BulletInlineVariant BULLET_STACKED_ROWS;
extern const BulletInlineVariant BULLET_SEGMENTED_ROWS;
extern const BulletInlineVariant BULLET_MINIMAL_ROWS;
extern const BulletInlineVariant BULLET_DOT_ROWS;
extern const BulletInlineVariant BULLET_COMPARE_ROWS;

}  // namespace korv::plot
