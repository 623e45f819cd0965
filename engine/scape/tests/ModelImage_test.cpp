/*
 * Checks loading, saving, copying and adjusting model images against models built in memory. Most
 * tests follow one path: a ModelWriter builds the file bytes, load turns them into a ModelImage,
 * and the test compares faces, boxes or saved bytes with values worked out from the input. A
 * loaded image keeps arena addresses in its textured faces, so faces of two images match only once
 * each image's own arena offset is taken out. ModelPtr frees the images, and files go where the
 * fixture's path() points.
 */
#include <algorithm>
#include <cstring>

#include "devtools/demodata/ModelWriter.h"
#include "ScapeTestEnv.h"

namespace {

using ModelTest = ScapeTest;

struct ModelDeleter {
  // unique_ptr skips its deleter for a null pointer, so a load that returned null can go out of
  // scope unchecked.
  void operator()(ModelImage* m) const { vxFreeModel(m); }
};
using ModelPtr = std::unique_ptr<ModelImage, ModelDeleter>;

ModelPtr load(const std::vector<uint8_t>& bytes) { return ModelPtr(vxLoadModelBytes(bytes.data(), bytes.size(), "test")); }

// Copies the slot 0 faces of every object, in object order, so the result stays usable after the
// image is changed or freed.
std::vector<Face> slot0Faces(ModelImage* m) {
  std::vector<Face> all;
  for (uint32_t o = 0; o < m->objectCount; ++o) {
    const ModelLod& lod = m->object(o).lods[0];
    all.insert(all.end(), lod.faces.get(), lod.faces.get() + lod.faceCount);
  }
  return all;
}

// The size check has to come first, because memcmp reads a.size() faces from both vectors.
bool sameFaces(const std::vector<Face>& a, const std::vector<Face>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(Face)) == 0;
}

// A model with one object of a textured box on two tiles and a colour face.
ModelWriter texturedBox(const std::string& name, int misalign) {
  ModelWriter m;
  uint8_t a[256], b[256];
  // The two tiles are opposite ramps: byte 1 is 1 in the first and 254 in the second, so a block
  // that is off by a tile or by one byte shows a wrong value.
  for (int i = 0; i < 256; ++i) a[i] = uint8_t(i), b[i] = uint8_t(255 - i);
  const int ta = m.addTile(a), tb = m.addTile(b);
  const int o = m.addObject(name, {0, 0, 0});
  // Each box adds six faces, so the three boxes start at faces 0, 6 and 12. This first box is the
  // widest and so sets the footprint.
  m.addBox(o, -1, -2, 0, 1, 2, 3, ModelWriter::ownTile(ta, 5), demoface::kTexturedQuad);
  m.addBox(o, -0.5, -0.5, 3, 0.5, 0.5, 4, ModelWriter::ownTile(tb, 7), demoface::kLitQuad);
  m.addBox(o, -0.2, -0.2, 4, 0.2, 0.2, 5, 0x7FFF, demoface::kColourWireQuad);
  m.setTextureMisalign(misalign);
  return m;
}

TEST_F(ModelTest, DemoModelsSaveLoadSaveByteIdentical) {
  for (auto make : {makeDemoTank, makeDemoTruck, makeDemoHouse, makeDemoTree}) {
    const std::vector<uint8_t> built = make().build();
    ModelPtr first = load(built);
    ASSERT_TRUE(first);
    ASSERT_NE(vxSaveModelFile(path("a.vxf").c_str(), first.get()), -1);
    ModelPtr second(vxLoadModelFile(path("a.vxf").c_str()));
    ASSERT_TRUE(second);
    ASSERT_NE(vxSaveModelFile(path("b.vxf").c_str(), second.get()), -1);
    const auto a = readBytes(path("a.vxf")), b = readBytes(path("b.vxf"));
    EXPECT_EQ(a, b);
    // An aligned model saves as it was built, apart from the fittings the loader hides.
    std::vector<uint8_t> expected = built;
    for (uint32_t o = 0; o < first->objectCount; ++o) {
      // Object records start at byte 20 and are 512 bytes long, with the kind at byte 80 and the
      // flags at byte 83. The kind of object 1 is therefore at 20 + 512 + 80 = 612.
      const uint8_t kind = expected[20 + 512 * o + 80];
      if ((kind >= 91 && kind <= 105) || kind == 11) expected[20 + 512 * o + 83] |= kObjectHidden;
    }
    EXPECT_EQ(a, expected);
    // Relocated faces are equal after both loads once addresses are made relative.
    auto relative = [](ModelImage* m) {
      // Works on a copy, so the image keeps its addresses. Colour faces hold a packed colour and
      // would be spoilt by the subtraction.
      std::vector<Face> f = slot0Faces(m);
      for (Face& x : f)
        if (face::isTextured(x.flags) && !face::isColour(x.flags) && !(x.texture & face::kReference))
          x.texture -= plat::arenaOffset(m);
      return f;
    };
    EXPECT_TRUE(sameFaces(relative(first.get()), relative(second.get())));
    // Saving leaves the image usable and unchanged.
    EXPECT_TRUE(sameFaces(relative(second.get()), relative(load(b).get())));
  }
}

// marginRule marks names whose box is expected to be recomputed with kBoxMargin. In the cases
// below those have B or b as second letter (ABwall, abwall, BBx); house and ACwall keep the box of
// the file.
struct RelocationCase {
  const char* name;
  int misalign;
  bool marginRule;
};

TEST_F(ModelTest, RelocationMovesTextureBlockAndRecomputesBoxes) {
  const RelocationCase cases[] = {
      {"house", 0, false}, {"house", 16, false}, {"house", 200, false},
      {"ABwall", 0, true}, {"abwall", 100, true}, {"ACwall", 0, false}, {"BBx", 1, true},
  };
  for (const RelocationCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " misalign " + std::to_string(c.misalign));
    const std::vector<uint8_t> built = texturedBox(c.name, c.misalign).build();
    const int32_t fileOffset = static_cast<int32_t>(built[12] | built[13] << 8 | built[14] << 16);
    ModelPtr m = load(built);
    ASSERT_TRUE(m);
    // Bytes the block must move up to reach a 256-byte boundary: misalign 16 gives 240 and 200
    // gives 56. The last % 256 turns the 256 of an aligned block into 0.
    const uint32_t shift = (256 - c.misalign) % 256;
    EXPECT_EQ(m->textureBlockOffset, fileOffset + static_cast<int32_t>(shift));
    const uint32_t block = vxModelTextureBlock(m.get());
    // Faces keep a value such as 5 or 7 in the low byte of the tile address, which works only
    // while that byte of the address is 0.
    EXPECT_EQ(block % 256, 0u);
    EXPECT_EQ(block, plat::arenaOffset(m.get()) + static_cast<uint32_t>(m->textureBlockOffset));
    const auto* tiles = static_cast<const uint8_t*>(plat::arenaPointer(block));
    EXPECT_EQ(tiles[1], 1);
    EXPECT_EQ(tiles[256 + 1], 254);
    const std::vector<Face> faces = slot0Faces(m.get());
    EXPECT_EQ(faces[0].texture, block | 5);
    EXPECT_EQ(faces[6].texture, (block + 256) | 7);
    EXPECT_EQ(faces[12].texture, vxPackColour(0x787878)) << "colour 0x7FFF keeps four bits of each component";

    const ModelObject& obj = m->object(0);
    if (c.marginRule) {
      // The order is min x, max x, min y, max y, min z, max z, with 0x10000 as one unit. The
      // height reaches 5 because the boxes stack from 0 to 3, 3 to 4 and 4 to 5.
      const int32_t expected[6] = {-0x10000 - kBoxMargin, 0x10000 + kBoxMargin, -0x20000 - kBoxMargin,
                                   0x20000 + kBoxMargin, 0 - kBoxMargin,      0x50000 + kBoxMargin};
      for (int k = 0; k < 6; ++k) EXPECT_EQ(obj.box[k], expected[k]) << k;
    } else {
      for (int k = 0; k < 6; ++k)
        EXPECT_EQ(obj.box[k], static_cast<int32_t>(built[20 + 24 + 4 * k] | built[21 + 24 + 4 * k] << 8 |
                                                    built[22 + 24 + 4 * k] << 16 | built[23 + 24 + 4 * k] << 24));
    }
    // The saved file keeps the aligned block: loading it again moves nothing.
    ASSERT_NE(vxSaveModelFile(path("r.vxf").c_str(), m.get()), -1);
    ModelPtr again(vxLoadModelFile(path("r.vxf").c_str()));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->textureBlockOffset, m->textureBlockOffset);
  }
}

TEST_F(ModelTest, SharedSlotsAreRelocatedOnce) {
  ModelPtr m = load(texturedBox("house", 0).build());
  ASSERT_TRUE(m);
  const ModelObject& obj = m->object(0);
  // Equal offsets mean that the slots share one face array. Relocating it once per slot would add
  // the base several times, which the next check would catch.
  for (int s = 1; s < kModelLods; ++s) EXPECT_EQ(obj.lods[s].faces.off, obj.lods[0].faces.off);
  EXPECT_EQ(slot0Faces(m.get())[0].texture, vxModelTextureBlock(m.get()) | 5);
}

TEST_F(ModelTest, ReversedFootprintIsTurnedAtLoadAndKept) {
  ModelWriter w = texturedBox("house", 0);
  std::vector<uint8_t> bytes = w.build();
  // Swap corners 0/1 and 2/3 in the file, making it wind the other way.
  auto swap32 = [&](size_t a, size_t b) { for (int i = 0; i < 4; ++i) std::swap(bytes[a + i], bytes[b + i]); };
  // Bytes 48 to 63 of a record hold the four corner x values and 64 to 79 the y values. Both are
  // swapped so that corners move as whole points.
  swap32(20 + 48, 20 + 52);
  swap32(20 + 56, 20 + 60);
  swap32(20 + 64, 20 + 68);
  swap32(20 + 72, 20 + 76);
  ModelPtr m = load(bytes);
  ASSERT_TRUE(m);
  const ModelObject& obj = m->object(0);
  EXPECT_EQ(obj.cornerX[0], 0x10000);
  EXPECT_EQ(obj.cornerX[1], -0x10000);
  EXPECT_EQ(obj.cornerY[0], 0x20000);
  EXPECT_EQ(obj.cornerY[2], -0x20000);
  ASSERT_NE(vxSaveModelFile(path("f.vxf").c_str(), m.get()), -1);
  ModelPtr again(vxLoadModelFile(path("f.vxf").c_str()));
  ASSERT_TRUE(again);
  // The 32 bytes run over the four x values and the four y values that follow them.
  EXPECT_EQ(std::memcmp(again->object(0).cornerX, obj.cornerX, 32), 0);
}

TEST_F(ModelTest, LoadHidesFittingsAndShowObjectsOfKindShowsThem) {
  ModelPtr tank = load(makeDemoTank().build());
  ASSERT_TRUE(tank);
  ASSERT_EQ(tank->objectCount, 4u);
  EXPECT_TRUE(tank->object(3).objectFlags & kObjectHidden);  // the hatch, kind 95
  EXPECT_FALSE(tank->object(1).objectFlags & kObjectHidden);
  vxShowObjectsOfKind(tank.get(), 95);
  EXPECT_FALSE(tank->object(3).objectFlags & kObjectHidden);
}

TEST_F(ModelTest, CopyOwnsItsTextureBlock) {
  for (int misalign : {0, 100}) {  // 100: the load moved the block up by 156 bytes
    SCOPED_TRACE(misalign);
    ModelPtr source = load(texturedBox("house", misalign).build());
    ASSERT_TRUE(source);
    ModelPtr copy(vxCopyModel(source.get()));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->textureBlockOffset, source->textureBlockOffset);
    const uint32_t block = vxModelTextureBlock(copy.get());
    EXPECT_EQ(block, plat::arenaOffset(copy.get()) + static_cast<uint32_t>(copy->textureBlockOffset));
    source.reset();  // the copy must not depend on it
    const std::vector<Face> faces = slot0Faces(copy.get());
    EXPECT_EQ(faces[0].texture, block | 5);
    EXPECT_EQ(faces[6].texture, (block + 256) | 7);
    const ModelLod& lod = copy->object(0).lods[0];
    EXPECT_TRUE(plat::arenaOffset(lod.vertices.get()) > plat::arenaOffset(copy.get()));
    // A vertex pointer still aimed at the source would fall outside the span from the copy's start
    // to its texture block.
    EXPECT_LT(plat::arenaOffset(lod.vertices.get()), block);
    const auto* tiles = static_cast<const uint8_t*>(plat::arenaPointer(block));
    EXPECT_EQ(tiles[1], 1);
    EXPECT_EQ(tiles[256 + 255], 0);
    // Past the image the copy's spare bytes are clear.
    const auto* spare = reinterpret_cast<const uint8_t*>(copy.get()) + vxModelImageSize(copy.get());
    EXPECT_EQ(std::count(spare, spare + 256, 0), 256);
  }
}

TEST_F(ModelTest, MapObjectBoundsSetsFootprintFromSlotZero) {
  ModelPtr m = load(texturedBox("house", 0).build());
  ModelObject& obj = m->object(0);
  // Cleared so that the x values checked below must come from vxMapObjectBounds.
  std::fill_n(obj.cornerX, 4, 0);
  vxMapObjectBounds(&obj);
  const int32_t xs[4] = {0x10000, -0x10000, 0x10000, -0x10000}, ys[4] = {0x20000, 0x20000, -0x20000, -0x20000};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(obj.cornerX[k], xs[k]);
    EXPECT_EQ(obj.cornerY[k], ys[k]);
  }
}

TEST_F(ModelTest, MissingFileIsNullWithoutLogAndUncreatableSaveKeepsImage) {
  EXPECT_EQ(vxLoadModelFile(path("none.vxf").c_str()), nullptr);
  EXPECT_TRUE(log_.lines.empty());
  ModelPtr m = load(texturedBox("house", 0).build());
  // Taken before the failing save, with texture words as arena addresses, so a save that left them
  // rewritten would show as a difference.
  const std::vector<Face> before = slot0Faces(m.get());
  EXPECT_EQ(vxSaveModelFile(path("no/such/dir/x.vxf").c_str(), m.get()), -1);
  EXPECT_TRUE(sameFaces(before, slot0Faces(m.get())));
}

}  // namespace
