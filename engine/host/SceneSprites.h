// The frame's sprites for the render list: each live particle, and each drop
// of the weather, as a sprite record the sprite drawer takes back unchanged.
#pragma once

#include <vector>

#include "engine/pipeline/RenderFrame.h"
#include "engine/pipeline/Transform.h"
#include "engine/scape/Particles.h"
#include "engine/scape/Weather.h"

// Fills the two lists (kept by the caller so that a frame allocates nothing
// once they have grown) and hands them to the frame.
inline void vxSceneSpriteRefs(std::vector<SpriteRef>& particles, std::vector<SpriteRef>& drops) {
  particles.clear();
  drops.clear();
  Particle* records = nullptr;
  uint16_t* links = nullptr;
  if (vxGetParticleList(&records, &links))
    for (uint16_t s = links[0]; s != kListEnd; s = links[s]) {
      Particle& p = records[s];
      particles.push_back({&p, reinterpret_cast<const FixVector*>(&p.x), reinterpret_cast<ScreenVertex*>(&p.screenX),
                           p.cellFlag != 0});
    }
  // Drops stand in screen space already: no position to project.
  for (int k = 0; k < weatherState.dropCount && k < kDrops; ++k)
    drops.push_back({&precipitation[k], nullptr, reinterpret_cast<ScreenVertex*>(&precipitation[k].x), false});
  renderFrame.particles = particles;
  renderFrame.drops = drops;
}
