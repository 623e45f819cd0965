// The demo scenario's briefing pictures: a 24-bit map of the ground the
// scenario is played on, and its 8-bit "current" variant of the same size.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t kDemoBriefingSize = 320;  // pixels a side over 128 map tiles

// Colour (red, green, blue) of the demo briefing map at a picture pixel.
void DemoBriefingColour(int32_t x, int32_t y, uint8_t rgb[3]);
std::vector<uint8_t> DemoBriefingBmp24();
std::vector<uint8_t> DemoBriefingBmp8();
bool WriteDemoBriefingMaps(const std::string& briefing24, const std::string& current8);
