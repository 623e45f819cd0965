// The demo landscape as the engine shows it: the final data written by the
// landscape writer, its object models, the texture library, loaded through
// the engine's loaders into a view array round a viewer, with tanks standing
// in its cells, and rendered through the 3-D pipeline with the terrain mesh.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "DemoScene.h"
#include "ScapeWriter.h"
#include "engine/scape/Landscape.h"

struct DemoLandscapeOptions {
  int32_t width = 640;
  int32_t height = 480;
  int32_t radius = 36;        // view-array radius in tiles
  int32_t tileX = 36, tileY = 10;  // the viewer's tile: the village ahead, the road beyond
  double eyeHeight = 20.0;    // above the ground, world units
  double pitch = -0.03;       // turns; negative looks down
  int32_t heading = 0;        // 0x20000 per turn; 0 looks along rising tile y
  bool tanks = true;          // tanks in the cells round the viewer
  bool objects = true;        // the map's houses, trees, walls and fences
  uint32_t clearColour = 0x00E0B080;
};

class DemoLandscape {
 public:
  DemoLandscape() = default;
  ~DemoLandscape();
  DemoLandscape(const DemoLandscape&) = delete;
  DemoLandscape& operator=(const DemoLandscape&) = delete;

  // Writes the demo data into workDir and loads it; false with the reason on failure.
  bool build(const DemoLandscapeOptions& options, const std::string& workDir, std::string* error);
  void render();

  Viewport* viewport() const { return viewport_; }
  const ScapeInput& input() const { return input_; }
  // The viewer's scene position (the camera's eye).
  FixVector eye() const { return eye_; }
  // Where the two landscape files were written ("demo.dat", "demo.bmp").
  const std::string& folder() const { return folder_; }

 private:
  ScapeInput input_;
  std::vector<ModelImage*> tankModels_;
  Scene* scene_ = nullptr;
  Viewport* viewport_ = nullptr;
  NamedCamera* camera_ = nullptr;
  FixVector eye_{};
  std::string folder_;
};
