/*
 * Sets up a small scene without a landscape, renders it, and can save the picture as a bitmap.
 * Models are built in memory and loaded first, then the texture library goes through a file in the
 * work folder, and only then are actors placed, since each placement looks up its model by name.
 * Camera, viewport and light complete the build. The light helper is shared with the landscape
 * scene, and both scenes work on the same global renderer state.
 */
#include "DemoScene.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "ModelWriter.h"
#include "ai/core/InstallPaths.h"
#include "platform/Platform.h"
#include "TextureLibWriter.h"

namespace {

constexpr Fixed fix(double v) { return static_cast<Fixed>(std::lround(v * 65536.0)); }
// Turns a fraction of a full circle into engine angle units: at 0x20000 units per turn, 0.25 gives
// 0x8000 and -0.03 gives -3932.
constexpr Angle turns(double t) { return static_cast<Angle>(std::lround(t * kAngleTurn)); }

// Runs the table setup on the first call only; the result is kept, so a failure also stands for
// later calls.
bool renderCoreReady() {
  static const bool ready = [] {
    vxResetColourFormat();
    vxInitSurfaceMode();
    return vxInitTrigTables() == 0 && vxInitRasterTables(64000) == 0;
  }();
  return ready;
}

// Palettes of texture-library slots that hold no library take the first
// library's colours, so that models naming them still show their texels.
void fillEmptyPalettes() {
  // A copy of the first library's colours, which serves every empty slot below. The libraries must
  // be loaded by now, since the counts decide which slots are empty.
  int32_t colours[256];
  std::memcpy(colours, textureLibs[0].palette, sizeof colours);
  // Library slot n uses palette n + 1, so slot 1 fills palette 2. Slots with a count keep their
  // own colours.
  for (int slot = 1; slot < kTextureLibSlots; ++slot)
    if (textureLibs[slot].count == 0) vxSendTexturePal(slot + 1, colours, textureLibs[0].shadeMap);
}

ModelWriter writerFor(const std::string& name) {
  if (name == "tank") return makeDemoTank();
  if (name == "truck") return makeDemoTruck();
  if (name == "house") return makeDemoHouse();
  // Any name not tested above becomes a tree, so a new model name needs a test here as well as a
  // place in the list that build loads.
  return makeDemoTree();
}

// The material list normally comes from the game's data: here every material
// has a fifth of its colour as ambient light and full colour at the top level.
void setDemoMaterials() {
  for (MaterialLighting& m : globalMaterialTable) m = {4, 20, 0};
}

void clearWithColour(Surface* surface, Viewport* viewport) { vxFillSurface(surface, viewport->clearColour); }

}  // namespace

// Tanks stand in two rows of five, 7 units apart, with every odd one 2 units further back. Tank 7,
// for example, is at x = -14 + 14 = 0 and y = 6 + 14 + 2 = 22 with heading 0.15. The headings rise
// from -0.2 to 0.25 turns, so the models are seen from different sides.
std::vector<DemoPlacement> demoLayout() {
  std::vector<DemoPlacement> out;
  for (int i = 0; i < 10; ++i)
    out.push_back({"tank", -14.0 + 7.0 * (i % 5), 6.0 + 14.0 * (i / 5) + 2.0 * (i % 2), 0.0, 0.05 * i - 0.2});
  out.push_back({"house", -20.0, 40.0, 0.0, 0.0});
  out.push_back({"house", 4.0, 44.0, 0.0, 0.1});
  out.push_back({"house", 24.0, 38.0, 0.0, -0.05});
  for (int i = 0; i < 4; ++i) out.push_back({"tree", -26.0 + 16.0 * i, 30.0 + 3.0 * (i % 2), 0.0, 0.0});
  out.push_back({"truck", 12.0, 24.0, 0.0, 0.3});
  return out;
}

// The viewport is freed before its scene, and the models after the scene whose actors use them.
// The actors in actors_ are not freed one by one here.
DemoScene::~DemoScene() {
  vxFreeViewport(viewport_);
  vxFreeScene(scene_);
  for (auto& [name, model] : models_) vxFreeModel(model);
  vxReleaseTextureMemory();
}

// Returns null for a name that was not loaded; build reports that as an unknown model.
ModelImage* DemoScene::model(const std::string& name) const {
  for (const auto& [n, m] : models_)
    if (n == name) return m;
  return nullptr;
}

bool DemoScene::build(const DemoSceneOptions& options, const std::string& workDir, std::string* error) {
  auto fail = [error](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (!renderCoreReady()) return fail("renderer tables could not be allocated");
  if (options.width < 16 || options.height < 16 || options.width > kSpanLongMax || options.height > 1536)
    return fail("frame size outside 16 x 16 .. 2048 x 1536");
  // The scene needs no install; without one (no registry file yet) the log
  // goes into the work folder instead of asking for the missing install key.
  if (!plat::fileExists(plat::registryFile())) {
    std::error_code ignored;
    // The error code overload keeps a failure here from throwing; the result is not examined.
    std::filesystem::create_directories(std::filesystem::path(workDir) / "DATA", ignored);
    BuildDataDirs(workDir.c_str(), workDir.c_str());
  }

  for (const char* name : {"tank", "truck", "house", "tree"}) {
    const std::vector<uint8_t> bytes = writerFor(name).build();
    ModelImage* m = vxLoadModelBytes(bytes.data(), bytes.size(), name);
    if (!m) return fail(std::string("model refused: ") + name);
    // Recorded before the next step can fail, so the destructor finds every model loaded so far.
    models_.emplace_back(name, m);
    vxTrackModel(m, BoundModelKind::Unit);
  }
  setDemoMaterials();
  const std::string base = workDir + "/demo";
  if (!makeDemoTextureLib().write(base + "1.tlb")) return fail("cannot write the texture library into " + workDir);
  vxLoadTextureLibSet(base.c_str());
  if (texturePartTable.count == 0) return fail("texture library not loaded");
  // Must follow the library load, as it copies from the first library and reads the counts of the
  // others.
  fillEmptyPalettes();
  vxFinalTextureLib();

  scene_ = vxCreateScene();
  if (!scene_) return fail("no scene");
  camera_ = vxAddNamedCamera(scene_, "cam01");
  vxSetCameraProjection(camera_, fix(options.width / 2.0), fix(options.width * 0.9), fix(options.height / 2.0));
  // The pose wants the eye position negated: the default eye (0, -24, 8) is passed as (0, 24, -8).
  vxSetCameraPose(camera_, fix(-options.eye[0]), fix(-options.eye[1]), fix(-options.eye[2]), turns(options.pitch), 0, 0);

  // An empty list selects the default layout, so a scene with no actors at all cannot be asked for
  // this way.
  const std::vector<DemoPlacement> layout = options.placements.empty() ? demoLayout() : options.placements;
  for (const DemoPlacement& p : layout) {
    ModelImage* m = model(p.model);
    if (!m) return fail(std::string("unknown model ") + p.model);
    ScapeActor* actor = AddActor(scene_, m, p.model, 0, nullptr);
    if (!actor) return fail("actor pool exhausted");
    vxPlaceActor(actor, fix(p.x), fix(p.y), fix(p.z), 0, 0, turns(p.heading));
    actors_.push_back(actor);
  }

  viewport_ = vxCreateViewport(0, options.width, options.height);
  if (!viewport_) return fail("no viewport");
  vxViewportSetScene(viewport_, scene_);
  vxViewportSetCamera(viewport_, camera_);
  viewport_->clearColour = options.clearColour;
  vxViewportSetBackground(viewport_, nullptr, clearWithColour);
  vxSetScreenSize(options.width, options.height);
  renderFrame.viewLightVector = vxLightFromWorld(-0.4, -0.5, 0.75);
  vxInstallRenderPipeline();
  return true;
}

void DemoScene::render() {
  vxClearViewport(viewport_);
  vxRenderViewport(viewport_);
}

// Scales the direction to length 1, then rotates it by the current camera matrix. The input must
// not be the zero vector, because it is divided by its length. For (-0.4, -0.5, 0.75) the length
// is about 0.986, giving about (-0.41, -0.51, 0.76). A rotated unit vector cannot be zero in all
// three parts, so that result marks a matrix not yet filled.
FixVector vxLightFromWorld(double x, double y, double z) {
  const double length = std::sqrt(x * x + y * y + z * z);
  FixVector world = {fix(x / length), fix(y / length), fix(z / length)}, view;
  vxRotatePoint(&view, &cameraMatrix, &world);
  // Before the first frame the camera matrix is still empty: the world direction stands.
  return (view.x | view.y | view.z) ? view : world;
}

bool vxWriteSurfaceBmp(const Surface* surface, int32_t width, int32_t height, const std::string& path) {
  // A size smaller than the surface is allowed and crops the picture to its top left part; a
  // larger one would read past the pixels.
  if (!surface || width <= 0 || height <= 0 || width > surface->width || height > surface->height) return false;
  // Bitmap rows are padded to a multiple of 4 bytes: a width of 641 needs 1923 bytes and takes
  // 1924.
  const uint32_t rowBytes = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
  const uint32_t imageBytes = rowBytes * static_cast<uint32_t>(height);
  // The 54 bytes are the 14-byte file header and the 40-byte info header. Fields not set below
  // stay zero, which for the compression field means plain pixels.
  std::vector<uint8_t> out(54 + imageBytes, 0);
  auto put32 = [&out](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  out[0] = 'B';
  out[1] = 'M';
  put32(2, static_cast<uint32_t>(out.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(width));
  put32(22, static_cast<uint32_t>(height));
  // Planes and bit depth are 16-bit fields; both values fit the low byte and the high byte is
  // already zero.
  out[26] = 1;
  out[28] = 24;
  put32(34, imageBytes);
  const uint16_t* pixels = reinterpret_cast<const uint16_t*>(surface->pixels());
  for (int32_t y = 0; y < height; ++y) {
    // A positive height means that rows are stored bottom up, so surface row 0 goes to the end of
    // the file.
    uint8_t* row = out.data() + 54 + size_t(height - 1 - y) * rowBytes;
    for (int32_t x = 0; x < width; ++x) {
      // Rows are stepped by the surface's own width, not by the width being saved, or a cropped
      // picture would come out slanted.
      const uint16_t p = pixels[size_t(y) * surface->width + x];
      for (int channel = 0; channel < 3; ++channel)
        row[3 * x + 2 - channel] = static_cast<uint8_t>(std::min<uint32_t>(vxUnpackChannel(p, channel) * 255 / 248, 255));
    }
  }
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
  return static_cast<bool>(file);
}
