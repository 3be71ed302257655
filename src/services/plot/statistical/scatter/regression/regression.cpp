// Points with a dashed trend curve per group: the equation box for one group,
// a legend of the groups for several.
#include <cmath>
#include <string>
#include <unordered_map>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/scatter/common.hpp"
#include "services/plot/statistical/scatter/regression/fits.hpp"

namespace korv::plot {
namespace {

struct RegressionGroup {
  std::string name;
  std::vector<std::size_t> indices;
};

enum class Kind { line, parabola, logistic };

Kind kind_of(std::string_view w) noexcept {
  if (w == "poly2" || w == "quadratic" || w == "polynomial2") return Kind::parabola;
  if (w == "logit" || w == "logistic") return Kind::logistic;
  return Kind::line;
}

// A fitted coefficient: three decimals, ties to even ("-0.000" kept), where
// those show three significant digits (from 0.1 up, below 1e15 where they
// are still the value's own); else three significant digits, fixed down to
// 1e-4 ("0.0123"), with an exponent beyond ("-3.07e-9", "4.2e17"), where
// three decimals would read 0.000 or carry rounding noise.
void put3(std::string& o, double v) {
  const double a = std::fabs(v);
  if (a == 0.0 || !std::isfinite(a) || (a >= 0.1 && a < 1e15)) return text::append_fixed(o, v, 3);
  if (a >= 1e-4 && a < 0.1) {
    const int e = static_cast<int>(std::floor(std::log10(a)));
    return text::append_fixed(o, v, static_cast<unsigned>(2 - e));
  }
  append_scaled_number(o, v, 0, 3);
}

std::vector<RegressionGroup> groups_of(const ScatterSpec& spec, std::size_t n) {
  std::vector<RegressionGroup> groups;
  if (spec.hue.size() < n) {
    groups.push_back({"", {}});
    groups[0].indices.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
      if (point_present(spec, i)) groups[0].indices.push_back(i);
    return groups;
  }
  // Points that are not drawn belong to no group and take no part in a fit.
  std::unordered_map<std::string_view, std::size_t> at;
  for (std::size_t i = 0; i < n; ++i) {
    if (!point_present(spec, i)) continue;
    const auto [it, fresh] = at.try_emplace(spec.hue[i], groups.size());
    if (fresh) groups.push_back({spec.hue[i], {}});
    groups[it->second].indices.push_back(i);
  }
  return groups;
}

}  // namespace

void render_scatter_regression(std::string& out, const ScatterSpec& spec) {
  const std::size_t n = point_count(spec);
  if (n == 0) {
    out.clear();
    return;
  }
  const std::vector<RegressionGroup> groups = groups_of(spec, n);
  const bool many = groups.size() >= 2;
  auto [f, xr, yr] = open_point_frame(spec, n, many ? -176 : -76);
  std::string& o = f.out;
  const std::int32_t l = f.left, t = f.top, pw = f.plot_width;
  const Kind kind = kind_of(spec.regression_type);
  const double step = xr.span / 60;
  std::vector<double> xs, ys;
  std::string eq;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const RegressionGroup& grp = groups[g];
    const std::uint32_t c = many ? series_colour(spec.palette, g) : point_colour(spec.color_hex);
    const std::uint32_t k = many ? c : spec.color_high;
    for (std::size_t i : grp.indices) {
      const std::size_t d = spec.drawn.place_of(i);
      if (d == DrawnItems::npos) continue;
      open_point_group(o, spec, i, d);
      write_scatter_marker(o, spec.symbol, scale_px(l, xr, spec.x[i]), scale_py(t, yr, spec.y[i]),
                           spec.point_size, c, c, spec.stroke_width, 0.55);
      o.append("</g>");
    }
    xs.clear();
    ys.clear();
    for (std::size_t i : grp.indices) {
      xs.push_back(spec.x[i]);
      ys.push_back(spec.y[i]);
    }
    eq.clear();
    std::optional<LinearFit> lf;
    std::optional<QuadraticFit> qf;
    std::optional<LogisticFit> gf;
    if (kind == Kind::line) lf = linear_fit(xs, ys);
    else if (kind == Kind::parabola) qf = quadratic_fit(xs, ys);
    else gf = logistic_fit(xs, ys);
    if (lf || qf || gf) {
      const auto model = [&](double xv) {
        if (lf) return fit_at(*lf, xv);
        if (qf) return fit_at(*qf, xv);
        return 1 / (std::exp(-(gf->slope * xv + gf->intercept)) + 1);
      };
      // Where the curve passes the largest double beyond the data (points
      // near +-1e308) it is mapped through its halves.
      const auto y_px = [&](double xv) {
        const double yv = model(xv);
        if (std::isfinite(yv) || !(lf || qf)) return scale_py(t, yr, yv);
        return scale_py_half(t, yr, lf ? fit_half_at(*lf, xv) : fit_half_at(*qf, xv));
      };
      text::put_hex(o, "<path fill=\"none\" stroke=\"", k);
      o.append("\" stroke-width=\"2.4\" stroke-dasharray=\"6,4\" stroke-linecap=\"round\" d=\"");
      for (int s = 0; s <= 60; ++s) {
        // (a span past the largest double through halves)
        const double xv = std::isfinite(step) ? xr.lo + s * step : span_point(xr.lo, xr.hi, s / 60.0);
        o.push_back(s == 0 ? 'M' : 'L');
        text::append_int(o, scale_px(l, xr, xv));
        o.push_back(' ');
        text::append_int(o, y_px(xv));
      }
      o.append("\"/>");
      if (lf) {
        eq = "y = ";
        put3(eq, lf->slope);
        eq += "x + ";
        // (an intercept past the largest double is written from its half)
        if (std::isfinite(lf->intercept) || !std::isfinite(lf->intercept_half)) put3(eq, lf->intercept);
        else append_scaled_number(eq, lf->intercept_half, 1, 3);
        eq += "   R\xC2\xB2 = ";
        put3(eq, lf->r_squared);
      } else if (qf) {
        eq = "y = ";
        put3(eq, qf->c2);
        eq += "x\xC2\xB2 + ";
        put3(eq, qf->c1);
        eq += "x + ";
        put3(eq, qf->c0);
      } else {
        eq = "p = \xCF\x83(";
        put3(eq, gf->intercept);
        eq += " + ";
        put3(eq, gf->slope);
        eq += "x)";
      }
    }
    if (many) {
      if (grp.name.empty()) continue;
      const std::int32_t rx = add32(add32(l, pw), 14);
      const std::int32_t ry = add32(t, text::to_px(20.0 * static_cast<double>(g)));
      text::put_i(o, "<rect x=\"", rx);
      text::put_i(o, "\" y=\"", ry);
      text::put_hex(o, "\" width=\"11\" height=\"11\" rx=\"2\" fill=\"", c);
      text::put_i(o, "\"/><text x=\"", add32(rx, 16));
      text::put_i(o, "\" y=\"", add32(ry, 10));
      o.append("\" font-family=\"Arial,sans-serif\" font-size=\"11\" fill=\"#374151\">");
      append_name_on_page(o, grp.name, 11.0, add32(rx, 16), TickAnchor::start, f.width);
      o.append("</text>");
    } else if (!eq.empty()) {
      text::put_i(o, "<rect x=\"", add32(l, 6));
      text::put_i(o, "\" y=\"", add32(t, 5));
      text::put_i(o, "\" rx=\"4\" width=\"", text::to_px(7.0 * static_cast<double>(eq.size()) + 14));
      text::put_hex(o, "\" height=\"20\" fill=\"#0f172a\" fill-opacity=\"0.78\" stroke=\"", k);
      text::put_i(o, "\" stroke-width=\"1\"/><text x=\"", add32(l, 12));
      text::put_i(o, "\" y=\"", add32(t, 18));
      o.append("\" font-family=\"Menlo,Consolas,monospace\" font-size=\"11\" fill=\"#e0e7ff\">");
      text::push_xml_escaped(o, eq);
      o.append("</text>");
    }
  }
  out = close_scatter_frame(std::move(f));
}

}  // namespace korv::plot
