// Setting.HAL as the display-setup program leaves it: one device with a
// hardware and an emulation driver, the display modes 640 x 480, 800 x 600 and
// 1024 x 768 at 16 bits, texture formats with a 4/4/4/4 one among them, and
// the software renderer chosen at 640 x 480.
#pragma once

#include <string>

#include "engine/host/HalSettings.h"

HalRecord demoHalRecord();
bool writeDemoHal(const std::string& path);
