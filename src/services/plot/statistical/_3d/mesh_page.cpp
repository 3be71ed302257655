/*
 * Joins mesh pieces into flat arrays, removes what cannot be drawn and writes the rest as a 3D
 * page. Triangles refer to vertices by number, so each step that moves vertices also rewrites the
 * indices. Filtering comes before the script is built, because the script is written from the
 * filtered indices.
 */
#include "services/plot/statistical/_3d/mesh_page.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace korv::plot::stat3d {

MeshArrays merge_mesh_parts(std::vector<MeshPart>&& parts) {
  MeshArrays m;
  std::size_t nv = 0, nt = 0;
  for (const MeshPart& p : parts) {
    nv += p.vertices.size();
    nt += p.triangles.size();
  }
  m.x.reserve(nv);
  m.y.reserve(nv);
  m.z.reserve(nv);
  m.ti.reserve(3 * nt);
  std::uint64_t offset = 0;
  for (MeshPart& p : parts) {
    for (const auto& v : p.vertices) {
      m.x.push_back(v[0]);
      m.y.push_back(v[1]);
      m.z.push_back(v[2]);
    }
    // Part indices start at 0, so they are shifted by the vertices already written: index 3 of a
    // second cube becomes 8 + 3 = 11.
    for (const auto& t : p.triangles)
      for (std::uint64_t k : t) m.ti.push_back(static_cast<std::int64_t>(k + offset));
    offset += p.vertices.size();
    // Emptied as soon as it is copied, so the parts and the merged mesh are not both held in full.
    p = MeshPart{};
  }
  parts.clear();
  return m;
}

void append_mesh_script(std::string& out, std::span<const std::int64_t> ti, bool wire) {
  out.reserve(out.size() + 6 * ti.size() + 32);
  out += "var TI=[";
  // The longest 32-bit value, -2147483648, takes 11 characters.
  char buf[16];
  for (std::size_t i = 0; i < ti.size(); ++i) {
    if (i) out += ',';
    const auto low = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(ti[i])));
    const auto r = std::to_chars(buf, buf + sizeof buf, low);
    out.append(buf, static_cast<std::size_t>(r.ptr - buf));
  }
  out += "];var WIRE=";
  out += wire ? "true" : "false";
  out += ';';
}

void keep_drawable_triangles(MeshArrays& m) {
  const std::size_t n = std::min({m.x.size(), m.y.size(), m.z.size()});
  bool all_finite = true;
  for (std::size_t v = 0; v < n && all_finite; ++v)
    all_finite = std::isfinite(m.x[v]) && std::isfinite(m.y[v]) && std::isfinite(m.z[v]);

  // New number of each drawn vertex, -1 for a removed one.
  std::vector<std::int64_t> renum;
  if (!all_finite) {
    renum.resize(n);
    std::size_t k = 0;
    for (std::size_t v = 0; v < n; ++v) {
      if (std::isfinite(m.x[v]) && std::isfinite(m.y[v]) && std::isfinite(m.z[v])) {
        // k never exceeds v, so packing in place overwrites no unread vertex.
        m.x[k] = m.x[v];
        m.y[k] = m.y[v];
        m.z[k] = m.z[v];
        renum[v] = static_cast<std::int64_t>(k++);
      } else {
        renum[v] = -1;
      }
    }
    m.x.resize(k);
    m.y.resize(k);
    m.z.resize(k);
  }
  const auto limit = static_cast<std::int64_t>(n);
  std::size_t out = 0;
  // One or two leftover indices at the end form no triangle and are dropped.
  const std::size_t whole = m.ti.size() - m.ti.size() % 3;
  for (std::size_t t = 0; t < whole; t += 3) {
    std::int64_t c[3] = {m.ti[t], m.ti[t + 1], m.ti[t + 2]};
    bool ok = true;
    for (std::int64_t& v : c) {
      // Tested against the old vertex count, as the indices are still the old ones. If vertex 1 of
      // 4 is removed, (0, 2, 3) becomes (0, 1, 2) and (0, 1, 2) is dropped.
      if (v < 0 || v >= limit) {
        ok = false;
        break;
      }
      if (!all_finite) {
        v = renum[static_cast<std::size_t>(v)];
        if (v < 0) {
          ok = false;
          break;
        }
      }
    }
    if (!ok) continue;
    m.ti[out++] = c[0];
    m.ti[out++] = c[1];
    m.ti[out++] = c[2];
  }
  m.ti.resize(out);
}

void write_mesh_page(std::string& out, const Frame3D& f, MeshArrays mesh, bool wire, bool drawn) {
  keep_drawable_triangles(mesh);
  std::string script;
  append_mesh_script(script, mesh.ti, wire);
  Lists3D l;
  l.x = mesh.x;
  l.y = mesh.y;
  l.z = mesh.z;
  l.extra = script;
  l.drawn = drawn;
  write_3d_page(out, f, KIND_MESH, l);
}

}  // namespace korv::plot::stat3d
