#pragma once
// Pictures of the hover tooltip: local files decoded by extension (PNG,
// JPEG, GIF, TIFF, OpenEXR, QOI) and web pictures fetched once into the image
// cache folder. A source that failed is remembered for the window's life.
#include <optional>
#include <string>
#include <vector>

#include "viewer/chart/app.hpp"

namespace korv::viewer {

std::optional<Picture> load_image_file(const std::string& path, std::string* error = nullptr);

struct FetchLimits {
  long connect_timeout_ms = 3000;
  long total_timeout_ms = 8000;
  std::size_t max_body = 16u << 20;
  long max_redirects = 3;
};
// The body of a 2xx answer; nothing (and one message) otherwise.
std::optional<std::vector<std::uint8_t>> fetch_image_url(const std::string& address, const FetchLimits& lim = {});

// Cache file name of an address: a hash of the whole address and the
// extension of its last path segment.
std::string cache_file_name(const std::string& address);

std::optional<Picture> load_image_element(ChartViewerApp& app, const std::string& source);

}  // namespace korv::viewer
