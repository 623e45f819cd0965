// The render tool's scene: the demo models and texture library written by the
// project's own writers, loaded through the engine's loaders, placed as actors
// and rendered through the 3-D pipeline into a 16-bit viewport.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/pipeline/vxpipeline.h"

struct DemoPlacement {
  const char* model;  // "tank", "truck", "house" or "tree"
  double x, y, z;     // world units
  double heading;     // turns (1.0 = full turn)
};

struct DemoSceneOptions {
  int32_t width = 640;
  int32_t height = 480;
  std::vector<DemoPlacement> placements;  // empty: ten tanks, houses and trees
  double eye[3] = {0.0, -24.0, 8.0};      // world units
  double pitch = -0.03;                   // turns; negative looks down
  uint32_t clearColour = 0x00C8A878;      // 0x00BBGGRR
};

// The default demo layout: ten tanks, three houses, four trees and a truck.
std::vector<DemoPlacement> demoLayout();

class DemoScene {
 public:
  DemoScene() = default;
  ~DemoScene();
  DemoScene(const DemoScene&) = delete;
  DemoScene& operator=(const DemoScene&) = delete;

  // Sets up the renderer, writes the demo texture library into workDir, loads
  // models and textures and places the actors. False (with the reason) on failure.
  bool build(const DemoSceneOptions& options, const std::string& workDir, std::string* error);
  // Clears the viewport and renders one frame through the installed stages.
  void render();

  Viewport* viewport() const { return viewport_; }
  Scene* scene() const { return scene_; }
  NamedCamera* camera() const { return camera_; }
  ModelImage* model(const std::string& name) const;
  const std::vector<ScapeActor*>& actors() const { return actors_; }

 private:
  std::vector<std::pair<std::string, ModelImage*>> models_;
  std::vector<ScapeActor*> actors_;
  Scene* scene_ = nullptr;
  Viewport* viewport_ = nullptr;
  NamedCamera* camera_ = nullptr;
};

// Writes the first height rows of a 16-bit surface as a 24-bit BMP.
bool vxWriteSurfaceBmp(const Surface* surface, int32_t width, int32_t height, const std::string& path);
// Turns a world-space direction into the unit view-space light vector.
FixVector vxLightFromWorld(double x, double y, double z);
