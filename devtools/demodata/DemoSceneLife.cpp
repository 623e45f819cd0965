/*
 * Adds sky, weather and particle effects to a landscape that is already built. Loading writes the
 * effect files beside the landscape, loads them, connects the weather to the chosen options,
 * starts two smoke effects and runs the simulation ahead so that they have developed. After that,
 * each frame takes a step, then the preparation, then the landscape's own render, which reads what
 * was left in the global render frame.
 */
#include "DemoSceneLife.h"

#include <cstdio>
#include <filesystem>

#include "DemoEffects.h"
#include "EngineDataWriter.h"
#include "engine/host/SceneSprites.h"
#include "engine/pipeline/RenderServices.h"
#include "engine/render/AlphaSprites.h"
#include "engine/scape/Sky.h"

namespace {

constexpr int32_t kSpriteScaleZoom0 = 6 * 349503;

bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  bool written = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Closing can still fail on buffered bytes, so its result counts too.
  if (f) written = std::fclose(f) == 0 && written;
  return written;
}

// A place on the ground of the view array's cell (j, i), view-relative.
FixVector groundOfCell(int32_t j, int32_t i, int32_t dx, int32_t dy) {
  // The same mapping from cell to scene as for the landscape's tanks: cell (viewRadiusX,
  // viewRadiusY + 2) with no offset gives x = -16, y = 128, where the fifth tank stands. The
  // height is taken at the cell without dx and dy.
  const int32_t x = 64 * (viewRadiusX - j) - 16 + dx, y = 64 * (i - viewRadiusY) + dy;
  return {x * 0x10000, y * 0x10000, vxScapeGetHeight(viewTileX + j, viewTileY + i, 0, 0, 0)};
}

}  // namespace

DemoSceneLife::~DemoSceneLife() {
  // Without a load that got as far as the engine there is nothing global to undo.
  if (!loaded_) return;
  vxResetParticles();
  vxFreeParticleSprites();
  vxResetWeather();
  weatherNeighbours = WeatherNeighbours{};
  vxFreeSky();
  // The render frame outlives this object, so its references to sky and sprites are dropped here.
  renderFrame.particles = {};
  renderFrame.drops = {};
  renderFrame.skyPart = nullptr;
  renderFrame.skyVertices = {};
}

bool DemoSceneLife::load(const DemoLandscape& scape, const DemoSceneLifeOptions& options, std::string* error) {
  auto fail = [error](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  options_ = options;
  const std::string misc = scape.folder() + "MISC/";
  std::error_code ec;
  std::filesystem::create_directories(misc, ec);
  if (!writeFile(misc + "sky0.bmp", demoSkyBytes(0)) || !writeDemoEffects(misc + "tank.pss") ||
      !writeDemoParticleSheet(misc + "particle.tga"))
    return fail("cannot write into " + misc);
  // Set before the engine calls, so that a failure further down is still cleaned up by the
  // destructor.
  loaded_ = true;
  if (options.sky) {
    scapeNeighbours.skyName = [](int32_t) { return std::string("sky0.bmp"); };
    vxLoadSky();
    if (!skyDome.textureLoaded) return fail("sky not loaded");
    vxSendSkyPalette();  // the texture libraries are loaded already
  }
  vxLoadParticleSystem();
  // Changes one entry in a copy of the installed services, which keeps the others as they were.
  SpriteServices sprites = renderServices.sprites;
  sprites.drawParticleSprite = [](void* record) { vxDrawParticleSprite(record); };
  vxInstallSpriteServices(std::move(sprites));
  if (!particleAlphaMaps[0]) return fail("particle sprites not loaded");
  // A scale that is already set is kept.
  if (!spriteScale) spriteScale = kSpriteScaleZoom0;

  const int32_t width = vxViewportSurface(scape.viewport())->width;
  const int32_t height = vxViewportSurface(scape.viewport())->height;
  vxResetWeather();
  weatherNeighbours = WeatherNeighbours{};
  // The hooks capture by value, as they are called after the caller's options may be gone.
  weatherNeighbours.currentWeather = [kind = options.weather, level = options.intensity](int32_t* k, int32_t* i) {
    *k = kind, *i = level;
  };
  weatherNeighbours.frameMilliseconds = [ms = options.frameMs] { return ms; };
  weatherNeighbours.screenSize = [width, height](int32_t* w, int32_t* h) { *w = width, *h = height; };
  weatherNeighbours.cameraZoom = [] { return 6; };

  if (options.smoke) {
    const FixVector wreck = groundOfCell(viewRadiusX, viewRadiusY + 2, 0, 0);  // the tank ahead
    vxSpawnEffect(46, wreck.x, wreck.y, wreck.z, 0, 0, 0);
    const FixVector column = groundOfCell(viewRadiusX + 2, viewRadiusY + 4, 0, 0);
    vxSpawnEffect(50, column.x, column.y, column.z, 0, 0, 0);
  }
  // Steps until settleMs is reached, rounding up: 100 ms at 40 ms a frame takes 3 steps. frameMs
  // must be above zero, or t would never advance.
  for (int32_t t = 0; t < options.settleMs; t += options.frameMs) step();
  return true;
}

void DemoSceneLife::step() {
  vxUpdateWeather();
  vxUpdateParticles(options_.frameMs);
}

// Call it for every frame before the landscape is rendered, since the sky dome is built round the
// camera's current position and heading. Sprites are collected even when the sky is off.
void DemoSceneLife::prepareFrame(const DemoLandscape& scape) {
  if (options_.sky && skyDome.textureLoaded && skyDome.part) {
    const NamedCamera* camera = scape.viewport()->camera.get();
    vxBuildSkyDome(camera->position[0], camera->position[1], camera->position[2], camera->angles[2]);
    renderFrame.skyVertices = PointSet{skyDome.vertices, reinterpret_cast<ScreenVertex*>(skyDome.screen), kSkyVertices};
    renderFrame.skyPart = skyDome.part;
  }
  vxSceneSpriteRefs(particles_, drops_);
}
