#pragma once
// Stream tubes: streamlines through a vector field known at scattered
// samples, each swept by an eight-sided tube with a twist-free frame.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "services/plot/statistical/_3d/mesh_page.hpp"

namespace korv::plot::stat3d {

struct FieldSample {
  double x, y, z, u, v, w;
};

// Bounds on the work one request may ask for: seeds, steps per streamline,
// field visits (4 per step, each over every sample) and tube ring points.
inline constexpr std::size_t kTubeMaxSamples = 5000;
inline constexpr std::size_t kTubeMaxSteps = 2000;
inline constexpr double kTubeMaxFieldVisits = 2e8;
inline constexpr std::size_t kTubeMaxPoints = 60000;
// Page bytes of one ring of a tube at its longest (its vertices and the
// triangles to the next ring): the request's page budget bounds the rings.
inline constexpr std::size_t kTubeRingBytes = 800;

struct TubePlan {
  std::vector<FieldSample> samples;  // finite samples, at most kTubeMaxSamples
  std::size_t steps = 30;            // after the bounds
  double h = 0, radius = 0;
  std::string note;  // one stderr line when the request was cut, else empty
};

// Samples with a non-finite value are left out of the field and the seeds.
// `steps` is n_steps (0 counts as 1) or 30; `radius` the given tube radius.
TubePlan plan_stream_tubes(std::span<const double> x, std::span<const double> y, std::span<const double> z,
                           std::span<const double> u, std::span<const double> v, std::span<const double> w,
                           std::optional<std::uint64_t> steps, std::optional<double> radius,
                           std::size_t max_points = kTubeMaxPoints);

// Inverse-distance-weighted field (power 2) at p; zero when no weight.
std::array<double, 3> field_at(std::span<const FieldSample> s, const std::array<double, 3>& p);

// steps + 1 points from the seed, classical fourth-order Runge-Kutta.
std::vector<std::array<double, 3>> trace_streamline(std::span<const FieldSample> s, std::array<double, 3> seed,
                                                    std::size_t steps, double h);

// Eight vertices per point and sixteen triangles per segment, no end caps.
MeshPart sweep_tube(std::span<const std::array<double, 3>> line, double radius);

}  // namespace korv::plot::stat3d
