// File layout (little-endian):
//   0  "BM", uint32 file size, uint32 0, uint32 offset of the pixels (182)
//  14  BITMAPINFOHEADER: uint32 40, int32 width 32, int32 height 1, uint16 1 plane,
//      uint16 8 bits, uint32 0 (no compression), uint32 32 image bytes, two int32
//      2835 (72 dpi), uint32 32 colours used, uint32 0
//  54  32 palette entries: blue, green, red, 0
// 182  32 pixel bytes 0..31
#include "VDColorWriter.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

struct Rgb {
  uint8_t r, g, b;
};

// The display colours by number: black, white, the nations' colours, marks.
constexpr Rgb kColours[32] = {
    {0, 0, 0},       {255, 255, 255}, {255, 48, 48},   {48, 220, 48},   {64, 96, 255},   {255, 230, 40},
    {255, 140, 0},   {40, 150, 255},  {170, 170, 170}, {200, 60, 200},  {120, 255, 255}, {255, 120, 160},
    {150, 110, 60},  {90, 90, 90},    {210, 210, 120}, {30, 90, 30},    {60, 120, 60},   {90, 150, 90},
    {120, 180, 120}, {110, 110, 130}, {140, 140, 160}, {170, 170, 190}, {200, 200, 220}, {230, 230, 250},
    {130, 60, 20},   {160, 90, 40},   {190, 120, 60},  {220, 150, 80},  {250, 180, 100}, {255, 90, 90},
    {255, 0, 255},   {255, 255, 128}};

void put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

}  // namespace

bool WriteVDColorPalette(const std::string& path) {
  constexpr uint32_t kPixelsAt = 54 + 32 * 4, kImage = 32;
  std::vector<uint8_t> out;
  out.push_back('B');
  out.push_back('M');
  put32(out, kPixelsAt + kImage);
  put32(out, 0);
  put32(out, kPixelsAt);
  for (uint32_t v : {40u, 32u, 1u}) put32(out, v);
  put16(out, 1);
  put16(out, 8);
  for (uint32_t v : {0u, kImage, 2835u, 2835u, 32u, 0u}) put32(out, v);
  for (const Rgb& c : kColours) {
    out.push_back(c.b);
    out.push_back(c.g);
    out.push_back(c.r);
    out.push_back(0);
  }
  for (uint8_t i = 0; i < 32; ++i) out.push_back(i);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  return std::fclose(f) == 0 && ok;
}
