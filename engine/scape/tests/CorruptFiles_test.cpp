// Truncated and bit-flipped copies of a model and a texture library: every bad
// file is refused with a log entry, and whatever loads is safe to use.
#include "devtools/demodata/ModelWriter.h"
#include "ScapeTestEnv.h"
#include "devtools/demodata/TextureLibWriter.h"

namespace {

using CorruptFileTest = ScapeTest;

struct Flipper {
  uint32_t state = 12345;
  uint32_t next() { return state = state * 1664525u + 1013904223u; }
  std::vector<uint8_t> flipped(std::vector<uint8_t> bytes, int flips) {
    for (int i = 0; i < flips; ++i) bytes[next() % bytes.size()] ^= static_cast<uint8_t>(1u << (next() % 8));
    return bytes;
  }
};

// Uses a loaded model the ways the engine does: actors, a copy and a save.
void exercise(ModelImage* m, Scene* scene, const std::string& file) {
  ScapeActor* a = AddActor(scene, m, "x", 2, nullptr);
  if (a) {
    vxPlaceActor(a, 1, 2, 3, 4, 5, 6);
    vxSceneRemoveActor(scene, a);
  }
  ModelImage* copy = vxCopyModel(m);
  vxFreeModel(copy);
  vxSaveModelFile(file.c_str(), m);
}

TEST_F(CorruptFileTest, TruncatedModelsAreRefused) {
  const std::vector<uint8_t> good = makeDemoTank().build();
  for (size_t length = 0; length < good.size(); ++length) {
    log_.lines.clear();
    const std::vector<uint8_t> cut(good.begin(), good.begin() + ptrdiff_t(length));
    ModelImage* m = vxLoadModelBytes(cut.data(), cut.size(), "cut");
    EXPECT_EQ(m, nullptr) << length;
    vxFreeModel(m);
    EXPECT_EQ(log_.count("Error vxLoadModelFile"), 1) << length;
  }
  writeBytes(path("short.vxf"), std::vector<uint8_t>(good.begin(), good.begin() + 600));
  EXPECT_EQ(vxLoadModelFile(path("short.vxf").c_str()), nullptr);
}

TEST_F(CorruptFileTest, BitFlippedModelsAreRefusedOrSafe) {
  Scene* scene = vxCreateScene();
  Flipper flip;
  int refused = 0, loaded = 0;
  for (auto make : {makeDemoTank, makeDemoHouse}) {
    const std::vector<uint8_t> good = make().build();
    for (int round = 0; round < 1500; ++round) {
      const std::vector<uint8_t> bad = flip.flipped(good, 1 + round % 4);
      log_.lines.clear();
      ModelImage* m = vxLoadModelBytes(bad.data(), bad.size(), "flipped");
      if (!m) {
        ++refused;
        EXPECT_EQ(log_.count("Error vxLoadModelFile"), 1);
        continue;
      }
      ++loaded;
      exercise(m, scene, path("flipped.vxf"));
      vxFreeModel(m);
    }
  }
  EXPECT_GT(refused, 100);
  EXPECT_GT(loaded, 100);
  vxFreeScene(scene);
}

TEST_F(CorruptFileTest, TargetedModelFieldsAreRefused) {
  const std::vector<uint8_t> good = makeDemoTank().build();
  auto with = [&](size_t at, uint32_t value) {
    std::vector<uint8_t> b = good;
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(value >> (8 * i));
    return b;
  };
  const size_t obj1 = 20 + 512, lod0 = obj1 + 224;
  const uint32_t faces = good[lod0 + 8] | good[lod0 + 9] << 8 | good[lod0 + 10] << 16;
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"object count", with(4, 0x7FFFFFFF)},
      {"zero objects", with(4, 0)},
      {"texture offset", with(12, 0xFFFFFF00)},
      {"texture size", with(16, 0x10000)},
      {"total vertices", with(8, 3)},
      {"parent", with(obj1 + 88, 7)},
      {"parent loop", with(20 + 88, 1)},
      {"child count", with(obj1 + 92, 33)},
      {"child index", with(obj1 + 96, 99)},
      {"face count", with(lod0 + 4, 100000)},
      {"face array", with(lod0 + 8, 3)},
      {"misaligned array", with(lod0 + 20, (good[lod0 + 20] | good[lod0 + 21] << 8) + 2u)},
      {"vertex count", with(lod0 + 16, 1000)},
      {"corner index", with(faces, 400)},
      {"negative corner", with(faces + 4, 0xFFFFFFFF)},
  };
  for (const auto& c : cases) {
    ModelImage* m = vxLoadModelBytes(c.bytes.data(), c.bytes.size(), c.what);
    EXPECT_EQ(m, nullptr) << c.what;
    vxFreeModel(m);
  }
  // An own-block tile word pointing past the texture block.
  ModelWriter w = makeDemoHouse();
  std::vector<uint8_t> house = w.build();
  const uint32_t hfaces = house[20 + 224 + 8] | house[20 + 224 + 9] << 8 | house[20 + 224 + 10] << 16;
  const uint32_t size = house[16] | house[17] << 8 | house[18] << 16;
  const uint32_t offset = house[12] | house[13] << 8 | house[14] << 16;
  for (int i = 0; i < 4; ++i) house[hfaces + 12 + i] = uint8_t((offset + size) >> (8 * i));
  EXPECT_EQ(vxLoadModelBytes(house.data(), house.size(), "tile"), nullptr);
}

// Slots share arrays only with their neighbours: a slot that takes up slot 0's
// faces again after a different slot would have its texture words relocated a
// second time, so that they address no tile.
TEST_F(CorruptFileTest, FaceArraysChangedTwiceByRelocationAreRefused) {
  const std::vector<uint8_t> good = makeDemoHouse().build();
  auto put = [](std::vector<uint8_t>& b, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(value >> (8 * i));
  };
  const size_t slot1 = 20 + 224 + 36;
  std::vector<uint8_t> apart = good;  // slot 1 empty, slots 2..7 back on slot 0's arrays
  for (int field = 0; field < 9; ++field) put(apart, slot1 + 4 * field, 0);
  log_.lines.clear();
  EXPECT_EQ(vxLoadModelBytes(apart.data(), apart.size(), "apart"), nullptr);
  ASSERT_EQ(log_.lines.size(), 1u);
  EXPECT_NE(log_.lines[0].second.find("overlap"), std::string::npos) << log_.lines[0].second;

  // A second object whose faces are the first object's first box.
  ModelWriter two = makeDemoHouse();
  const int o = two.addObject("roof", {0, 0, 0});
  two.addBox(o, 0, 0, 0, 1, 1, 1, 0x1234, demoface::kFlatQuad);
  std::vector<uint8_t> shared = two.build();
  const uint32_t faces0 = shared[20 + 224 + 8] | shared[20 + 224 + 9] << 8 | shared[20 + 224 + 10] << 16;
  for (int s = 0; s < kModelLods; ++s) put(shared, 20 + 512 + 224 + 36 * s + 8, faces0);
  log_.lines.clear();
  EXPECT_EQ(vxLoadModelBytes(shared.data(), shared.size(), "shared"), nullptr);
  ASSERT_EQ(log_.count("Error vxLoadModelFile"), 1);
  EXPECT_NE(log_.lines[0].second.find("overlap"), std::string::npos) << log_.lines[0].second;

  // A run of shared arrays whose first slot counts fewer faces than a later one:
  // the later slot's extra faces would never be relocated.
  std::vector<uint8_t> longer = good;
  const size_t slot0 = 20 + 224;
  const uint32_t houseFaces = good[slot0 + 8] | good[slot0 + 9] << 8 | good[slot0 + 10] << 16;
  const uint32_t houseCount = good[slot0 + 4] | good[slot0 + 5] << 8;
  for (int s = 0; s < kModelLods; ++s) {
    put(longer, slot0 + 36 * s + 8, houseFaces);
    put(longer, slot0 + 36 * s + 4, s == 0 ? 0 : houseCount);
  }
  log_.lines.clear();
  EXPECT_EQ(vxLoadModelBytes(longer.data(), longer.size(), "longer"), nullptr);
  ASSERT_EQ(log_.count("Error vxLoadModelFile"), 1);
  EXPECT_NE(log_.lines[0].second.find("more faces"), std::string::npos) << log_.lines[0].second;

  // Neighbouring slots that share their arrays are one array and load.
  ModelImage* m = vxLoadModelBytes(good.data(), good.size(), "good");
  EXPECT_NE(m, nullptr);
  vxFreeModel(m);
}

class CorruptLibraryTest : public ScapeTest {
 protected:
  void TearDown() override {
    vxReleaseTextureMemory();
    ScapeTest::TearDown();
  }
  // Loads "bad1.tlb" with its bitmap; the number of parts that arrived.
  int loadBad(const std::vector<uint8_t>& index, const std::vector<uint8_t>& bitmap) {
    writeBytes(path("bad1.tlb"), index);
    writeBytes(path("bad1_8.BMP"), bitmap);
    vxLoadTextureLibSet(path("bad").c_str());
    return textureList.count;
  }
};

TEST_F(CorruptLibraryTest, TruncatedIndexAndBitmapAreRefused) {
  const TextureLibWriter lib = makeDemoTextureLib();
  const std::vector<uint8_t> index = lib.indexBytes(), bitmap = lib.bitmapBytes();
  const int all = static_cast<int>(lib.textures().size());
  EXPECT_EQ(loadBad(index, bitmap), all);
  for (size_t length : {size_t{0}, size_t{7}, size_t{2311}, size_t{2312 + 112}, index.size() - 1}) {
    log_.lines.clear();
    EXPECT_EQ(loadBad(std::vector<uint8_t>(index.begin(), index.begin() + ptrdiff_t(length)), bitmap), 0) << length;
    EXPECT_GE(log_.count("Error vxReadTextureLib"), 1) << length;
  }
  for (size_t length : {size_t{0}, size_t{53}, size_t{1077}, size_t{1078}, bitmap.size() - 1}) {
    log_.lines.clear();
    EXPECT_EQ(loadBad(index, std::vector<uint8_t>(bitmap.begin(), bitmap.begin() + ptrdiff_t(length))), 0) << length;
    EXPECT_GE(log_.count("Error vxReadTextureLib"), 1) << length;
  }
}

TEST_F(CorruptLibraryTest, BadEntriesAndHeadersAreRefused) {
  const TextureLibWriter lib = makeDemoTextureLib();
  const std::vector<uint8_t> index = lib.indexBytes(), bitmap = lib.bitmapBytes();
  auto with = [](std::vector<uint8_t> b, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(value >> (8 * i));
    return b;
  };
  const size_t entry = 2312 + 112 * 2;
  EXPECT_EQ(loadBad(with(index, 4, 5000), bitmap), 0);                   // count above 4096
  EXPECT_EQ(loadBad(with(index, 4, 0xFFFFFFFF), bitmap), 0);             // negative count
  EXPECT_EQ(loadBad(with(index, entry + 92, 512), bitmap), 0);           // wider than the bitmap
  EXPECT_EQ(loadBad(with(index, entry + 100, 15), bitmap), 0);           // x past the right edge
  EXPECT_EQ(loadBad(with(index, entry + 104, 255), bitmap), 0);          // y past the bottom
  EXPECT_EQ(loadBad(with(index, entry + 96, 0x80000000), bitmap), 0);    // negative height
  EXPECT_EQ(loadBad(index, with(bitmap, 22, 100)), 0);                   // not 4096 rows
  EXPECT_EQ(loadBad(index, with(bitmap, 28, 24)), 0);                    // not 8 bits
  EXPECT_EQ(loadBad(index, with(bitmap, 0, 0)), 0);                      // not a bitmap
}

// An entry without texels passes the range checks; it arrives as an empty part
// and the parts after it keep their places.
TEST_F(CorruptLibraryTest, EntriesWithoutTexelsLoadAsEmptyParts) {
  const TextureLibWriter lib = makeDemoTextureLib();
  const std::vector<uint8_t> bitmap = lib.bitmapBytes();
  const int all = static_cast<int>(lib.textures().size());
  struct Size {
    uint32_t width, height;
  };
  for (const Size size : {Size{0, 16}, Size{16, 0}, Size{0, 0}}) {
    std::vector<uint8_t> index = lib.indexBytes();
    const size_t entry = 2312 + 112 * 1;
    for (int i = 0; i < 4; ++i) {
      index[entry + 92 + i] = uint8_t(size.width >> (8 * i));
      index[entry + 96 + i] = uint8_t(size.height >> (8 * i));
    }
    log_.lines.clear();
    ASSERT_EQ(loadBad(index, bitmap), all) << size.width << "x" << size.height;
    EXPECT_EQ(log_.count("Error vxReadTextureLib"), 0);
    EXPECT_EQ(textureList.entry[1].width, int32_t(size.width));
    EXPECT_EQ(textureList.entry[1].height, int32_t(size.height));
    EXPECT_EQ(texturePartTable.address[2], texturePartTable.address[1]);  // no texture memory taken
    EXPECT_EQ(textureList.entry[2].width, lib.textures()[2].width);
  }
}

TEST_F(CorruptLibraryTest, BitFlippedIndexFilesLoadSafelyOrAreRefused) {
  const TextureLibWriter lib = makeDemoTextureLib();
  const std::vector<uint8_t> index = lib.indexBytes(), bitmap = lib.bitmapBytes();
  writeBytes(path("bad1_8.BMP"), bitmap);
  Flipper flip;
  int refused = 0;
  for (int round = 0; round < 100; ++round) {
    log_.lines.clear();
    // Flips confined to the entries and the count, where they matter.
    std::vector<uint8_t> bad = index;
    for (int i = 0; i < 3; ++i) {
      const size_t at = round % 5 == 0 ? 4 + flip.next() % 4 : 2312 + flip.next() % (index.size() - 2312);
      bad[at] ^= static_cast<uint8_t>(1u << (flip.next() % 8));
    }
    writeBytes(path("bad1.tlb"), bad);
    vxLoadTextureLibSet(path("bad").c_str());
    refused += log_.count("Error vxReadTextureLib") > 0;
    for (int k = 0; k < textureList.count; ++k) {
      const TextureListEntry& e = textureList.entry[k];
      EXPECT_NE(vxTextureBytes(e.address, size_t(e.width / 16) * (e.height / 16) * 256), nullptr);
    }
    vxBuildMaterialTextureTable();
    vxBuildTextureAnims();
  }
  EXPECT_GT(refused, 10);
}

}  // namespace
