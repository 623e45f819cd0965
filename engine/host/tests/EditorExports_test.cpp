// The editor's texture-side exports: background colour, the texture store's
// upload calls and their limits, and the theatre's texture libraries.
#include <algorithm>
#include <cstring>
#include <vector>

#include "HostTestEnv.h"
#include "devtools/demodata/TextureLibWriter.h"
#include "engine/core/MemoryBanks.h"
#include "engine/host/EditorExports.h"
#include "engine/host/EngineHost.h"
#include "engine/pipeline/CameraView.h"
#include "engine/scape/MeshEdit.h"
#include "devtools/demodata/ModelWriter.h"
#include "engine/scape/vxscape.h"
#include "testsupport/EngineTestSetUp.h"

namespace {

// Every test starts with the recorder already built, since it is a member and members exist before
// SetUp runs. Its lines pile up over the whole test, so a tag found late may come from an earlier
// call of the same test.
class EditorExports : public ScratchInstall {
 protected:
  void SetUp() override {
    ScratchInstall::SetUp();
    ASSERT_TRUE(testsupport::renderCoreReady());
  }
  // The texture store is global and the tests count its entries from zero (one expects exactly one
  // part after its upload), so it is released here before the install goes.
  void TearDown() override {
    vxReleaseTextureMemory();
    ScratchInstall::TearDown();
  }
  LogRecorder log;
};

TEST_F(EditorExports, BackgroundColourMasksEveryChannel) {
  const struct {
    int r, g, b;
    uint32_t colour;
  } cases[] = {{255, 128, 0, 0x0080FF}, {0, 0, 255, 0xFF0000}, {0x1FF, 0x180, 0x101, 0x0180FF}, {-1, 0, 0, 0xFF}};
  // Each channel is cut to its low eight bits and packed with red lowest: 0x1FF, 0x180, 0x101
  // become 0xFF, 0x80, 0x01 and so 0x0180FF. A negative channel is cut the same way, -1 giving
  // 0xFF.
  for (const auto& c : cases) {
    _vxSetBackgroundColor(c.r, c.g, c.b);
    EXPECT_EQ(engineHost.backgroundColour, c.colour) << c.r << "," << c.g << "," << c.b;
  }
}

TEST_F(EditorExports, UploadsKeepToTheStoresLimits) {
  // Library number 11 is refused with a 0 and a log line, while 10 is still accepted below.
  // Palettes have a limit of their own: 12 is refused, 11 is not.
  EXPECT_EQ(_vxSetupTextureLib(11, 4096), 0);
  EXPECT_TRUE(log.hasTag("Error vxSetupTextureLib"));
  ASSERT_EQ(_vxSetupTextureLib(10, 1 << 16), 1);
  std::vector<int32_t> palette(256, 0x808080);
  std::vector<uint8_t> classes(256, 0);
  _vxSendTexturePal(12, palette.data(), classes.data());
  EXPECT_TRUE(log.hasTag("Error vxSendTexturePal"));
  // The tag of the refused palette is already in the log, so the accepted one is proved quiet by
  // an unchanged line count instead of by the tag.
  const size_t before = log.lines.size();
  _vxSendTexturePal(11, palette.data(), classes.data());
  EXPECT_EQ(log.lines.size(), before);

  // A 32 x 16 part is two tiles of 256 bytes.
  std::vector<uint8_t> pixels(32 * 16);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i);
  ASSERT_EQ(_vxSendTexturePart(7, 0x12, 1, 32, 16, pixels.data()), 1);
  ASSERT_EQ(texturePartTable.count, 1);
  // The address after the last part is kept too, so a part's size is the distance to the next
  // address: 32 * 16 = 512.
  EXPECT_EQ(texturePartTable.address[1] - texturePartTable.address[0], 512u);
  EXPECT_EQ(textureList.entry[0].width, 32);
  EXPECT_EQ(textureList.entry[0].height, 16);
  EXPECT_EQ(_vxSendTexturePart(8, 0, 1, 16, 16, nullptr), 0);
}

TEST_F(EditorExports, TheTheatresLibrariesLoadUnderItsPrefix) {
  const TextureLibWriter lib = makeDemoTextureLib();
  ASSERT_TRUE(lib.write(dir.file("Normandy1.tlb")));
  // The argument is a path prefix, not a folder: the loader itself completes "Normandy" to the
  // name of the file written above.
  _vxLoadTextureLibs(dir.file("Normandy").c_str());
  EXPECT_EQ(textureList.count, static_cast<int>(lib.textures().size()));
  EXPECT_EQ(texturePartTable.count, textureList.count);
  EXPECT_TRUE(log.has("Error MTYPE.DAT", "Error MTYPE.DAT") || log.hasTag("Error MTYPE.DAT"));
}

TEST_F(EditorExports, TextureBitmapIsEightBitWithTheFirstRowLast) {
  ColourList colours{};
  colours.count = 256;
  // A list entry holds red in the low byte and blue in the third, so entry 3 is 0xFC0003. Every
  // entry differs, which lets a pixel colour be traced back to a single index.
  for (int i = 0; i < 256; ++i) colours.colours[i] = i | (255 - i) << 16;  // red up, blue down
  ColourList* saved = systemPalette;
  systemPalette = &colours;
  std::vector<uint8_t> palette(1024);
  // The same colours again as four bytes an entry, red first and blue third, to agree with the
  // system palette.
  for (int i = 0; i < 256; ++i) palette[size_t(4 * i)] = uint8_t(i), palette[size_t(4 * i + 2)] = uint8_t(255 - i);
  std::vector<uint8_t> pixels(size_t(256) * 4096 * 3);
  // Three bytes a pixel: red 7 with blue 248 is exactly the colour of entry 7.
  for (size_t p = 0; p < pixels.size(); p += 3) pixels[p] = 7, pixels[p + 2] = 248;  // index 7
  for (size_t p = 0; p < 256 * 3; p += 3) pixels[p] = 200, pixels[p + 2] = 55;       // first row: index 200
  pixels[3 * 300] = 201, pixels[3 * 300 + 2] = 54;                                  // row 1, column 44: 201
  const std::string file = dir.file("tex.bmp");
  const int written = _vxSaveTextureBMP(file.c_str(), palette.data(), pixels.data());
  // The global must stop pointing at the local list before the first ASSERT, because a failing
  // ASSERT returns from the test and would leave it pointing into a dead stack frame.
  systemPalette = saved;
  ASSERT_EQ(written, 1);
  const std::vector<uint8_t> bmp = testsupport::readBytes(file);
  // Headers of 54 bytes, 256 palette entries of 4 bytes and 256 * 4096 pixels of one byte: 54 +
  // 1024 + 1048576.
  ASSERT_EQ(bmp.size(), 1049654u);
  EXPECT_EQ(bmp[0], 'B');
  EXPECT_EQ(bmp[10], 0x36);  // pixels at 1078
  EXPECT_EQ(bmp[11], 0x04);
  EXPECT_EQ(bmp[54 + 4 * 3], 252);  // entry 3: blue first
  EXPECT_EQ(bmp[54 + 4 * 3 + 2], 3);
  // Bitmap rows are stored from the bottom up, so the first source row starts 4095 rows into the
  // pixels, source row 1 lies 256 bytes before it, and the last source row comes first, at 1078.
  const size_t last = 1078 + size_t(4095) * 256;
  EXPECT_EQ(bmp[last], 200);
  EXPECT_EQ(bmp[last + 255], 200);
  EXPECT_EQ(bmp[last - 256 + 44], 201);
  EXPECT_EQ(bmp[1078], 7);
  EXPECT_EQ(_vxSaveTextureBMP(dir.file("no/such/folder/x.bmp").c_str(), palette.data(), pixels.data()), 0);
}

TEST_F(EditorExports, SceneViewPositionsAreRoundedToSixteenSixteen) {
  // The value is multiplied by 65536 and rounded, not truncated: 0.00001 gives 0.655 and becomes
  // 1, while 0.000001 gives 0.066 and becomes 0.
  const struct {
    float value;
    int32_t fixed;
  } cases[] = {{1.0f, 0x10000}, {-2.5f, -0x28000}, {0.00001f, 1}, {0.000001f, 0}, {100.0f, 0x640000}};
  for (const auto& c : cases) EXPECT_EQ(vxFixedOf(c.value), c.fixed) << c.value;
  _vxSetScapePos(3, 1.0f, -2.5f, 100.0f, 0.5f, 0.0f, -1.0f);
  const int32_t want[6] = {0x10000, -0x28000, 0x640000, 0x8000, 0, -0x10000};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(scapeMeshes.poses[3][k], want[k]) << k;
  _vxSetScapePos(10, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f);  // no such model slot: nothing
  EXPECT_EQ(_vxFindScapeObj(100, 100), 0);  // no model: nothing under the point
}

// The edit model behind the mesh-edit exports: a textured quad, a triangle
// and a colour quad in one object.
class EditModelExports : public EditorExports {
 protected:
  // The edit view needs its scene first, and loading a mesh then fills in both the view's model
  // and its actor. The tests address the three faces by the order they are added in here: 0 the
  // textured quad, 1 the triangle, 2 the colour quad.
  void SetUp() override {
    EditorExports::SetUp();
    scene_ = vxCreateScene();
    vxInitEditView(scene_);
    ModelWriter w;
    const int o = w.addObject("edit", FixVector{});
    // Five vertices on a grid three wide, one unit apart in 16.16: 0 to 2 lie in the row y = 0,
    // and 3 and 4 at x = 0 and 1 in the row y = 1.
    for (int v = 0; v < 5; ++v) w.addVertex(o, (v % 3) * 0x10000, (v / 3) * 0x10000, 0);
    w.addFace(o, Face{0, 1, 2, libraryReference(1, 5), 3, demoface::kTexturedQuad | 0x1100});
    w.addFace(o, Face{1, 2, 4, 0x7FFF, 0, 3});
    w.addFace(o, Face{0, 1, 4, 0x7FFF, 3, demoface::kColourWireQuad});
    const std::string file = dir.file("edit.vxf");
    ASSERT_TRUE(w.write(file));
    _vxLoadGameMesh(file.c_str());
    ASSERT_NE(editView.model, nullptr);
    ASSERT_NE(editView.actor, nullptr);
  }
  void TearDown() override {
    // The view was set up on this scene, so it is released while the scene still exists.
    vxReleaseEditView();
    vxFreeScene(scene_);
    EditorExports::TearDown();
  }
  static int32_t faceCount() { return editView.model->object(0).lods[0].faceCount; }
  // Both helpers go through the view on every call, because an edit can replace the whole model; a
  // face reference held across such an edit would dangle.
  static const Face& faceAt(int i) { return editView.model->object(0).lods[0].faces.get()[i]; }
  Scene* scene_ = nullptr;
};

TEST_F(EditModelExports, MaterialColoursGoInAsFiveFiveFiveAndComeBackRedLow) {
  const SelectionItem items[] = {{kItemFace, 0, 1, 0}, {kItemFace, 0, 2, 0}};
  // Red sits in the low byte of the argument but in the top five bits of the stored 15-bit colour:
  // 255 >> 3 = 31, and 31 << 10 = 0x7C00. Reading back gives 31 << 3 = 0xF8, so the low three bits
  // are lost.
  _vxSetMaterialSelection(2, items, 3, 0x0000FF);
  EXPECT_EQ(faceAt(1).texture, 0x7C00u);
  EXPECT_EQ(faceAt(2).texture, 0x7C00u);
  EXPECT_EQ(faceAt(2).flags & 0xFF, 0x13u);  // bit 4 kept
  int material = -1, colour = -1, flags = -1, texture = -1, repeat = -1;
  _vxGetMaterialSelection(2, items, &material, &colour, &flags, &texture, &repeat);
  EXPECT_EQ(colour, 0x0000F8);  // red as the setter takes it, in its top five bits
  EXPECT_EQ(material, 3);
  EXPECT_EQ(flags, 1 | 2 | 4 | 8);
  // A count of 1 recolours the first item only, so the pair no longer agrees and the bit that
  // reports a common colour, 8, must drop out.
  _vxSetMaterialSelection(1, items, 3, 0x00FF00);
  _vxGetMaterialSelection(2, items, &material, &colour, &flags, &texture, &repeat);
  EXPECT_EQ(flags & 8, 0);  // the colours differ
  // The attribute occupies the upper 16 bits of the face flags, apart from the material bits
  // checked above.
  _vxSetAttributSelection(2, items, 0x1234);
  EXPECT_EQ(faceAt(1).flags >> 16, 0x1234u);
  int value = 0;
  _vxGetAttributSelection(2, items, &value, &flags);
  EXPECT_EQ(value, 0x1234);
  EXPECT_EQ(flags, 3);
}

TEST_F(EditModelExports, DivideAndSplitReplaceTheEditModelAndAFailedOneKeepsIt) {
  ModelImage* before = editView.model;
  const SelectionItem triangle[] = {{kItemFace, 0, 1, 0}};
  _vxDivideSelection(1, triangle);
  EXPECT_EQ(editView.model, before);  // nothing to divide: the same model
  const SelectionItem quad[] = {{kItemFace, 0, 0, 0}};
  // Dividing turns the quad into two triangles, one in its old place and one appended as face 3.
  // The model is rebuilt for this, so the pointer taken at the start must not be followed from
  // here on.
  _vxDivideSelection(1, quad);
  ASSERT_NE(editView.model, nullptr);
  EXPECT_EQ(faceCount(), 4);
  ASSERT_NE(editView.actor, nullptr);
  EXPECT_EQ(editView.actor->model.get(), editView.model);
  // The new model is bound like the one it replaced: its reference found no part.
  EXPECT_FALSE(faceAt(3).texture & face::kReference);
  SelectionItem pair[] = {{kItemFace, 0, 3, 0}, {kItemFace, 0, 0, 0}};
  // Merging returns 0 on success and 1 on refusal. The two halves of the quad join again; faces 1
  // and 2 do not, and the model stays as it is.
  EXPECT_EQ(_vxMergeSelection(2, pair), 0);
  EXPECT_EQ(faceCount(), 3);
  SelectionItem apart[] = {{kItemFace, 0, 1, 0}, {kItemFace, 0, 2, 0}};
  ModelImage* kept = editView.model;
  EXPECT_EQ(_vxMergeSelection(2, apart), 1);
  EXPECT_EQ(editView.model, kept);
  // A split makes four cells of one quad: 3 - 1 + 4 = 6 faces.
  _vxSplitSelection(1, quad);
  EXPECT_EQ(faceCount(), 6);
}

TEST_F(EditModelExports, NamesSelectionsAndSortsGoThroughTheEditModel) {
  char text[] = "a_longer_name!";
  // The stored name keeps the first 11 characters, and the caller's text is left unaltered.
  _vxSetObjName(text);
  EXPECT_STREQ(text, "a_longer_name!");
  char out[16] = {};
  _vxGetObjName(out);
  EXPECT_STREQ(out, "a_longer_na");
  SelectionItem all[4];
  // The fill pattern shows whether the call writes past its limit: with room for 2 of the 3 faces,
  // the third entry has to keep its 0x5A bytes.
  std::memset(all, 0x5A, sizeof all);
  int count = 0;
  _vxGetAllSelection(&count, all, 2);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(all[2].kind, 0x5A5A5A5A);
  int place = 0, lowest = -1, highest = 0;
  _vxGetSortSelection(2, all, &place, &lowest, &highest);
  EXPECT_EQ(place, 0);
  EXPECT_EQ(highest, 3);
  int octant = -1;
  _vxGetObjPosInfo(&octant);
  EXPECT_GE(octant, 0);
  EXPECT_LT(octant, 8);
  _vxSetScapeCameraPos(3, 1.0f, -2.0f, 3.5f, 0.25f, 0.0f, -1.0f);
  float v[6] = {};
  _vxGetScapeCameraPos(3, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
  EXPECT_FLOAT_EQ(v[2], 3.5f);
  EXPECT_FLOAT_EQ(v[5], -1.0f);
  _vxSetScapeCameraPos(16, 1, 1, 1, 1, 1, 1);  // no such camera: nothing
  _vxSendGlobalMaterial(2, 7, 8, 9);
  EXPECT_EQ(globalMaterialTable[2].second, 8);
  _vxSendGlobalMaterial(16, 1, 1, 1);
  EXPECT_TRUE(log.hasTag("Error vxSendGlobalMaterial"));
  EXPECT_EQ(_vxInport(0x60), 0);
  EXPECT_TRUE(log.hasTag("vxInport"));
}

TEST_F(EditModelExports, ASplitModelSavesWithItsReferencesAndReloadsWithEightIdenticalSlots) {
  // The referenced part, four tiles wide, so that every cell's tile is bound.
  ASSERT_EQ(_vxSetupTextureLib(1, 1 << 12), 1);
  std::vector<uint8_t> pixels(64 * 16, 9);
  ASSERT_EQ(_vxSendTexturePart(int(libraryReference(1, 5) & 0xFFFF), 0, 1, 64, 16, pixels.data()), 1);
  const SelectionItem quad[] = {{kItemFace, 0, 0, 0}};
  _vxSplitSelection(1, quad);
  ASSERT_EQ(faceCount(), 6);
  const std::string file = dir.file("split.vxf");
  ASSERT_EQ(_vxSaveGameMesh(file.c_str()), 0);
  // The low byte of a bound texture is masked off to leave the tile's address. The last cell uses
  // the fourth 256-byte tile, hence 3 * 256 from the start of the part.
  EXPECT_EQ(faceAt(5).texture & ~0xFFu, texturePartTable.address[0] + 3 * 256);  // bound again after the save
  const std::vector<uint8_t> bytes = testsupport::readBytes(file);
  // The saved cells carry the part's next tiles as library references.
  ModelImage* saved = vxLoadModelBytes(bytes.data(), bytes.size(), "saved");
  // Loading the bytes directly leaves the references unbound, so they can be compared; the mesh
  // export used further down binds them.
  ASSERT_NE(saved, nullptr) << vxCheckModelFile(bytes.data(), bytes.size());
  const Face* faces = saved->object(0).lods[0].faces.get();
  EXPECT_EQ(faces[3].texture, libraryReference(1, 5, 1));
  EXPECT_EQ(faces[5].texture, libraryReference(1, 5, 3));
  vxFreeModel(saved);
  _vxLoadGameMesh(file.c_str());
  ASSERT_NE(editView.model, nullptr);
  EXPECT_EQ(faceCount(), 6);
  // This compares the slot records themselves, byte for byte, not the vertices and faces they lead
  // to.
  for (int s = 1; s < kModelLods; ++s)
    EXPECT_EQ(std::memcmp(&editView.model->object(0).lods[s], &editView.model->object(0).lods[0], sizeof(ModelLod)), 0) << s;
}

TEST_F(EditModelExports, ResettingCentresTheModelAndStandsItOnZero) {
  _vxResetObject();
  const ModelLod& lod = editView.model->object(0).lods[0];
  // The limits start beyond any coordinate of this small model, so the first vertex replaces them
  // all.
  int32_t lo[3] = {1 << 30, 1 << 30, 1 << 30}, hi[3] = {-(1 << 30), -(1 << 30), -(1 << 30)};
  for (int32_t i = 0; i < lod.vertexCount; ++i) {
    const FixVector& v = lod.vertices.get()[i];
    const int32_t c[3] = {v.x, v.y, v.z};
    for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], c[k]), hi[k] = std::max(hi[k], c[k]);
  }
  EXPECT_EQ(lo[0], -hi[0]);
  EXPECT_EQ(lo[1], -hi[1]);
  EXPECT_EQ(lo[2], 0);
  // The object's stored bounds have to follow the moved vertices, or they would still describe the
  // old place.
  EXPECT_EQ(editView.model->object(0).box[0], lo[0]);
  EXPECT_EQ(editView.model->object(0).cornerX[0], hi[0]);
}

TEST_F(EditModelExports, ARebuildWithoutMemoryKeepsTheOldModelAndItsActor) {
  ModelImage* before = editView.model;
  ScapeActor* actor = editView.actor;
  const Face quadBefore = faceAt(0);
  const SelectionItem quad[] = {{kItemFace, 0, 0, 0}};
  // With 0 allowed, the very next allocation is refused; -1 below lifts the limit again.
  vxFailAllocAfter(0);
  _vxDivideSelection(1, quad);
  _vxSplitSelection(1, quad);
  vxFailAllocAfter(-1);
  EXPECT_EQ(editView.model, before);
  EXPECT_EQ(editView.actor, actor);
  EXPECT_EQ(faceCount(), 3);
  EXPECT_EQ(faceAt(0).v3, quadBefore.v3);
  // The face must still be a quad with its old fourth corner: a rebuild that fails may not leave
  // its edit half done in the old model.
  EXPECT_TRUE(faceAt(0).flags & face::kQuad);
  EXPECT_TRUE(log.hasTag("Error vxEditDivideFace"));
  _vxDivideSelection(1, quad);  // with memory again it goes through
  EXPECT_EQ(faceCount(), 4);
}

}  // namespace

