// The scene's life over the demo landscape: the sky dome round the camera,
// rain from the weather and smoke from the particle system (a burning wreck
// by the first tank, a smoke column further off), with their files (sky
// bitmap, tank.pss, particle.tga) written into the landscape's folder and
// loaded through the engine's own loaders.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "DemoLandscape.h"
#include "engine/pipeline/RenderFrame.h"

struct DemoSceneLifeOptions {
  bool sky = true;
  int32_t weather = 2;     // 0 clear, 2 rain, 3 snow
  int32_t intensity = 2;
  bool smoke = true;
  int32_t settleMs = 8000;  // simulated time before the picture
  int32_t frameMs = 40;
};

class DemoSceneLife {
 public:
  DemoSceneLife() = default;
  ~DemoSceneLife();
  DemoSceneLife(const DemoSceneLife&) = delete;
  DemoSceneLife& operator=(const DemoSceneLife&) = delete;

  // Loads the sky and the effects for a built landscape, then runs the weather
  // and the particles for the settling time; false with the reason on failure.
  bool load(const DemoLandscape& scape, const DemoSceneLifeOptions& options, std::string* error);
  // Places the sky dome round the camera and hands particles and drops to the
  // next frame; call before each render.
  void prepareFrame(const DemoLandscape& scape);
  // One frame of weather and particles.
  void step();

 private:
  DemoSceneLifeOptions options_;
  std::vector<SpriteRef> particles_, drops_;
  bool loaded_ = false;
};
