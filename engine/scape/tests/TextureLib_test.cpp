/*
 * Runs the texture library loader on a small demo library written to disk, then follows the loaded
 * textures into the material table, the animation frames and the texture words of model faces. The
 * loader fills global tables shared by these tests, mainly textureList and texturePartTable, which
 * the fixture loads and releases around each test. Material rows and animation frames are built
 * from those tables, so tests call their builders after the load. Binding swaps library references
 * in tracked models for texture addresses, and the tests compare a model's words before and after
 * it. One group of tests limits allocations or fills the part table to check what is left after a
 * refusal.
 */
#include <cstring>

#include "devtools/demodata/ModelWriter.h"
#include "ScapeTestEnv.h"
#include "devtools/demodata/TextureLibWriter.h"

namespace {

class TextureTest : public ScapeTest {
 protected:
  void SetUp() override {
    ScapeTest::SetUp();
    lib_ = makeDemoTextureLib();
    // The set is loaded by its prefix "demo", and the 1 in the file name picks the library that
    // fills textureLibs[0].
    ASSERT_TRUE(lib_.write(path("demo1.tlb")));
    vxLoadTextureLibSet(path("demo").c_str());
  }
  void TearDown() override {
    vxReleaseTextureMemory();
    ScapeTest::TearDown();
  }
  // Part ids keep the library slot above a 12-bit index, so slot 2 with index 9 is looked up as
  // 0x2009. The result is -1 when nothing matches; callers here use it directly as an array index,
  // so they must ask for a part that was loaded.
  int indexOfPart(int slot, int index) const {
    for (int k = 0; k < texturePartTable.count; ++k)
      if (texturePartTable.id[k] == (slot << 12 | index)) return k;
    return -1;
  }
  TextureLibWriter lib_;
};

TEST_F(TextureTest, DemoLibraryLoadsIntoTheTextureList) {
  EXPECT_EQ(log_.countText("File not found Error !!"), 12) << "slots 2 to 7 are missing in both passes; slot 8 is optional";
  ASSERT_EQ(textureList.count, static_cast<int>(lib_.textures().size()));
  ASSERT_EQ(texturePartTable.count, textureList.count);
  for (int k = 0; k < textureList.count; ++k) {
    // The writer's id packs three fields: the low 12 bits are the entry id, the next 4 the variant
    // and the 6 above them the type. An id of 0x32003 would load as id 3, variant 2, type 3.
    const TextureLibWriter::Texture& t = lib_.textures()[k];
    const TextureListEntry& e = textureList.entry[k];
    EXPECT_EQ(e.id, static_cast<int32_t>(t.id & 0xFFF));
    EXPECT_EQ(e.type, static_cast<int32_t>((t.id >> 16) & 0x3F));
    EXPECT_EQ(e.variant, static_cast<int32_t>((t.id >> 12) & 0xF));
    EXPECT_EQ(e.width, t.width);
    EXPECT_EQ(e.palette, 1);
    // A multiple of 256 leaves the low byte of the address clear, which is where a bound face word
    // carries its palette number.
    EXPECT_EQ(e.address % 256, 0u);
    // The address array holds one element more than there are parts, so for the last texture k + 1
    // reads the end of the used memory and the difference still gives its size. A 16 x 16 texture
    // takes 256 bytes.
    EXPECT_EQ(texturePartTable.address[k + 1] - e.address, uint32_t(t.width * t.height));
    // The texels come back from texture memory as the writer drew them.
    std::vector<uint8_t> rows(size_t(t.width) * t.height);
    vxUntileTexture(rows.data(), vxTextureBytes(e.address, rows.size()), t.width, t.height);
    EXPECT_EQ(rows, t.texels) << k;
  }
  EXPECT_EQ(textureLibs[0].count, textureList.count);
  EXPECT_EQ(textureLibs[1].count, 0);
  // The palette takes four bytes for each colour, so colour 17 starts at byte 68. Integer division
  // makes the expected value 540 / 23 = 23.
  EXPECT_EQ(textureLibs[0].palette[4 * 17 + 0], 60 * 9 / 23);  // red of colour 17
}

TEST_F(TextureTest, MaterialRowsFallBackToLowerVariants) {
  vxBuildMaterialTextureTable();
  // Type 3 has variants 0 (stone) and 2 (dark stone).
  const int32_t* stone = materialTextureTable[3 - 1];
  // The row is the type less one and the column is the variant. Variant 1 has no texture of its
  // own, so it takes the one from variant 0 below it.
  EXPECT_EQ(stone[0], demotex::kStone);
  EXPECT_EQ(stone[1], demotex::kStone);
  EXPECT_EQ(stone[2], demotex::kStoneDark);
  // Columns above the highest variant present keep repeating it, so variants 3 and up all show
  // variant 2.
  for (int v = 3; v < kMaterialVariants; ++v) EXPECT_EQ(stone[v], demotex::kStoneDark);
  EXPECT_EQ(materialTextureTable[1 - 1][0], 0) << "texture 0 reads as none";
  const TextureListEntry& wreck = textureList.entry[demotex::kWreck];
  // The answer is a word ready for a face, the texture's address with palette 1 in its low byte.
  // The two lookups after it give 0, which therefore has to be read as no texture.
  EXPECT_EQ(vxMaterialTexture(42), wreck.address | 1u);
  EXPECT_EQ(vxMaterialTexture(27), 0u);
  EXPECT_EQ(vxMaterialTexture(500), 0u);
}

TEST_F(TextureTest, AnimationFramesScrollTheSourceRows) {
  vxBuildTextureAnims();
  ASSERT_EQ(textureAnimCount, 1);
  const TextureAnim& a = textureAnims[0];
  EXPECT_EQ(a.source, demotex::kTracks);
  EXPECT_EQ(a.step, 1);
  EXPECT_EQ(a.frameCount, demotex::kTracksFrames);
  const TextureLibWriter::Texture& t = lib_.textures()[demotex::kTracks];
  for (int j = 0; j < a.frameCount; ++j) {
    std::vector<uint8_t> rows(size_t(t.width) * t.height);
    // The frames need the same 256-byte alignment as library textures, since a palette number is
    // or'd into their low byte as well.
    ASSERT_EQ(a.frames[j] % 256, 0u);
    vxUntileTexture(rows.data(), static_cast<const uint8_t*>(plat::arenaPointer(a.frames[j])), t.width, t.height);
    // Frame j holds source row r at row r + j, wrapped at the height. In frame 1 the first source
    // row sits in row 1 and the last source row comes round to row 0.
    for (int r = 0; r < t.height; ++r)
      EXPECT_EQ(std::memcmp(&rows[size_t((r + j) % t.height) * t.width], &t.texels[size_t(r) * t.width], t.width), 0);
  }
  const uint32_t source = textureList.entry[demotex::kTracks].address;
  EXPECT_EQ(vxFindTextureAnim(source | 0x17), 0) << "the palette byte does not count";
  // One 256-byte step on is already another address, so the lookup has to compare everything above
  // the low byte and not search within the texture.
  EXPECT_EQ(vxFindTextureAnim(source + 256), -1);
  EXPECT_EQ(vxTextureAnimFrame(0, 5), a.frames[1]);
}

TEST_F(TextureTest, RebuildsKeepOnlyTheFramesAndARefusedTableLeavesNothing) {
  vxBuildTextureAnims();
  ASSERT_EQ(textureAnimCount, 1);
  // This count includes one frame buffer and one animation table, and the later counts are
  // measured against it.
  const int64_t built = vxLiveBlockCount();
  vxBuildTextureAnims();
  EXPECT_EQ(textureAnimCount, 1);
  EXPECT_EQ(vxLiveBlockCount(), built + 1) << "the new frames join the old ones; the old table goes";

  // The argument is the number of allocations that still succeed. The build asks for the frame
  // buffer first and the table second, so 1 stops it exactly between the two.
  vxFailAllocAfter(1);  // the frame buffer is granted, its table refused
  vxBuildTextureAnims();
  // A value of -1 turns the refusals off again; without it the last build of this test would be
  // refused too.
  vxFailAllocAfter(-1);
  EXPECT_EQ(textureAnimCount, 0);
  // With the table gone the lookup must report -1 for a texture that was animated a moment ago,
  // rather than read the freed table.
  EXPECT_EQ(vxFindTextureAnim(textureList.entry[demotex::kTracks].address), -1);
  // Before this build there were built + 1 blocks. The new frame buffer came and went, and the old
  // table was freed, which brings the count back to built.
  EXPECT_EQ(vxLiveBlockCount(), built) << "neither the refused build's frames nor the old table stay";
  EXPECT_EQ(log_.count("Error vxAlloc"), 1);

  vxBuildTextureAnims();
  EXPECT_EQ(textureAnimCount, 1) << "a later build succeeds";
}

// Types 16 to 19 scroll forward by 1 to 4 rows and types 20 to 23 backward by the same amounts;
// type 21 reads expected[5], which is -2. No library is loaded here, so the test plants one entry
// in the global list and puts the saved list back after each type.
TEST(TextureAnimSteps, SignAndSizeByType) {
  const int expected[8] = {1, 2, 3, 4, -1, -2, -3, -4};
  for (int type = 16; type <= 23; ++type) {
    TextureList saved = textureList;
    textureList.count = 2;
    textureList.entry[1] = {1, type, 0, 16, 16, 1, 0};
    vxBuildTextureAnims();
    ASSERT_EQ(textureAnimCount, 1);
    EXPECT_EQ(textureAnims[0].step, expected[type - 16]);
    EXPECT_EQ(textureAnims[0].frameCount, 1);
    // With a single frame, even a large counter has to come back to frame 0.
    EXPECT_EQ(vxTextureAnimFrame(0, 12345), textureAnims[0].frames[0]);
    textureList = saved;
  }
}

// Lets a unique_ptr give the model back through vxFreeModel instead of delete.
struct ModelDeleter {
  void operator()(ModelImage* m) const { vxFreeModel(m); }
};
using ModelPtr = std::unique_ptr<ModelImage, ModelDeleter>;

// Collects the texture words of the first level of detail, object by object and face by face. The
// tests index the result by that order: each box adds six faces, so in a model with one object the
// boxes start at 0, 6, 12 and so on.
std::vector<uint32_t> slot0Words(ModelImage* m) {
  std::vector<uint32_t> words;
  for (uint32_t o = 0; o < m->objectCount; ++o) {
    const ModelLod& lod = m->object(o).lods[0];
    for (int32_t i = 0; i < lod.faceCount; ++i) words.push_back(lod.faces.get()[i].texture);
  }
  return words;
}

TEST_F(TextureTest, BindingAndUnbindingRestoreReferenceWords) {
  ModelWriter w = makeDemoTank();
  // A reference to tile 1 of the 64 x 64 camouflage texture.
  w.addBox(0, 0, 0, 2, 0.5, 0.5, 2.5, libraryReference(0, demotex::kCamouflage, 1), demoface::kTexturedQuad);
  const std::vector<uint8_t> bytes = w.build();
  ModelPtr m(vxLoadModelBytes(bytes.data(), bytes.size(), "tank"));
  ASSERT_TRUE(m);
  // vxFinalTextureLib takes no model, so a model has to be tracked before that call to be bound by
  // it.
  vxTrackModel(m.get(), BoundModelKind::Edit);
  const std::vector<uint32_t> unbound = slot0Words(m.get());
  vxFinalTextureLib();
  const std::vector<uint32_t> bound = slot0Words(m.get());
  const int camo = indexOfPart(0, demotex::kCamouflage);
  EXPECT_EQ(bound[0], texturePartTable.address[camo] | 1u);
  // A tile is 16 x 16 texels or 256 bytes, so tile 1 starts 256 bytes into the texture.
  EXPECT_EQ(bound[18], (texturePartTable.address[camo] + 256) | 1u);  // the added box follows the hull's 18 faces
  EXPECT_NE(unbound, bound);
  vxUnbindMeshTextures();
  EXPECT_EQ(slot0Words(m.get()), unbound);
}

TEST_F(TextureTest, DefaultBindingKeepsOwnTilesAndFlatColours) {
  const std::vector<uint8_t> bytes = makeDemoHouse().build();
  ModelPtr house(vxLoadModelBytes(bytes.data(), bytes.size(), "house"));
  ModelWriter w;
  const int o = w.addObject("odd", {0, 0, 0});
  w.addBox(o, 0, 0, 0, 1, 1, 1, libraryReference(3, 3), demoface::kLitQuad);  // matches nothing
  w.addBox(o, 0, 0, 1, 1, 1, 2, 0x1234, demoface::kFlatQuad);
  const std::vector<uint8_t> oddBytes = w.build();
  ModelPtr odd(vxLoadModelBytes(oddBytes.data(), oddBytes.size(), "odd"));
  vxTrackModel(house.get(), BoundModelKind::Edit);
  vxTrackModel(odd.get(), BoundModelKind::Edit);
  const std::vector<uint32_t> houseWords = slot0Words(house.get());
  vxFinalTextureLib();
  // The house uses tiles of its own and has no library references, so binding must leave every
  // word as it was.
  EXPECT_EQ(slot0Words(house.get()), houseWords);
  const Face* f = odd->object(0).lods[0].faces.get();
  // An edit model with an unmatched reference falls back to its own texture block, unlike the map
  // object in the next test, which gets the shared default page.
  EXPECT_EQ(f[0].texture, vxModelTextureBlock(odd.get()));
  EXPECT_EQ(f[0].flags & 3u, 0u);
  // The second box starts at face 6. Its word is a flat colour rather than a reference, so it
  // comes through unchanged.
  EXPECT_EQ(f[6].texture, 0x1234u);
  EXPECT_EQ(log_.count("Error vxRemapModelTextures"), 0) << "the edit model shows its own block instead";
}

TEST_F(TextureTest, UnresolvedReferenceShowsDefaultPageUntilItsTextureArrives) {
  ModelWriter w;
  const int o = w.addObject("rock", {0, 0, 0});
  w.addBox(o, 0, 0, 0, 1, 1, 1, libraryReference(2, 9), demoface::kTexturedQuad);       // no such part
  w.addBox(o, 0, 0, 1, 1, 1, 2, libraryReference(0, demotex::kStone, 7), demoface::kTexturedQuad);  // beyond the part
  w.addBox(o, 0, 0, 2, 1, 1, 3, libraryReference(0, demotex::kStone, 3), demoface::kTexturedQuad);
  const std::vector<uint8_t> bytes = w.build();
  ModelPtr m(vxLoadModelBytes(bytes.data(), bytes.size(), "rock"));
  vxTrackModel(m.get(), BoundModelKind::MapObject);
  const std::vector<uint32_t> unbound = slot0Words(m.get());
  vxFinalTextureLib();
  const std::vector<uint32_t> words = slot0Words(m.get());
  EXPECT_EQ(words[0], vxDefaultTexturePage());
  EXPECT_EQ(words[6], vxDefaultTexturePage()) << "a tile beyond its texture is not bound";
  // Tile 3 lies 3 * 256 = 768 bytes into the stone texture, and palette 1 goes into the low byte.
  EXPECT_EQ(words[12], (texturePartTable.address[indexOfPart(0, demotex::kStone)] + 3 * 256) | 1u);
  for (uint32_t w32 : words) EXPECT_FALSE(w32 & face::kReference);
  // Twelve faces of this model stay unresolved, yet only one line is logged for all of them.
  EXPECT_EQ(log_.count("Error vxRemapModelTextures"), 1);
  // Unbinding gives the references back, the unresolved ones included.
  vxCollectModelTextures(m.get(), texturePartTable.count, texturePartTable.id, texturePartTable.address);
  EXPECT_EQ(slot0Words(m.get()), unbound);
}

TEST_F(TextureTest, WreckPaintAndTrackFaces) {
  // Both tables have to exist before the faces are touched: the wreck paint takes its word from
  // the material table, and the track faces look up their animation.
  vxBuildMaterialTextureTable();
  vxBuildTextureAnims();
  const std::vector<uint8_t> bytes = makeDemoTank().build();
  ModelPtr tank(vxLoadModelBytes(bytes.data(), bytes.size(), "tank"));
  // The second copy is never painted or animated, so it can serve as the source for the
  // restoration at the end.
  ModelPtr fresh(vxLoadModelBytes(bytes.data(), bytes.size(), "tank"));
  vxTrackModel(tank.get(), BoundModelKind::Unit);
  vxTrackModel(fresh.get(), BoundModelKind::Unit);
  vxFinalTextureLib();

  // The start values differ from the expected results, so an output the call leaves unwritten
  // would fail the checks.
  int nf = -1, ng = -1, anim = -2;
  Face* lf[kMaxTrackFaces];
  Face* lg[kMaxTrackFaces];
  // The arrays receive pointers into the tank's own faces, not copies, so the frame set through lf
  // below changes the model itself.
  vxCollectTrackFaces(tank.get(), &nf, lf, &ng, lg, &anim);
  EXPECT_EQ(nf, 6);
  EXPECT_EQ(ng, 6);
  EXPECT_EQ(anim, 0);
  vxSetTrackFrame(tank.get(), nf, lf, anim, 2);
  EXPECT_EQ(lf[0]->texture, textureAnims[0].frames[2] | 1u);

  const std::vector<uint32_t> before = slot0Words(tank.get());
  vxPaintModelWreck(tank.get());
  const ModelLod& hull = tank->object(0).lods[0];
  EXPECT_EQ(hull.faces.get()[0].texture, vxMaterialTexture(42));
  EXPECT_TRUE(hull.faces.get()[0].flags & face::kDoubleSided);
  EXPECT_EQ(hull.faceNormals.get()[0].x, 0x20000);
  // One copy from the fresh model has to undo both changes made above, the track frame and the
  // wreck paint, in the texture words as well as the normals.
  vxCopyModelGeometry(tank.get(), fresh.get());
  EXPECT_EQ(slot0Words(tank.get()), slot0Words(fresh.get()));
  EXPECT_EQ(std::memcmp(hull.faceNormals.get(), fresh->object(0).lods[0].faceNormals.get(), 12 * hull.faceCount), 0);
}

TEST_F(TextureTest, MoreThan32TrackFacesCollectsTheFirst32) {
  vxBuildMaterialTextureTable();
  ModelWriter w;
  const int o = w.addObject("long", {0, 0, 0});
  // Seven boxes of six faces give 42 track faces, ten more than the arrays can hold.
  for (int i = 0; i < 7; ++i)
    w.addBox(o, i, 0, 0, i + 1, 1, 1, 0, demoface::kFlatQuad | demoface::attribute(face::kTrackF));
  const std::vector<uint8_t> bytes = w.build();
  ModelPtr m(vxLoadModelBytes(bytes.data(), bytes.size(), "long"));
  int nf = 0, ng = 0, anim = 0;
  Face* lf[kMaxTrackFaces];
  Face* lg[kMaxTrackFaces];
  vxCollectTrackFaces(m.get(), &nf, lf, &ng, lg, &anim);
  EXPECT_EQ(nf, 32);
  EXPECT_EQ(ng, 0);
  // Faces are taken in model order, so the last one kept is face 31, the second face of the sixth
  // box.
  EXPECT_EQ(lf[31], &m->object(0).lods[0].faces.get()[31]);
}

TEST_F(TextureTest, TooManyPartsAreRefusedWithTheCapText) {
  // Room for 1600 tiles of 256 bytes keeps memory from running out first, so the part limit is
  // what stops the loop. The set-up also has to empty the tables that SetUp filled, or the count
  // could not come out at exactly 1536 below.
  ASSERT_TRUE(vxSetupTextureLib(1, 256 * 1600));
  const uint8_t texels[256] = {};
  for (int i = 1; i <= 1535; ++i) ASSERT_TRUE(vxSendTexturePart(i, 0, 1, 16, 16, texels)) << i;
  EXPECT_EQ(log_.count("To mutch Texture Gfx!!!"), 0);
  EXPECT_TRUE(vxSendTexturePart(1536, 0, 1, 16, 16, texels)) << "the 1536th part takes the last slot";
  // The text appears as soon as the table becomes full, although that part is still accepted. A
  // logged line alone therefore does not mean a part was refused.
  EXPECT_EQ(log_.count("To mutch Texture Gfx!!!"), 1);
  EXPECT_EQ(texturePartTable.count, 1536);
  EXPECT_EQ(texturePartTable.id[1535], 1536);
  EXPECT_EQ(texturePartTable.address[1536] - texturePartTable.address[0], 256u * 1536);
  EXPECT_FALSE(vxSendTexturePart(1537, 0, 1, 16, 16, texels)) << "the 1537th is refused";
  EXPECT_EQ(log_.count("To mutch Texture Gfx!!!"), 2);
  EXPECT_EQ(texturePartTable.count, 1536);
  EXPECT_EQ(textureList.count, 1536);
  int accepted = 0;
  for (int i = 1538; i <= 1600; ++i) accepted += vxSendTexturePart(i, 0, 1, 16, 16, texels);
  EXPECT_EQ(accepted, 0);
  // Parts 1538 to 1600 are 63 refusals with one line each, on top of the two lines before them.
  EXPECT_EQ(log_.count("To mutch Texture Gfx!!!"), 2 + 63);
  // A request of 2 to the power of 40 bytes must be refused. The 64-bit type is needed because the
  // shift would overflow an int.
  EXPECT_FALSE(vxSetupTextureLib(1, int64_t{1} << 40));
}

}  // namespace
