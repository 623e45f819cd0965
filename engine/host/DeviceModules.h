// Input, menus, sound, fonts and the sprite drawer as the host starts them.
#pragma once

#include <string>

// Installs the input, menu and sound groups of the host's neighbour table,
// the executor's defaults and the pipeline's sprite drawer.
void vxInstallDeviceModules();
// The five fonts of MISC in data folder 0; a font that does not load logs "Charset error!".
void vxLoadEngineFonts(const std::string& dataFolder);
// Frees the font slots and the blend tables the fonts made.
void vxReleaseEngineFonts();
