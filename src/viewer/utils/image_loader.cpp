/*
 * Turns a picture's source, a local path or a web address, into RGBA pixels of eight bits a
 * channel. A web source is first downloaded into the image cache folder under a name made from its
 * address, and from there takes the same path as a local file, where the extension chooses the
 * decoder. The decoders hand back either a picture or an error text, and the outermost caller
 * prints it. Results and failures are both kept in the texture cache, whose mutex is held for the
 * lookup and the store but not while a picture loads.
 */
#include "viewer/utils/image_loader.hpp"

#include <curl/curl.h>
#include <tiffio.h>

// Halves convert by arithmetic (exactly as the table would): the table is
// data of a library that is opened on first use, not linked.
#define IMATH_HALF_NO_LOOKUP_TABLE
#include <ImfArray.h>
#include <ImfRgbaFile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/errors.hpp"
#include "platform/fs.hpp"
#include "platform/lazy/lazy_libs.hpp"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_GIF
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb/stb_image.h>
#define QOI_IMPLEMENTATION
#define QOI_NO_STDIO
#include <qoi.h>
#pragma GCC diagnostic pop

namespace korv::viewer {
namespace {

// Gives the extension with its dot: "Photo.JPG" yields ".jpg", a name without one yields an empty
// string. The cast to unsigned char is needed because tolower is undefined for negative values,
// which bytes above 127 would be where char is signed.
std::string lower_ext(const std::string& path) {
  std::string e = std::filesystem::path(path).extension().string();
  for (char& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return e;
}

// The file's bytes, read by the one reader rule (a regular file only).
std::optional<std::vector<std::uint8_t>> read_all(const std::string& path, std::string& err) {
  // Failures become text in err instead of exceptions, so the caller needs to test only the
  // optional. A missing file comes back as an empty result, other trouble as an OSError.
  try {
    const std::optional<std::string> text = fs::read_regular_file(path);
    if (!text) {
      err = "No such file or directory";
      return std::nullopt;
    }
    return std::vector<std::uint8_t>(text->begin(), text->end());
  } catch (const OSError& e) {
    err = e.what();
    return std::nullopt;
  } catch (const std::bad_alloc&) {
    err = "memory ran out";
    return std::nullopt;
  }
}

// A decoder that opens files by name is given the descriptor the reader
// rule opened, by its name under /dev/fd: the file it reads is the one
// checked, never a device or a FIFO put in its place.
template <class Decode>
std::optional<Picture> decode_opened(const std::string& path, std::string& err, Decode&& decode) {
  fs::Fd fd;
  try {
    fd = fs::open_regular(path);
  } catch (const OSError& e) {
    err = e.what();
    return std::nullopt;
  }
  if (!fd) {
    err = "No such file or directory";
    return std::nullopt;
  }
  // fd is a local of this function, so the descriptor stays valid until decode has returned.
  // Descriptor 7 is passed as "/dev/fd/7".
  return decode("/dev/fd/" + std::to_string(fd.get()), err);
}

std::optional<Picture> decode_stb(const std::vector<std::uint8_t>& d, std::string& err) {
  int w = 0, h = 0, n = 0;
  // The last argument asks for four channels whatever the file holds; n receives the file's own
  // count and isn't used. The buffer is therefore w * h * 4 bytes, and of a GIF only the first
  // frame is read.
  stbi_uc* px = stbi_load_from_memory(d.data(), static_cast<int>(d.size()), &w, &h, &n, 4);
  if (!px) {
    err = stbi_failure_reason() ? stbi_failure_reason() : "undecodable";
    return std::nullopt;
  }
  Picture p{static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), {}};
  p.rgba.assign(px, px + static_cast<std::size_t>(w) * h * 4);
  stbi_image_free(px);
  return p;
}

// Asks for four channels, so a picture stored without alpha comes out opaque and the copy below
// can count four bytes for each pixel.
std::optional<Picture> decode_qoi(const std::vector<std::uint8_t>& d, std::string& err) {
  qoi_desc desc{};
  void* px = qoi_decode(d.data(), static_cast<int>(d.size()), &desc, 4);
  if (!px) {
    err = "invalid QOI data";
    return std::nullopt;
  }
  Picture p{desc.width, desc.height, {}};
  const auto* b = static_cast<const std::uint8_t*>(px);
  p.rgba.assign(b, b + static_cast<std::size_t>(desc.width) * desc.height * 4);
  // The decoder's buffer comes from malloc, the library's default, so free is its match.
  std::free(px);
  return p;
}

std::optional<Picture> decode_tiff(const std::string& path, std::string& err) {
  // The library is opened on first use, so this has to come before any TIFF call.
  if (!lazy::open(lazy::Lib::Tiff, &err)) return std::nullopt;
  // The handlers are process-wide. Setting them to null keeps libtiff from printing its own
  // messages; callers learn of a failure through err.
  TIFFSetErrorHandler(nullptr);
  TIFFSetWarningHandler(nullptr);
  TIFF* t = TIFFOpen(path.c_str(), "r");
  if (!t) {
    err = "not a readable TIFF file";
    return std::nullopt;
  }
  std::uint32_t w = 0, h = 0;
  TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
  // Checked before the raster is allocated. A missing tag leaves its zero and is refused here. The
  // product is taken in 64 bits, since 65536 x 65536 would wrap to 0 in 32. The limit is
  // 268,435,456 pixels, or 1 GiB of raster; 16384 x 16384 just passes.
  if (w == 0 || h == 0 || static_cast<std::uint64_t>(w) * h > (1u << 28)) {
    TIFFClose(t);
    err = "TIFF image size out of range";
    return std::nullopt;
  }
  std::vector<std::uint32_t> raster(static_cast<std::size_t>(w) * h);
  // Top-left orientation puts the top row first, where libtiff's plain RGBA call starts at the
  // bottom. The final 0 lets decoding go on past an error where it can.
  const int ok = TIFFReadRGBAImageOriented(t, w, h, raster.data(), ORIENTATION_TOPLEFT, 0);
  TIFFClose(t);
  if (!ok) {
    err = "TIFF data not decodable";
    return std::nullopt;
  }
  Picture p{w, h, std::vector<std::uint8_t>(raster.size() * 4)};
  for (std::size_t i = 0; i < raster.size(); ++i) {
    const std::uint32_t v = raster[i];
    // libtiff packs a pixel as ABGR in one 32-bit number. The macros take it apart by shifting, so
    // the result doesn't depend on the machine's byte order: 0xFF0000FF gives 255, 0, 0, 255, an
    // opaque red.
    p.rgba[i * 4] = static_cast<std::uint8_t>(TIFFGetR(v));
    p.rgba[i * 4 + 1] = static_cast<std::uint8_t>(TIFFGetG(v));
    p.rgba[i * 4 + 2] = static_cast<std::uint8_t>(TIFFGetB(v));
    p.rgba[i * 4 + 3] = static_cast<std::uint8_t>(TIFFGetA(v));
  }
  return p;
}

// Clips to 0..1 and rounds to the nearest step: 0.5 gives 127.5 and so 128. No gamma or tone curve
// is applied, so brighter values all end at 255.
std::uint8_t to8(float v) {
  if (!(v > 0)) return 0;  // NaN too
  if (v >= 1) return 255;
  return static_cast<std::uint8_t>(std::lround(v * 255.0f));
}

std::optional<Picture> decode_exr(const std::string& path, std::string& err) {
  if (!lazy::open(lazy::Lib::OpenExr, &err)) return std::nullopt;
  try {
    Imf::RgbaInputFile f(path.c_str());
    const Imath::Box2i dw = f.dataWindow();
    // Both corners of the data window belong to it, hence the + 1: from 10 to 19 is 10 pixels
    // wide. The window need not start at 0.
    const int w = dw.max.x - dw.min.x + 1, h = dw.max.y - dw.min.y + 1;
    if (w <= 0 || h <= 0 || static_cast<std::int64_t>(w) * h > (1 << 28)) {
      err = "EXR image size out of range";
      return std::nullopt;
    }
    Imf::Array2D<Imf::Rgba> px(h, w);
    // OpenEXR finds pixel (x, y) at base + x + y * w, in the window's own coordinates, so the base
    // is moved back to put the window's corner on px[0][0]. With a corner of (10, 5) and w = 100,
    // the base lies 510 pixels before the array, and the first pixel adds 510 again.
    f.setFrameBuffer(&px[0][0] - dw.min.x - static_cast<std::ptrdiff_t>(dw.min.y) * w, 1, w);
    f.readPixels(dw.min.y, dw.max.y);
    Picture p{static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h),
              std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * 4)};
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const Imf::Rgba& c = px[y][x];
        std::uint8_t* o = &p.rgba[(static_cast<std::size_t>(y) * w + x) * 4];
        o[0] = to8(c.r), o[1] = to8(c.g), o[2] = to8(c.b), o[3] = to8(c.a);
      }
    return p;
  } catch (const std::exception& e) {
    err = e.what();
    return std::nullopt;
  }
}

// Called by libcurl for each piece of the body; user is the pair of buffer and cap set up in
// fetch_image_url. Returning fewer bytes than offered makes the transfer end with
// CURLE_WRITE_ERROR. With a cap of 100 and 90 bytes stored, a piece of 10 fits and one of 20 ends
// it.
std::size_t write_body(char* data, std::size_t size, std::size_t n, void* user) {
  auto* st = static_cast<std::pair<std::vector<std::uint8_t>*, std::size_t>*>(user);
  const std::size_t bytes = size * n;
  if (st->first->size() + bytes > st->second) return 0;  // over the cap: abort
  st->first->insert(st->first->end(), data, data + bytes);
  return bytes;
}

bool is_web(const std::string& s) { return s.rfind("http://", 0) == 0 || s.rfind("https://", 0) == 0; }

}  // namespace

// The extension picks the decoder, but stb then recognises PNG, JPEG and GIF by content, so a JPEG
// named .png still loads. *error is written only on failure.
std::optional<Picture> load_image_file(const std::string& path, std::string* error) {
  std::string err;
  std::optional<Picture> p;
  const std::string ext = lower_ext(path);
  if (!std::filesystem::exists(path)) {
    err = "No such file or directory";
  } else if (ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".gif") {
    if (auto d = read_all(path, err)) p = decode_stb(*d, err);
  } else if (ext == ".qoi") {
    if (auto d = read_all(path, err)) p = decode_qoi(*d, err);
  } else if (ext == ".tif" || ext == ".tiff") {
    p = decode_opened(path, err, decode_tiff);
  } else if (ext == ".exr") {
    p = decode_opened(path, err, decode_exr);
  } else {
    err = "The image format could not be determined";
  }
  if (!p && error) *error = err;
  return p;
}

std::string cache_file_name(const std::string& address) {
  // Hashes the whole address, query included, so pictures that share a file name get separate
  // cache files. Changing either constant would orphan the files already cached.
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : address) h = (h ^ c) * 1099511628211ull;
  std::string seg = address;
  // The query goes first, since it may hold slashes and dots of its own: "/a/pic.png?f=b/c.gif"
  // must give ".png", not ".gif".
  if (auto q = seg.find_first_of("?#"); q != std::string::npos) seg.resize(q);
  if (auto s = seg.find_last_of("/\\"); s != std::string::npos) seg = seg.substr(s + 1);
  std::string ext;
  if (auto dot = seg.rfind('.'); dot != std::string::npos && dot + 1 < seg.size()) {
    ext = seg.substr(dot);
    // At most five letters or digits after the dot; anything else is dropped to keep odd
    // characters out of the file name.
    const bool plain = ext.size() <= 6 && std::all_of(ext.begin() + 1, ext.end(), [](unsigned char c) {
                         return std::isalnum(c) != 0;
                       });
    if (!plain) ext.clear();
  }
  char buf[40];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  // The loader needs some extension to choose a decoder. With ".png" the content decides between
  // PNG, JPEG and GIF.
  return std::string(buf) + (ext.empty() ? ".png" : ext);
}

std::optional<std::vector<std::uint8_t>> fetch_image_url(const std::string& address, const FetchLimits& lim) {
  // Runs once for the process, and a failure is remembered as well. The order matters:
  // curl_global_init can be called only after the library is open.
  static const bool ready = lazy::open(lazy::Lib::Curl) && curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  if (!ready) {
    std::fprintf(stderr, "korvanth: failed to fetch image '%s': HTTP client unavailable\n", address.c_str());
    return std::nullopt;
  }
  CURL* c = curl_easy_init();
  if (!c) {
    std::fprintf(stderr, "korvanth: failed to fetch image '%s': HTTP client unavailable\n", address.c_str());
    return std::nullopt;
  }
  std::vector<std::uint8_t> body;
  // Reaches write_body as a void pointer, so its type must stay exactly the one cast to there.
  std::pair<std::vector<std::uint8_t>*, std::size_t> st{&body, lim.max_body};
  curl_easy_setopt(c, CURLOPT_URL, address.c_str());
  // Holds both the first address and every redirect to http and https, as a redirect could name
  // another scheme.
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, lim.max_redirects);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, lim.connect_timeout_ms);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, lim.total_timeout_ms);
  // Stops early when the server announces a larger size; write_body catches a body that grows past
  // the cap unannounced.
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(lim.max_body));
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  // Keeps libcurl from using signals for its timeouts, which don't go well with a process of
  // several threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, write_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &st);
  const CURLcode rc = curl_easy_perform(c);
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(c);
  if (rc == CURLE_WRITE_ERROR || rc == CURLE_FILESIZE_EXCEEDED) {
    std::fprintf(stderr, "korvanth: failed to read response body for image '%s': body larger than %zu bytes\n",
                 address.c_str(), lim.max_body);
    return std::nullopt;
  }
  if (rc != CURLE_OK) {
    std::fprintf(stderr, "korvanth: failed to fetch image '%s': %s\n", address.c_str(), curl_easy_strerror(rc));
    return std::nullopt;
  }
  // libcurl counts an error page as a successful transfer, so a 404 arrives here with its body and
  // is refused by its status.
  if (status < 200 || status > 299) {
    std::fprintf(stderr, "korvanth: failed to fetch image '%s': HTTP status %ld\n", address.c_str(), status);
    return std::nullopt;
  }
  return body;
}

// Loads without the lock, so a slow download holds up no other lookup. Two threads may therefore
// load the same source at once; the store below then keeps the first picture.
std::optional<Picture> load_image_element(ChartViewerApp& app, const std::string& source) {
  TextureCache& cache = *app.texture_cache;
  {
    std::lock_guard<std::mutex> lk(cache.mu);
    if (auto it = cache.pictures.find(source); it != cache.pictures.end()) return it->second;
    if (cache.failed.contains(source)) return std::nullopt;
  }
  std::optional<Picture> pic;
  if (is_web(source)) {
    const std::string path = app.image_cache_dir + "/" + cache_file_name(source);
    std::string err;
    // A cached file is used without asking the server again. If it doesn't decode, it isn't
    // fetched anew.
    if (std::filesystem::exists(path)) {
      pic = load_image_file(path, &err);
      if (!pic) std::fprintf(stderr, "korvanth: failed to load image '%s': %s\n", path.c_str(), err.c_str());
    } else if (auto bytes = fetch_image_url(source)) {
      // Written under a temporary name and renamed, so a half file never stays.
      try {
        fs::write_file_atomic(path, std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()),
                              false);
        // Read back from the file instead of decoded from the bytes, because the decoder is chosen
        // by the file's extension.
        pic = load_image_file(path, &err);
        if (!pic) std::fprintf(stderr, "korvanth: failed to load image '%s': %s\n", path.c_str(), err.c_str());
      } catch (const OSError& e) {
        std::fprintf(stderr, "korvanth: failed to cache image to '%s': %s\n", path.c_str(), e.what());
      }
    }
  } else {
    std::string err;
    pic = load_image_file(source, &err);
    if (!pic) std::fprintf(stderr, "korvanth: failed to load image '%s': %s\n", source.c_str(), err.c_str());
  }
  std::lock_guard<std::mutex> lk(cache.mu);
  // The cache gets a copy, as pic itself is returned. An entry in failed stops later calls from
  // trying the source again.
  if (pic) cache.pictures.emplace(source, *pic);
  else cache.failed.insert(source);
  return pic;
}

}  // namespace korv::viewer
