/*
 * Saves the picture in the default framebuffer as a PNG file: pixels are read back into memory,
 * encoded into a byte vector, then written to disk. The shorter Capture supplies a size and
 * forwards to the longer one, which runs ReadPixels, EncodePng and the file write in turn and
 * stops at the first failure with a warning. Nothing is kept between calls, and the encoder
 * touches neither GL nor the file system.
 */
#include "engine/render/Screenshot.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/os/Screen.h"

namespace dl {
namespace {

// Appends bytes by resize and copy (vector::insert of tiny arrays trips a
// false overflow warning in GCC 12 at -O3).
void Put(std::vector<uint8_t>& out, const void* data, size_t size) {
  // The empty IEND chunk arrives here with a null pointer, which memcpy must not be given even for
  // zero bytes.
  if (size == 0) return;
  const size_t at = out.size();
  out.resize(at + size);
  std::memcpy(out.data() + at, data, size);
}

// PNG stores integers most significant byte first; shifting gives that order on any host, so 13
// becomes 00 00 00 0D.
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  const uint8_t b[4] = {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                        static_cast<uint8_t>(v)};
  Put(out, b, 4);
}

// length, type, data, CRC over type and data.
void PutChunk(std::vector<uint8_t>& out, const char type[4], const uint8_t* data, size_t size) {
  PutU32(out, static_cast<uint32_t>(size));
  // An offset, not a pointer: the appends that follow may reallocate the vector.
  const size_t typeAt = out.size();
  Put(out, type, 4);
  Put(out, data, size);
  // The length field counts the data alone, but the checksum takes in the four type bytes as well:
  // for IHDR, length 13 and a CRC over 17 bytes.
  const uLong crc = crc32(0L, out.data() + typeAt, static_cast<uInt>(4 + size));
  PutU32(out, static_cast<uint32_t>(crc));
}

}  // namespace

bool EncodePng(const uint8_t* pixels, int width, int height, int channels, std::vector<uint8_t>& out,
               std::string& error) {
  if (!pixels || width <= 0 || height <= 0 || (channels != 3 && channels != 4)) {
    error = "bad image: need pixels, a positive size and 3 or 4 channels";
    return false;
  }
  // Counts four bytes per pixel even for RGB, in 64 bits so that the product cannot overflow.
  // 16384 x 16384 is exactly the limit and passes; one more row is refused. The bound also keeps
  // the later casts to 32-bit sizes lossless.
  if (static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4u > (1u << 30)) {
    error = "image too large";
    return false;
  }
  const size_t stride = static_cast<size_t>(width) * static_cast<size_t>(channels);
  // Each row starts with its filter type; 0 (none) keeps the encoder simple.
  std::vector<uint8_t> raw((stride + 1) * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    uint8_t* row = raw.data() + static_cast<size_t>(y) * (stride + 1);
    row[0] = 0;
    std::memcpy(row + 1, pixels + static_cast<size_t>(y) * stride, stride);
  }
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> packed(packedSize);
  // packedSize goes in as the buffer's capacity and comes back as the length really used, so from
  // here on it, not packed.size(), says how much to write.
  if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK) {
    error = "zlib could not compress the image";
    return false;
  }

  // Cleared only once nothing can be refused any more, so a failed call leaves the caller's bytes
  // as they were.
  out.clear();
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // Signature 8, IHDR 12 + 13 = 25, then 12 bytes of framing each for IDAT and IEND, so the
  // appends need no further allocation.
  out.reserve(8 + 25 + 12 + packedSize + 12);
  Put(out, kSignature, 8);
  const uint8_t ihdr[13] = {
      static_cast<uint8_t>(width >> 24), static_cast<uint8_t>(width >> 16), static_cast<uint8_t>(width >> 8),
      static_cast<uint8_t>(width), static_cast<uint8_t>(height >> 24), static_cast<uint8_t>(height >> 16),
      static_cast<uint8_t>(height >> 8), static_cast<uint8_t>(height),
      8,                       // bits per channel
      static_cast<uint8_t>(channels == 4 ? 6 : 2),  // colour type: RGBA or RGB
      0, 0, 0};                // deflate, adaptive filtering, not interlaced
  PutChunk(out, "IHDR", ihdr, sizeof ihdr);
  PutChunk(out, "IDAT", packed.data(), packedSize);
  PutChunk(out, "IEND", nullptr, 0);
  return true;
}

bool Screenshot::ReadPixels(int width, int height, std::vector<uint8_t>& rgb) {
  if (width <= 0 || height <= 0) return false;
  std::vector<uint8_t> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  // This binding and the pack alignment stay set on return; the previous values are not restored.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  if (glGetError() != GL_NO_ERROR) return false;
  // GL rows run bottom to top; PNG rows top to bottom. The alpha is dropped.
  rgb.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
  for (int y = 0; y < height; ++y) {
    // With height 3, output row 0 comes from GL row 2, the top one, and output row 2 from GL row
    // 0.
    const uint8_t* src = rgba.data() + static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width) * 4;
    uint8_t* dst = rgb.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 3;
    for (int x = 0; x < width; ++x) {
      dst[x * 3 + 0] = src[x * 4 + 0];
      dst[x * 3 + 1] = src[x * 4 + 1];
      dst[x * 3 + 2] = src[x * 4 + 2];
    }
  }
  return true;
}

bool Screenshot::Capture(const std::string& path, int width, int height) {
  if (!SDL_GL_GetCurrentContext()) {
    Log::Warn("screenshot %s: no window (headless run), nothing to capture", path.c_str());
    return false;
  }
  std::vector<uint8_t> rgb;
  if (!ReadPixels(width, height, rgb)) {
    Log::Warn("screenshot %s: cannot read the frame back (%dx%d)", path.c_str(), width, height);
    return false;
  }
  std::vector<uint8_t> png;
  std::string error;
  if (!EncodePng(rgb.data(), width, height, 3, png, error)) {
    Log::Warn("screenshot %s: %s", path.c_str(), error.c_str());
    return false;
  }
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    Log::Warn("screenshot %s: cannot open the file for writing", path.c_str());
    return false;
  }
  const bool written = std::fwrite(png.data(), 1, png.size(), f) == png.size();
  // Closing flushes what stdio still buffers, so a full disk may show up only here. It is a
  // separate statement so that the file is closed after a short write too.
  const bool closed = std::fclose(f) == 0;
  if (!written || !closed) {
    Log::Warn("screenshot %s: writing failed (disk full?)", path.c_str());
    // Leaves no truncated PNG behind; a file already at this path lost its content when it was
    // opened with "wb".
    std::remove(path.c_str());
    return false;
  }
  Log::Info("screenshot written: %s (%dx%d)", path.c_str(), width, height);
  return true;
}

bool Screenshot::Capture(const std::string& path) {
  return Capture(path, Screen::drawableWidth(), Screen::drawableHeight());  // the bars too, as the player sees it
}

}  // namespace dl
