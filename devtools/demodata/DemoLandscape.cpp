/*
 * Writes a complete set of demo landscape files into a work folder, loads them back through the
 * engine and renders the view from one tile. The build runs in dependent steps: renderer tables,
 * textures, landscape files and folder hooks, scene, landscape, tanks, then camera and viewport.
 * Most of what it sets up is global engine state, such as the view array, the scene pointer and
 * the render frame, so the destructor has to hand all of it back. Rendering relies on a build that
 * succeeded.
 */
#include "DemoLandscape.h"

#include <cmath>
#include <cstring>

#include "ModelWriter.h"
#include "TextureLibWriter.h"
#include "engine/pipeline/TerrainMesh.h"
#include "ext/velcomp/velcomp.h"

namespace {

// Converts to 16.16 fixed point, rounding to nearest: -24.0 becomes -1572864. The value must lie
// within about 32768 either side of zero.
constexpr Fixed fix(double v) { return static_cast<Fixed>(std::lround(v * 65536.0)); }

// The static runs the setup once, on the first call, and keeps the outcome: after a failure later
// calls return false without trying again.
bool renderCoreReady() {
  static const bool ready = [] {
    vxResetColourFormat();
    vxInitSurfaceMode();
    return vxInitTrigTables() == 0 && vxInitRasterTables(64000) == 0;
  }();
  return ready;
}

void clearWithColour(Surface* surface, Viewport* viewport) { vxFillSurface(surface, viewport->clearColour); }

ModelWriter scapeModel(const std::string& file) {
  if (file == "house.vxf") return makeDemoHouse();
  if (file == "tree.vxf") return makeDemoTree();
  if (file == "fafence.vxf") return makeDemoFence();
  // Any other name is taken for a wall, whose second letter gives the type: "wawall.vxf" yields
  // 'A'. A new kind of model needs its own test above this line.
  return makeDemoWall(static_cast<char>(file[1] - 'a' + 'A'));
}

}  // namespace

// The viewport goes before the scene it shows, and the tank models after the scene whose actors
// were made from them. The hooks and the data folder are reset because they are global and would
// otherwise still point at this landscape's folder.
DemoLandscape::~DemoLandscape() {
  vxFreeShadowCache();
  vxSetupScape(0, 0, 0, 0, 0);
  vxAllocTerrainBuffers(0, 0);
  vxFreeScapeData();
  vxFreeMapObjects();
  scapeScene = nullptr;
  vxFreeViewport(viewport_);
  vxFreeScene(scene_);
  for (ModelImage* m : tankModels_) vxFreeModel(m);
  vxClearRenderServices();
  scapeNeighbours = ScapeNeighbours{};
  zipSetDataFolder(8, nullptr);
  vxReleaseTextureMemory();
}

bool DemoLandscape::build(const DemoLandscapeOptions& options, const std::string& workDir, std::string* error) {
  // Lets each step fail in one statement; error may be null when the caller doesn't want the
  // reason.
  auto fail = [error](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (!renderCoreReady()) return fail("renderer tables could not be allocated");
  if (options.width < 16 || options.height < 16 || options.width > kSpanLongMax || options.height > 1536)
    return fail("frame size outside 16 x 16 .. 2048 x 1536");
  for (MaterialLighting& m : globalMaterialTable) m = {4, 20, 0};
  const std::string folder = workDir + "/";
  if (!makeDemoTextureLib().write(folder + "demo1.tlb")) return fail("cannot write into " + workDir);
  // The loader takes the name without number and extension, while the file written above is
  // demo1.tlb.
  vxLoadTextureLibSet((folder + "demo").c_str());
  if (texturePartTable.count == 0) return fail("texture library not loaded");

  input_ = makeDemoScape();
  if (!options.objects)
    for (MapBlock& b : input_.blocks) b.objects = 0;
  folder_ = folder;
  for (const std::string& file : demoScapeModels())
    if (!scapeModel(file).write(folder + file)) return fail("cannot write " + file);
  if (!writeScapeFiles(workDir, "demo", input_)) return fail("cannot write the landscape");
  // The landscape is loaded below by its bare file name, so the folder and the hooks have to be
  // set first.
  zipSetDataFolder(8, folder.c_str());
  scapeNeighbours.modelFolder = [folder] { return folder; };
  scapeNeighbours.dataFolder0 = [folder] { return folder; };

  scene_ = vxCreateScene();
  if (!scene_) return fail("no scene");
  scapeScene = scene_;
  vxInstallRenderPipeline();
  vxInstallScapeServices();
  if (vxSetupScape(options.radius, options.radius, 0.75f, 0.55f, 0.55f) != 0) return fail("view array refused");
  if (vxLoadScapeFile("demo.dat") != 0) return fail("landscape refused");
  // The landscape's palette is texture palette 0: the models keep theirs.
  vxResetViewArray(options.tileX - options.radius, options.tileY - options.radius);
  vxAllocShadowCache(5);

  if (options.tanks) {
    const std::vector<uint8_t> bytes = makeDemoTank().build();
    ModelImage* tank = vxLoadModelBytes(bytes.data(), bytes.size(), "tank");
    if (!tank) return fail("tank model refused");
    // Stored at once, so the destructor frees the model even if a later step fails.
    tankModels_.push_back(tank);
    vxTrackModel(tank, BoundModelKind::Unit);
    vxFinalTextureLib();
    // Tanks on the cells ahead of the viewer, on the ground of their tiles.
    for (int k = 0; k < 6; ++k) {
      // Three columns by two rows, starting one row ahead of the viewer: with radius 36, k = 0
      // gives cell (35, 37) and k = 5 gives (37, 38).
      const int32_t j = options.radius - 1 + (k % 3), i = options.radius + 1 + k / 3;
      ViewCell& cell = viewArray->logical(j, i);
      int slot = 0;
      while (slot < kCellActors && cell.actors[slot]) ++slot;
      if (slot == kCellActors) continue;
      ScapeActor* actor = AddActor(scene_, tank, "tank", 1, nullptr);
      if (!actor) continue;
      cell.actors[slot] = actor;
      // Keeps the list ended by a null for scans like the one above, which stop at the first empty
      // slot.
      if (slot + 1 < kCellActors) cell.actors[slot + 1] = nullptr;
      // Cells are 64 units apart and x falls as j rises: with radius 36, j = 35, 36 and 37 give x
      // = 48, -16 and -80.
      const int32_t x = 64 * (viewRadiusX - j) - 16, y = 64 * (i - viewRadiusY);
      const int32_t z = vxScapeGetHeight(viewTileX + j, viewTileY + i, 0, 0, 0);
      // Each tank is turned an eighth of a turn further than the last, 0x4000 of 0x20000.
      vxPlaceActor(actor, x * 0x10000, y * 0x10000, z, 0, 0, 0x4000 * k);
    }
  }

  camera_ = vxAddNamedCamera(scene_, "cam01");
  vxSetCameraProjection(camera_, fix(options.width / 2.0), fix(options.width * 0.9), fix(options.height / 2.0));
  const int32_t ground = vxScapeGetHeight(options.tileX, options.tileY, 0, 0, 0);
  // Half a sub-cell behind a vertex row, so the nearest row is well in front.
  eye_ = {fix(-24.0), fix(-8.0), ground + fix(options.eyeHeight)};
  // The pose takes the negated eye position and heading, while eye_ keeps the position itself for
  // callers.
  vxSetCameraPose(camera_, -eye_.x, -eye_.y, -eye_.z, static_cast<Angle>(std::lround(options.pitch * kAngleTurn)), 0,
                  -options.heading);
  headingSector = vxHeadingSector(options.heading);

  viewport_ = vxCreateViewport(0, options.width, options.height);
  if (!viewport_) return fail("no viewport");
  vxViewportSetScene(viewport_, scene_);
  vxViewportSetCamera(viewport_, camera_);
  viewport_->clearColour = options.clearColour;
  vxViewportSetBackground(viewport_, nullptr, clearWithColour);
  vxSetScreenSize(options.width, options.height);
  // Resets the whole frame, so anything set in renderFrame before this point is lost; sky and
  // sprites have to be added after the build.
  renderFrame = RenderFrame{};
  renderFrame.landscapeView = true;
  renderFrame.viewLightVector = vxLightFromWorld(-0.4, -0.5, 0.75);
  return true;
}

void DemoLandscape::render() {
  renderFrame.landscapeView = scapeReady != 0;
  vxClearViewport(viewport_);
  vxRenderViewport(viewport_);
}
