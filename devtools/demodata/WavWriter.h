// PCM WAV files for the demo's sounds and the sound tests: 16-bit mono
// samples written with the RIFF header, and a few synthesised signals.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace demo {

inline bool writeWav(const std::string& path, const std::vector<int16_t>& samples, int rate) {
  auto put32 = [](std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(char(v >> (8 * i)));
  };
  auto put16 = [](std::string& s, uint16_t v) { s += {char(v & 0xFF), char(v >> 8)}; };
  const uint32_t data = uint32_t(samples.size() * 2);
  std::string s = "RIFF";
  put32(s, 36 + data);
  s += "WAVEfmt ";
  put32(s, 16);
  put16(s, 1);  // PCM
  put16(s, 1);  // mono
  put32(s, uint32_t(rate));
  put32(s, uint32_t(rate) * 2);
  put16(s, 2);
  put16(s, 16);
  s += "data";
  put32(s, data);
  for (int16_t v : samples) put16(s, uint16_t(v));
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(s.data(), 1, s.size(), f) == s.size();
  return std::fclose(f) == 0 && ok;
}

// A sine of `hz` for `seconds` at `amplitude` (0..32767), with 5 ms fades at both ends.
inline std::vector<int16_t> tone(double hz, double seconds, double amplitude, int rate = 22050) {
  const size_t n = size_t(seconds * rate);
  const double fade = 0.005 * rate;
  std::vector<int16_t> out(n);
  for (size_t i = 0; i < n; ++i) {
    const double env = std::min({1.0, double(i) / fade, double(n - i) / fade});
    out[i] = int16_t(amplitude * env * std::sin(2 * M_PI * hz * double(i) / rate));
  }
  return out;
}

}  // namespace demo
