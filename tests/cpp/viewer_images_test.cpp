/*
 * Writes small pictures in six formats with other libraries' encoders or by hand, and checks that
 * the viewer's loader reads them back as RGBA. The rest covers what must be refused with a message
 * (missing files, junk, devices, FIFOs, folders), how addresses become cache file names, and how
 * the app remembers both failed and loaded sources. Files go to one temporary folder that the
 * tests share, so each test uses names that do not get in another's way.
 */
#include <gtest/gtest.h>

#include <ImfRgbaFile.h>
#include <qoi.h>
#include <tiffio.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

#include "viewer/utils/image_loader.hpp"

using namespace korv::viewer;
namespace fs = std::filesystem;

namespace {

// 4 x 2 pixels: the left half red, the right half blue, all opaque.
std::vector<std::uint8_t> pixels() {
  // Rows run from the top, four bytes a pixel, so a row is 16 bytes and the picture 32; the
  // encoders below count on that layout.
  std::vector<std::uint8_t> p;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) {
      const bool left = x < 2;
      p.insert(p.end(), {std::uint8_t(left ? 255 : 0), 0, std::uint8_t(left ? 0 : 255), 255});
    }
  return p;
}

void write_bytes(const std::string& path, const std::vector<std::uint8_t>& b) {
  // The stream is a temporary and closes at the end of the statement, so the file is complete
  // before anything reads it.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

std::string dir() {
  // Made once, on the first call. The process id in the name keeps test runs at the same time
  // apart.
  static const std::string d = [] {
    const std::string p = (fs::temp_directory_path() / ("korv_images_" + std::to_string(::getpid()))).string();
    fs::create_directories(p);
    return p;
  }();
  return d;
}

// Writes the test picture in the format the extension names and returns its path. Only the
// extensions listed here write a file.
std::string make(const std::string& ext) {
  const std::string path = dir() + "/img" + ext;
  const auto px = pixels();
  if (ext == ".png") stbi_write_png(path.c_str(), 4, 2, 4, px.data(), 16);
  else if (ext == ".jpg") stbi_write_jpg(path.c_str(), 4, 2, 4, px.data(), 100);
  else if (ext == ".qoi") {
    qoi_desc d{4, 2, 4, QOI_SRGB};
    int len = 0;
    void* enc = qoi_encode(px.data(), &d, &len);
    const auto* b = static_cast<const std::uint8_t*>(enc);
    write_bytes(path, std::vector<std::uint8_t>(b, b + len));
    // qoi_encode allocates its result with malloc, so it is the caller's to free once the bytes
    // are copied.
    std::free(enc);
  } else if (ext == ".tif") {
    TIFF* t = TIFFOpen(path.c_str(), "w");
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 4);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, 2);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // RGB accounts for three samples; the fourth has to be declared as an extra one, here alpha
    // that is not multiplied into the colours.
    std::uint16_t extra = EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &extra);
    for (std::uint32_t y = 0; y < 2; ++y) TIFFWriteScanline(t, const_cast<std::uint8_t*>(px.data() + y * 16), y, 0);
    TIFFClose(t);
  } else if (ext == ".exr") {
    std::vector<Imf::Rgba> rgba;
    // The channels are only 0 or 1, which are the same in linear light and in sRGB, so the
    // conversion on loading cannot shift them.
    for (std::size_t i = 0; i < 8; ++i) rgba.emplace_back(px[i * 4] / 255.0f, 0.0f, px[i * 4 + 2] / 255.0f, 1.0f);
    Imf::RgbaOutputFile f(path.c_str(), 4, 2, Imf::WRITE_RGBA);
    // Strides are counted in pixels: 1 to the next one, 4 to the next row.
    f.setFrameBuffer(rgba.data(), 1, 4);
    f.writePixels(2);
  } else if (ext == ".gif") {
    // A 4 x 2 GIF of two colours (red, blue) written by hand: LZW minimum
    // code size 2, a clear code before every two literals so codes stay 3 bits.
    write_bytes(path, {'G', 'I', 'F', '8', '9', 'a', 4, 0, 2, 0, 0x80, 0, 0,  // screen, 2-entry table
                       255, 0, 0, 0, 0, 255,                                  // red, blue
                       0x2C, 0, 0, 0, 0, 4, 0, 2, 0, 0,                       // image
                       2, 5, 0x04, 0x98, 0x10, 0x60, 0x52, 0, 0x3B});
  }
  return path;
}

TEST(ViewerImages, DecodesEveryFormatByExtension) {
  for (const char* ext : {".png", ".jpg", ".gif", ".tif", ".exr", ".qoi"}) {
    std::string err;
    auto p = load_image_file(make(ext), &err);
    ASSERT_TRUE(p) << ext << ": " << err;
    EXPECT_EQ(p->width, 4u) << ext;
    EXPECT_EQ(p->height, 2u) << ext;
    ASSERT_EQ(p->rgba.size(), 32u);
    // Top-left red and bottom-right blue (JPEG within its loss).
    EXPECT_NEAR(p->rgba[0], 255, 40) << ext;
    EXPECT_NEAR(p->rgba[2], 0, 40) << ext;
    // Byte 28 starts the last pixel: (1 * 4 + 3) * 4. Colours may be off by 40 for JPEG, but alpha
    // must be exactly 255 in every format.
    EXPECT_NEAR(p->rgba[28], 0, 40) << ext;
    EXPECT_NEAR(p->rgba[30], 255, 40) << ext;
    EXPECT_EQ(p->rgba[31], 255) << ext;
  }
}

TEST(ViewerImages, Failures) {
  // The extension is a known one but the content is no picture, so the decoder itself has to fail
  // and say so.
  write_bytes(dir() + "/junk.png", {1, 2, 3, 4, 5});
  write_bytes(dir() + "/plain.bmpx", {1, 2, 3});
  for (const std::string& path : {dir() + "/none.png", dir() + "/junk.png", dir() + "/plain.bmpx"}) {
    std::string err;
    EXPECT_FALSE(load_image_file(path, &err)) << path;
    EXPECT_FALSE(err.empty()) << path;
  }
}

// Only a regular file is read, at once: a device was read without end and
// a FIFO with no writer blocked the open (the alarm ends a test that waits).
TEST(ViewerImages, RefusesWhatIsNoRegularFile) {
  struct Case {
    std::string name;
    std::string why;
  };
  // The same device is offered under several extensions, because a refusal for .png says nothing
  // about .tif or .exr.
  const std::vector<Case> cases = {
      {"zero.png", "character device"}, {"zero.tif", "character device"}, {"zero.exr", "character device"},
      {"pipe.png", "FIFO"},             {"pipe.tiff", "FIFO"},            {"folder.qoi", "Is a directory"},
  };
  fs::create_directories(dir() + "/odd");
  alarm(60);
  for (const Case& c : cases) {
    const std::string path = dir() + "/odd/" + c.name;
    // Clears what an earlier run may have left, since making a link or a FIFO fails when the name
    // is taken. The link itself is removed, not the device it points to.
    fs::remove_all(path);
    if (c.name.starts_with("zero")) fs::create_symlink("/dev/zero", path);
    if (c.name.starts_with("pipe")) {
      ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
    }
    if (c.name.starts_with("folder")) fs::create_directory(path);
    std::string err;
    EXPECT_FALSE(load_image_file(path, &err)) << path;
    EXPECT_NE(err.find(c.why), std::string::npos) << path << ": " << err;
  }
  // Cancels the alarm, which would otherwise end the whole process during a later test.
  alarm(0);
}

TEST(ViewerImages, CacheNames) {
  const std::string a = cache_file_name("https://a.example/img/cat.png");
  const std::string b = cache_file_name("https://b.example/other/cat.png");
  EXPECT_NE(a, b);  // two cat.png addresses keep their own pictures
  EXPECT_EQ(a, cache_file_name("https://a.example/img/cat.png"));
  struct Case {
    const char* address;
    const char* ext;
  } cases[] = {{"http://h/x/cat.JPG?size=2", ".JPG"}, {"http://h/dir/", ".png"}, {"http://h/..", ".png"},
               {"http://h/a.tiff#frag", ".tiff"},     {"http://h/a.p/../x", ".png"}, {"http://h/a.b$c", ".png"}};
  // A name is 16 characters that depend on the whole address, then the extension. Query and
  // fragment are cut off first and the case is kept. A dot in a folder name, as in a.p/../x, is no
  // extension, and one with an odd character such as b$c is not taken either; both get .png.
  for (const Case& c : cases) {
    const std::string n = cache_file_name(c.address);
    EXPECT_EQ(n.substr(16), c.ext) << c.address;
    // Without a slash the name cannot lead out of the cache folder.
    EXPECT_EQ(n.find('/'), std::string::npos);
  }
}

TEST(ViewerImages, FailedSourceIsTriedOnce) {
  auto app = create_viewer_app(nullptr, 1);
  app.image_cache_dir = dir();
  const std::string missing = dir() + "/gone.png";
  testing::internal::CaptureStderr();
  EXPECT_FALSE(load_image_element(app, missing));
  // The app remembers the failure, so the second call fails too but adds no line: the captured
  // text must be exactly one message.
  EXPECT_FALSE(load_image_element(app, missing));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "korvanth: failed to load image '" + missing + "': No such file or directory\n");
  const std::string good = make(".qoi");
  auto p = load_image_element(app, good);
  ASSERT_TRUE(p);
  fs::remove(good);  // served from memory from now on
  EXPECT_TRUE(load_image_element(app, good));
}

}  // namespace
