#pragma once
// The bounded query language: comparisons of one column with one literal,
// joined by a single combinator.
#include <string>
#include <string_view>

#include "services/data/dframe/mod.hpp"

namespace korv::data {

enum class CompareOp : std::uint8_t { Eq, Ne, Gt, Lt, Ge, Le };

struct QueryLiteral {
  ColKind kind;
  double num = 0;
  std::string text;
  bool boolean = false;
};

struct QueryClause {
  std::string column;
  CompareOp op;
  QueryLiteral literal;
};

QueryClause parse_query_clause(std::string_view piece);
FrameData query_rows(const FrameData& f, std::string_view expr);

}  // namespace korv::data
