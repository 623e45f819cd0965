// Writes the demo's infantry sprite set: a texture library whose textures of
// type 62 are the soldiers' pose images, one per pose table and view (front,
// three sides, back), in the order of their image numbers.
#pragma once

#include "devtools/demodata/TextureLibWriter.h"

namespace infantrysprites {
constexpr int kType = 62;
constexpr int kTables = 17, kViews = 5;
constexpr int kWidth = 16, kHeight = 48;
}  // namespace infantrysprites

TextureLibWriter makeDemoInfantrySprites();
