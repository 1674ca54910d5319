// Writes the program's icon:
//   icon_writer SIZE FILE   one PNG of SIZE x SIZE pixels (the desktop entry's icons)
//   icon_writer ico FILE    a Windows icon holding every size as a 32-bit image (the .exe's)
#include <cairo.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "shell/gtk/icon_art.hpp"

namespace {

void Put16(std::string& out, uint16_t value) {
  out += static_cast<char>(value & 0xff);
  out += static_cast<char>(value >> 8);
}

void Put32(std::string& out, uint32_t value) {
  Put16(out, static_cast<uint16_t>(value & 0xffff));
  Put16(out, static_cast<uint16_t>(value >> 16));
}

// One icon image: a BITMAPINFOHEADER, the pixels bottom-up as straight (not premultiplied)
// BGRA, and an all-clear AND mask (the alpha channel decides).
std::string IconImage(int size) {
  cairo_surface_t* surface = shell::gtk::IconSurface(size);
  cairo_surface_flush(surface);
  const unsigned char* pixels = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const int maskStride = (size + 31) / 32 * 4;
  std::string image;
  Put32(image, 40);
  Put32(image, static_cast<uint32_t>(size));
  Put32(image, static_cast<uint32_t>(size * 2));  // the colour rows and the mask rows
  Put16(image, 1);
  Put16(image, 32);
  Put32(image, 0);
  Put32(image, static_cast<uint32_t>(size * size * 4 + maskStride * size));
  for (int i = 0; i < 4; ++i) Put32(image, 0);
  for (int y = size - 1; y >= 0; --y) {
    for (int x = 0; x < size; ++x) {
      uint32_t argb;
      std::memcpy(&argb, pixels + y * stride + x * 4, 4);  // cairo: native-endian, premultiplied
      const uint32_t alpha = argb >> 24;
      auto straight = [alpha](uint32_t channel) {
        return static_cast<char>(alpha == 0 ? 0 : (channel * 255 + alpha / 2) / alpha);
      };
      image += straight(argb & 0xff);
      image += straight((argb >> 8) & 0xff);
      image += straight((argb >> 16) & 0xff);
      image += static_cast<char>(alpha);
    }
  }
  image.append(static_cast<size_t>(maskStride * size), '\0');
  cairo_surface_destroy(surface);
  return image;
}

std::string IconFile() {
  const auto& sizes = shell::gtk::kIconSizes;
  std::vector<std::string> images;
  for (int size : sizes) images.push_back(IconImage(size));
  std::string file;
  Put16(file, 0);
  Put16(file, 1);  // an icon
  Put16(file, static_cast<uint16_t>(sizes.size()));
  uint32_t offset = static_cast<uint32_t>(6 + 16 * sizes.size());
  for (size_t i = 0; i < sizes.size(); ++i) {
    file += static_cast<char>(sizes[i]);
    file += static_cast<char>(sizes[i]);
    file += '\0';  // no palette
    file += '\0';
    Put16(file, 1);
    Put16(file, 32);
    Put32(file, static_cast<uint32_t>(images[i].size()));
    Put32(file, offset);
    offset += static_cast<uint32_t>(images[i].size());
  }
  for (const std::string& image : images) file += image;
  return file;
}

int WriteIco(const char* path) {
  const std::string bytes = IconFile();
  FILE* out = std::fopen(path, "wb");
  if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() ||
      std::fclose(out) != 0) {
    std::perror(path);
    return 1;
  }
  return 0;
}

int WritePng(int size, const char* path) {
  cairo_surface_t* surface = shell::gtk::IconSurface(size);
  const cairo_status_t status = cairo_surface_write_to_png(surface, path);
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "%s: %s\n", path, cairo_status_to_string(status));
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "ico") == 0) return WriteIco(argv[2]);
  if (argc != 3 || std::atoi(argv[1]) <= 0) {
    std::fprintf(stderr, "usage: %s SIZE FILE | %s ico FILE\n", argv[0], argv[0]);
    return 2;
  }
  return WritePng(std::atoi(argv[1]), argv[2]);
}
