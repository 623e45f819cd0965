/*
 * Makes particle drawing available to the 3-D pipeline by copying its sprite group, replacing one
 * entry and reinstalling it.
 */
#include "SpriteDrawer.h"

#include <utility>

#include "engine/pipeline/RenderServices.h"
#include "engine/render/AlphaSprites.h"

void vxInstallParticleSpriteDrawer() {
  SpriteServices sprites = renderServices.sprites;
  sprites.drawParticleSprite = [](void* record) { vxDrawParticleSprite(record); };
  vxInstallSpriteServices(std::move(sprites));
}
