#pragma once

#include <cstddef>
#include <string_view>

namespace shell::server {

// One page file: its path relative to the source tree ("frontend/dist/index.html") and its
// bytes. The bytes are not copied: they must live as long as anything serving them.
struct PageFile {
  std::string_view path;
  const unsigned char* data = nullptr;
  size_t size = 0;

  std::string_view Bytes() const { return {reinterpret_cast<const char*>(data), size}; }
};

}  // namespace shell::server
