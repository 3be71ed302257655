// The `chord` command and catalog entry: a square flow matrix between the
// labelled groups.
#include <algorithm>
#include <array>
#include <exception>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/diag.hpp"
#include "services/common/compensated_sum.hpp"
#include "services/plot/statistical/chord/common/chord_layout.hpp"
#include "services/plot/statistical/common/draw_allowance.hpp"
#include "services/plot/statistical/common/negative_sizes.hpp"
#include "services/plot/statistical/common/page_budget.hpp"
#include "services/registry/build_facts.hpp"
#include "services/registry/call_registry.hpp"
#include "services/registry/page_thinning.hpp"
#include "services/plot/chart_input/parse/chart_input.hpp"
#include "services/plot/statistical/chord/chord_record.hpp"
#include "services/plot/statistical/common/variant_match.hpp"
#include "services/plot/utils/chart_readers.hpp"
#include "services/plot/utils/finish.hpp"
#include "services/plot/statistical/common/chart_command.hpp"

namespace korv::plot {
namespace {

using SV = std::string_view;

constexpr std::array<SV, 2> kBasic{"default", "classic"};
constexpr std::array<SV, 2> kRibbon{"wide", "thick"};
constexpr std::array<SV, 2> kArc{"ring", "outer"};
constexpr std::array<SV, 2> kMono{"monochrome", "single"};
constexpr std::array<SV, 3> kDirected{"asymmetric", "flow_direction", "arrows"};

constexpr std::array<ChartVariant, 5> kVariants{{
    {"basic", kBasic}, {"ribbon", kRibbon}, {"arc", kArc}, {"mono", kMono}, {"directed", kDirected},
}};

// The earlier build: a gradient form second, and no directed form.
constexpr std::array<SV, 2> kEarlierGradient{"flow", "color"};
constexpr std::array<ChartVariant, 5> kEarlierVariants{{
    {"basic", kBasic}, {"gradient", kEarlierGradient}, {"ribbon", kRibbon}, {"arc", kArc}, {"mono", kMono},
}};
constexpr std::array<ChordVariant, 5> kEarlierDraws{CHORD_BASIC, CHORD_GRADIENT, CHORD_RIBBON, CHORD_ARC, CHORD_MONO};

std::span<const ChartVariant> build_table() {
  if (build::is_earlier()) return kEarlierVariants;
  return kVariants;
}

std::span<const ChartVariant> variants_op() { return build_table(); }
const ChartFamily kChordFamily{"chord", &variants_op, &default_basic_variant};

// The flows of n groups are n × n cells, each a sub-arc of the layout (and
// in the earlier build's gradient form a gradient of the page): past this
// many groups a page would take gigabytes, and the ring a pixel a group.
constexpr std::size_t kMaxChordGroups = 1000;

// One line when the matrix does not pair with the labels, rows by labels
// and cells by labels: short rows read as 0 and the rest is left out, as
// always, but not without a word.
void report_not_square(std::size_t labels, const std::vector<std::vector<double>>& matrix) {
  const std::size_t n = std::min(labels, matrix.size());
  std::size_t odd = n;
  for (std::size_t i = 0; i < n && odd == n; ++i)
    if (matrix[i].size() != labels) odd = i;
  if (matrix.size() == labels && odd == n) return;
  std::string line = "korvanth: chord chart: the matrix is not square for its ";
  line += std::to_string(labels);
  line += labels == 1 ? " label: " : " labels: ";
  if (matrix.size() != labels) {
    line += std::to_string(matrix.size());
    line += matrix.size() == 1 ? " row" : " rows";
    if (odd < n) line += ", ";
  }
  if (odd < n) {
    line += "row ";
    line += std::to_string(odd);
    line += " has ";
    line += std::to_string(matrix[odd].size());
    line += matrix[odd].size() == 1 ? " cell" : " cells";
  }
  line += "; missing cells read as 0, and rows and cells past the labels are left out\n";
  diag::write_line(line);
}

// A ribbon's bytes at most, with its card: past the page's budget in them,
// fewer groups.
constexpr std::size_t kRibbonBytes = 260;

// Past the draw's allowance (or the cap of groups) the groups of least flow
// fold into one "Other (N items)" group, its row and column the sums of
// theirs, so every group's total is its whole row and every flow is drawn;
// fewer groups are kept while their ribbons pass what the page's budget
// holds (n groups draw up to n^2 / 2).
struct FoldedChord {
  std::vector<std::string> labels;
  std::vector<std::vector<double>> matrix;
  std::vector<std::uint32_t> palette;
};

std::optional<FoldedChord> fold_chord_groups(ChordInput& in, std::span<const std::vector<double>> matrix,
                                             std::span<const std::uint32_t> palette, std::size_t request_bytes) {
  const std::size_t keep = draw_allowance();
  const std::size_t n = std::min(in.labels.size(), matrix.size());
  // outside a cut only the cap folds, the ribbons all drawn
  const bool capped = keep == kNoAllowance;
  if (capped && n <= kMaxChordGroups) return std::nullopt;
  // each flow a link from its row's group to its column's
  std::vector<double> totals(n);
  std::vector<std::int32_t> from, to;
  std::vector<double> flows;
  std::size_t ribbons = 0;
  for (std::size_t i = 0; i < n; ++i) {
    CompensatedSum t;
    // (cells past a short row read as 0: a row of 5 beside 20,000 groups is 5)
    for (std::size_t j = 0, row = std::min(n, matrix[i].size()); j < row; ++j) {
      const double v = chord_cell(matrix, i, j);
      t += v;
      if (!(v > 0)) continue;
      from.push_back(std::int32_t(i));
      to.push_back(std::int32_t(j));
      flows.push_back(v);
      ribbons += j >= i || !(chord_cell(matrix, j, i) > 0);
    }
    totals[i] = t.value();
  }
  const std::size_t most = std::min(keep, kMaxChordGroups);
  const std::size_t room =
      capped ? kNoAllowance / 2 : std::max<std::size_t>(page_budget(request_bytes) / kRibbonBytes, 2);
  if (n <= most && ribbons <= room) {
    note_thinned(n, n, "groups", kFoldForm);
    note_thinned(ribbons, ribbons, "ribbons", kFoldForm);
    return std::nullopt;
  }
  // (a pair's flows each way are two links: two a ribbon)
  const GraphFold f = plan_graph_fold(totals, {}, from, to, flows, most, 2 * room);
  if (capped)
    diag::write_line("korvanth: chord chart draws " + std::to_string(f.kept.size()) + " of " + std::to_string(n) +
                     " groups (" + std::to_string(n - f.kept.size()) +
                     " folded into 'Other': the cap of groups whose n by n flows it lays out)\n");
  const std::size_t d = f.drawn_nodes();
  FoldedChord c;
  c.labels = drawn_names(f, in.labels);
  c.palette = drawn_colours(f, palette);
  c.matrix.assign(d, std::vector<double>(d, 0.0));
  std::size_t drawn = 0;
  for (std::size_t k = 0; k < f.weights.size(); ++k) c.matrix[std::size_t(f.sources[k])][std::size_t(f.targets[k])] = f.weights[k];
  for (std::size_t a = 0; a < d; ++a)
    for (std::size_t b = a; b < d; ++b) drawn += c.matrix[a][b] > 0 || c.matrix[b][a] > 0;
  if (!in.hover.empty()) in.hover = drawn_items(f, std::span<const HoverSlot>(in.hover), HoverSlot{});
  note_thinned(f.kept.size(), n, "groups", kFoldForm);
  note_thinned(drawn, ribbons, "ribbons", kFoldForm);
  return c;
}

void build_chord_into(std::string_view json, std::string& out) {
  All all = parse_chart_input(json);
  const ChartOptions& o = all.options;
  ChordInput in;
  in.title = all.title;
  in.hover = parse_hover_slots(o);
  const ChordVariant v = resolve_chord_variant(o.variant ? SV(*o.variant) : SV("basic"));
  std::vector<std::uint32_t> palette = resolve_palette(o);
  if (all.data.labels) in.labels = *all.data.labels;
  if (all.data.matrix && !in.labels.empty()) report_not_square(in.labels.size(), *all.data.matrix);
  if (all.data.matrix) {
    // the first row that holds a negative flow names them; every row leaves its own out
    bool named = false;
    for (std::vector<double>& row : *all.data.matrix) {
      if (named) {
        for (double& x : row) x = x < 0.0 ? std::numeric_limits<double>::quiet_NaN() : x;
      } else {
        named = leave_out_negatives("chord", "flows take values of 0 or more", all.data.labels ? std::span<const std::string>(*all.data.labels) : std::span<const std::string>{}, row) > 0;
      }
    }
    in.matrix = *all.data.matrix;
  }
  in.width = o.width.value_or(700);
  in.height = o.height.value_or(700);
  if (v == CHORD_MONO) palette = chord_mono_palette(in.labels.size());
  in.palette = palette;
  const std::optional<FoldedChord> folded = fold_chord_groups(in, in.matrix, palette, json.size());
  if (folded) {
    in.labels = folded->labels;
    in.matrix = folded->matrix;
    in.palette = folded->palette;
  }
  std::string done =
      finish_chart_page(
          render_chord(in, v == CHORD_RIBBON, v == CHORD_ARC, v == CHORD_DIRECTED, v == CHORD_GRADIENT), o);
  if (out.empty()) out = std::move(done);
  else out.append(done);
}

void build_chord(std::string_view json, std::string& out) {
  try {
    build_chord_into(json, out);
  } catch (const std::exception& e) {
    report_draw_failure("chord chart", e.what());
  } catch (...) {
    report_draw_failure("chord chart", nullptr);
  }
}

}  // namespace

static reg::Registrar<ChartFamily> register_chord_family(chart_families, kChordFamily);

std::span<const ChartVariant> chord_variants() { return build_table(); }

ChordVariant resolve_chord_variant(std::string_view word) noexcept {
  const auto i = match_variant(word, build_table());
  if (!i) return CHORD_BASIC;
  return build::is_earlier() ? kEarlierDraws[*i] : static_cast<ChordVariant>(*i);
}

}  // namespace korv::plot

KORV_REGISTER_CALL(build_chord, ::korv::plot::build_chord)
KORV_THINNING(build_chord, ::korv::kFoldForm)
