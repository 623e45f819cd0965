// The demo's effect data: the effect definitions of tank.pss and the
// particle sprite sheet particle.tga, as the data designer of the demo made
// them (the writers makeeffects and makeparticles, and the scene tools, use
// these).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// tank.pss: 64 records of 256 bytes in kind order, then the 256 u16 sprite
// sizes. Every kind holds an effect, by family: ground impacts and dust
// (0-9), smoke puffs (10-19), sparks (20-24), muzzle flashes (25-29), shot
// trails (30-39), fires (40-45), burning wrecks (46-49) handing over to a
// smoke column (50), a splash (51), explosions (52-57), exhaust smoke (58) and
// small dust and smoke (59-63).
std::vector<uint8_t> makeDemoEffects();

// particle.tga as RGBA rows, 512 x 512, 256 tiles of 32 x 32 from the top
// left, tile j being sprite j: smoke 0-63, fire 64-127, dust 128-191,
// flashes and sparks 192-218 (round, alpha falling off from the centre,
// growing within each group), 219 a rain streak, 224 a snow flake, 240 a
// crater decal (for a game INI whose CRATER names it), the rest debris specks.
constexpr int kDemoSheetSide = 512;
std::vector<uint8_t> makeDemoParticleSheet();

// Writes either file; false when it cannot be written.
bool writeDemoEffects(const std::string& path);
bool writeDemoParticleSheet(const std::string& path);
