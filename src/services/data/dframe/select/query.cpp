/*
 * Turns a short text expression into a row filter over a frame. The expression is cut at its one
 * combinator, each piece is parsed into a column name, an operator and a typed literal, and each
 * clause is then bound to its column. All syntax and type checks finish before the first row is
 * tested, which is why the row test itself can be noexcept and has no error path.
 */
#include "services/data/dframe/select/query.hpp"

#include <re2/re2.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_reduce.h>

#include <cmath>
#include <vector>

#include "platform/errors.hpp"
#include "services/data/dframe/series.hpp"

namespace korv::data {

namespace {

// \s of the clause syntax is Unicode white space; RE2's own \s is ASCII
// only, so the class is spelled out.
#define KORV_WS "[\\pZ\\x{9}-\\x{D}\\x{85}]"
// The two-character operators stand before > and <, because RE2 prefers the earlier alternative:
// with > first, "a>=3" would split into > and "=3". "age >= 30" yields age, >= and 30.
constexpr const char* kClausePattern = "^([A-Za-z_][A-Za-z0-9_]*)" KORV_WS "*(==|!=|>=|<=|>|<)" KORV_WS "*(.+)$";

// Unicode white space at either end, as the clause pattern's \s sees it.
std::string_view trim(std::string_view s) {
  // Static, so each pattern is compiled once. Sizes are in bytes: a no-break space is two bytes in
  // UTF-8 and is removed whole.
  static const RE2 lead("^(" KORV_WS "+)");
  static const RE2 trail("(" KORV_WS "+)$");
  re2::StringPiece m;
  if (RE2::PartialMatch(re2::StringPiece(s.data(), s.size()), lead, &m)) s.remove_prefix(m.size());
  if (RE2::PartialMatch(re2::StringPiece(s.data(), s.size()), trail, &m)) s.remove_suffix(m.size());
  return s;
}

// Holds borrowed pointers only; the frame and the clause vector must outlive it, and the vector
// must not grow once these exist.
struct Resolved {
  const Column* col;
  const QueryClause* clause;
};

// Reads the literal member that fits the column kind, relying on query_rows having matched the two
// kinds. A NaN cell fails every numeric test except !=, which it always passes.
bool clause_matches(const Resolved& r, std::size_t row) noexcept {
  const QueryLiteral& lit = r.clause->literal;
  const CompareOp op = r.clause->op;
  switch (r.col->kind()) {
    case ColKind::Num: {
      const double v = r.col->num_at(row), x = lit.num;
      switch (op) {
        case CompareOp::Eq: return v == x;
        case CompareOp::Ne: return v != x;
        case CompareOp::Gt: return v > x;
        case CompareOp::Lt: return v < x;
        case CompareOp::Ge: return v >= x;
        case CompareOp::Le: return v <= x;
      }
      return false;
    }
    case ColKind::Text: {
      const bool eq = r.col->text_at(row) == lit.text;
      return op == CompareOp::Eq ? eq : op == CompareOp::Ne ? !eq : false;
    }
    case ColKind::Bool: {
      const bool eq = r.col->bool_at(row) == lit.boolean;
      return op == CompareOp::Eq ? eq : op == CompareOp::Ne ? !eq : false;
    }
  }
  return false;
}

}  // namespace

QueryClause parse_query_clause(std::string_view piece) {
  const RE2 re(kClausePattern);
  const std::string_view t = trim(piece);
  re2::StringPiece name, op, lit;
  if (!RE2::FullMatch(re2::StringPiece(t.data(), t.size()), re, &name, &op, &lit))
    throw ValueError("cannot parse query clause '" + std::string(t) + "'");
  QueryClause c;
  c.column.assign(name.data(), name.size());
  const std::string_view o(op.data(), op.size());
  c.op = o == "==" ? CompareOp::Eq : o == "!=" ? CompareOp::Ne : o == ">=" ? CompareOp::Ge
       : o == "<=" ? CompareOp::Le : o == ">" ? CompareOp::Gt : CompareOp::Lt;
  const std::string_view l = trim(std::string_view(lit.data(), lit.size()));
  // The length test stops a lone quote from counting as both ends. Quoting decides the type: "5"
  // in quotes is text, a bare 5 is a number.
  if (l.size() >= 2 && ((l.front() == '"' && l.back() == '"') || (l.front() == '\'' && l.back() == '\''))) {
    c.literal.kind = ColKind::Text;
    c.literal.text.assign(l.substr(1, l.size() - 2));
  } else if (l == "True" || l == "False") {
    c.literal.kind = ColKind::Bool;
    c.literal.boolean = l == "True";
  } else if (const auto v = parse_number(l)) {
    c.literal.kind = ColKind::Num;
    c.literal.num = *v;
  } else {
    throw ValueError("invalid literal '" + std::string(l) + "'");
  }
  return c;
}

FrameData query_rows(const FrameData& f, std::string_view expr) {
  const bool has_and = expr.find(" and ") != std::string_view::npos;
  const bool has_or = expr.find(" or ") != std::string_view::npos;
  if (has_and && has_or)
    throw ValueError("query() supports a single combinator per expression: all 'and' or all 'or', not mixed");
  const bool any_mode = has_or;
  const std::string_view sep = has_or ? " or " : " and ";
  std::vector<QueryClause> clauses;
  // For "a > 1 or b == 2" the separator is found at 5, so the first piece is "a > 1" and the next
  // starts at 9. Without a separator the whole expression is one clause.
  for (std::size_t pos = 0;;) {
    const std::size_t at = expr.find(sep, pos);
    clauses.push_back(parse_query_clause(expr.substr(pos, at == std::string_view::npos ? expr.npos : at - pos)));
    if (at == std::string_view::npos) break;
    pos = at + sep.size();
  }
  std::vector<Resolved> res;
  res.reserve(clauses.size());
  for (const QueryClause& c : clauses) {
    const Column& col = column_by_name(f, c.column);
    // Kinds must be identical, so a bool column compared with 1 is an error, even when the frame
    // has no rows.
    if (col.kind() != c.literal.kind) throw ValueError("type mismatch comparing column '" + c.column + "'");
    if (col.kind() != ColKind::Num && c.op != CompareOp::Eq && c.op != CompareOp::Ne)
      throw ValueError("only ==/!= supported for column '" + c.column + "'");
    res.push_back({&col, &c});
  }
  const auto test = [&](std::size_t row) {
    if (any_mode) {
      for (const Resolved& r : res)
        if (clause_matches(r, row)) return true;
      return false;
    }
    for (const Resolved& r : res)
      if (!clause_matches(r, row)) return false;
    return true;
  };
  return filter_frame(f, std::size_t(f.nrows), test);
}

}  // namespace korv::data
