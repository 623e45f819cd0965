// Shared set-up of the landscape tests: a scratch folder as the scenario
// landscape folder, the model folder and data folder 0; small maps made in
// code through the final-data writer; and a scene for the landscape's actors.
#pragma once

#include <filesystem>
#include <string>

#include "ScapeTestEnv.h"
#include "devtools/demodata/ModelWriter.h"
#include "devtools/demodata/ScapeWriter.h"
#include "engine/scape/Landscape.h"
#include "ext/velcomp/velcomp.h"

class LandscapeTest : public ScapeTest {
 protected:
  void SetUp() override {
    ScapeTest::SetUp();
    folder_ = dir_.string() + "/";
    zipSetDataFolder(8, folder_.c_str());
    std::filesystem::create_directories(dir_ / "MISC");
    scapeNeighbours = ScapeNeighbours{};
    scapeNeighbours.modelFolder = [this] { return folder_; };
    scapeNeighbours.dataFolder0 = [this] { return folder_; };
    scene_ = vxCreateScene();
    scapeScene = scene_;
  }
  void TearDown() override {
    vxFreeShadowCache();
    vxSetupScape(0, 0, 0, 0, 0);  // refused size: frees the view array and its tables
    vxFreeScapeData();
    vxFreeMapObjects();
    scapeScene = nullptr;
    vxFreeScene(scene_);
    scapeNeighbours = ScapeNeighbours{};
    zipSetDataFolder(8, nullptr);
    ScapeTest::TearDown();
  }


 public:
  // A map of w x h tiles of one block: tile height `height`, fine heights 0,
  // one texture of tile 0 with ground words `ground`.
  static ScapeInput flatMap(int32_t w, int32_t h, uint8_t height = 5, uint16_t ground = 0x3000) {
    ScapeInput in;
    in.width = w;
    in.height = h;
    in.tiles.assign(size_t(w) * h, MapTile{0, height, 0});
    in.blocks.push_back(MapBlock{0, 0, 0});
    in.heights.push_back(FineHeights{});
    BlockTexture t{};
    for (uint16_t& g : t.ground) g = ground;
    in.textures.push_back(t);
    in.objects.push_back(ObjectTabEntry{});
    std::array<uint8_t, 256> tile{};
    for (int k = 0; k < 256; ++k) tile[size_t(k)] = uint8_t(k);
    in.texelTiles.push_back(tile);
    for (int i = 0; i < 256; ++i) in.palette[size_t(i)] = uint32_t(i) * 0x010101u;
    return in;
  }

 protected:
  // Adds a model name (the model written into the model folder) and returns its index.
  uint16_t addModel(ScapeInput& in, const std::string& file, const ModelWriter& model) {
    model.write(folder_ + file);
    ObjectNameEntry e;
    makeObjectName(e, file, uint16_t(in.names.size()), true);
    in.names.push_back(e);
    return uint16_t(in.names.size() - 1);
  }

  // Appends a chain of placed objects (model indices) and returns its first entry.
  static uint16_t addChain(ScapeInput& in, std::initializer_list<uint16_t> models) {
    const uint16_t first = uint16_t(in.objects.size());
    size_t k = 0;
    for (uint16_t m : models) {
      ObjectTabEntry e{};
      e.object = m;
      e.dx = 128;
      e.dy = 128;
      e.next = ++k < models.size() ? uint16_t(in.objects.size() + 1) : 0;
      in.objects.push_back(e);
    }
    return first;
  }

  // A block of its own (texture 0, fine heights 0) holding a chain.
  static uint16_t addBlock(ScapeInput& in, uint16_t chain, uint32_t heights = 0) {
    in.blocks.push_back(MapBlock{heights, chain, 0});
    return uint16_t(in.blocks.size() - 1);
  }

  bool load(const ScapeInput& in, const std::string& name = "test") {
    if (!writeScapeFiles(dir_.string(), name, in)) return false;
    return vxLoadScapeFile((name + ".dat").c_str()) == 0;
  }

  std::string folder_;
  Scene* scene_ = nullptr;
};
