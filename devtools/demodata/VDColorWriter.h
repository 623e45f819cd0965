// Writes the colour file of the vector displays: an 8-bit BMP of 32 x 1
// pixels whose 32 palette entries are the display colours.
#pragma once

#include <string>

bool WriteVDColorPalette(const std::string& path);
