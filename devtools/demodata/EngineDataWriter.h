// The engine's binary files of the demo install: the display settings, the
// palette, the material list and the 36 loading pictures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// 256 RGB triples: a grey ramp with coloured ranges for the landscape and units.
std::vector<uint8_t> demoPaletteBytes();
// MTYPE.DAT: 3328 skipped bytes, then the three light-curve arrays of the 16 materials.
std::vector<uint8_t> demoMaterialBytes();
// An 8-bit bitmap of width x height, each row rounded up to 4 bytes.
std::vector<uint8_t> demoPictureBytes(int width, int height, uint8_t shade);
// A 256 x 256 sky bitmap (variant 0..4) with its fog index at byte 66102.
std::vector<uint8_t> demoSkyBytes(int variant);
// Writes everything under the target root (folders made as needed); false on a write failure.
bool writeEngineData(const std::string& targetRoot);
