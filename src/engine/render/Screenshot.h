// Screenshots: reads the default framebuffer back and writes it as a PNG.
// The runner calls Capture after the last frame's Tick and before
// Window::Swap (after a swap the back buffer's content is undefined).
// The PNG encoder is separate so tests check it without a display.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dl {

// PNG (8-bit RGB or RGBA, zlib-compressed) of `pixels`, rows top to bottom,
// `channels` 3 or 4 bytes per pixel. False (and `error`) on bad input.
bool EncodePng(const uint8_t* pixels, int width, int height, int channels, std::vector<uint8_t>& out,
               std::string& error);

class Screenshot {
 public:
  // Writes the current default framebuffer (width x height pixels, the
  // window's drawable size) to `path` as RGB PNG. Needs a current context.
  // False with a warning naming the file when it cannot.
  static bool Capture(const std::string& path, int width, int height);
  // Same, with the size from Screen.
  static bool Capture(const std::string& path);
  // The default framebuffer as RGB, rows top to bottom. Needs a current context.
  static bool ReadPixels(int width, int height, std::vector<uint8_t>& rgb);
};

}  // namespace dl
