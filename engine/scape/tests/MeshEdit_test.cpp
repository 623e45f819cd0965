// Mesh editing of a model: the in-place edits of a selection, the object-level
// edits, and the divide, merge and split that lay out a new image.
#include <algorithm>
#include <cstring>
#include <memory>

#include "ScapeTestEnv.h"
#include "devtools/demodata/ModelWriter.h"
#include "engine/scape/MeshEdit.h"

namespace {

// Builds a small two-object model, applies mesh edits to it through lists of selected faces and
// vertices, and compares faces, drawing order and detail slots with the expected result. In-place
// edits change the image they are given, while divide, merge and split return a new image, or null
// when the selection does not fit. Source and result are then two images with separate owners, so
// each is held in its own ModelPtr, which frees it through vxFreeModel. The helpers read detail
// slot 0 only; the rebuilding tests check separately that the other slots equal it.
struct ModelDeleter {
  void operator()(ModelImage* m) const { vxFreeModel(m); }
};
using ModelPtr = std::unique_ptr<ModelImage, ModelDeleter>;

constexpr Fixed kOne = 0x10000;
// The tile number sits above the low 16 bits of a reference: the split test expects each following
// tile to be 0x10000 higher.
constexpr uint32_t kReference = libraryReference(1, 5);
// Both repeat counts live in flag bits 8 to 15, four bits each. A count is the number of extra
// tiles, so 1 and 1 stand for a 2 x 2 grid.
constexpr uint32_t kRepeat11 = 0x1100;
// Colour faces keep this word in the same field where textured faces keep a tile reference.
constexpr uint32_t kColourWord = 0x7C00;

SelectionItem faceItem(int object, int face) { return {kItemFace, object, face, 0}; }
SelectionItem vertexItem(int object, int vertex) { return {kItemVertex, object, vertex, 0}; }

// Object 0: a textured quad f0 with repeat counts (1, 1), two triangles f1, f2
// sharing the edge v1-v5, a colour quad f3, a triangle f4 touching f1 at v4
// only and a copy f5 of f1. Object 1: a colour box.
ModelWriter editFixture() {
  // The fourth corner comes after the texture word in a Face initialiser: {0, 1, 2, kReference, 3,
  // ...} is the quad 0, 1, 2, 3. Tests refer to faces and vertices by number, so adding one
  // anywhere but at the end shifts their expectations.
  ModelWriter w;
  const int o = w.addObject("house", FixVector{});
  const Fixed pts[][2] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {8, 0}, {8, 4}, {12, 0}, {12, 4}};
  // The code is the x coordinate plus 100, for example 104 for v1, so a vertex made by an edit
  // shows which corner its code was copied from.
  for (const auto& p : pts) w.addVertex(o, p[0] * kOne, p[1] * kOne, 0, uint16_t(p[0] + 100));
  w.addFace(o, Face{0, 1, 2, kReference, 3, demoface::kTexturedQuad | kRepeat11});
  w.addFace(o, Face{1, 4, 5, kReference, 0, 8});
  w.addFace(o, Face{1, 5, 2, kReference, 0, 8});
  w.addFace(o, Face{1, 4, 5, kColourWord, 2, demoface::kColourWireQuad});
  w.addFace(o, Face{4, 6, 7, kReference, 0, 8});
  w.addFace(o, Face{1, 4, 5, kReference, 0, 8});
  const int roof = w.addObject("roof", FixVector{}, 0);
  w.addBox(roof, -1, -1, 1, 1, 1, 2, kColourWord, demoface::kColourWireQuad);
  return w;
}

ModelPtr load(const ModelWriter& w) {
  const std::vector<uint8_t> bytes = w.build();
  return ModelPtr(vxLoadModelBytes(bytes.data(), bytes.size(), "edit fixture"));
}

// Returns a copy, so a list taken before an in-place edit still holds the old faces afterwards.
std::vector<Face> faces(ModelImage* m, int o) {
  const ModelLod& lod = m->object(uint32_t(o)).lods[0];
  return {lod.faces.get(), lod.faces.get() + lod.faceCount};
}
// The lists lie back to back, each faceCount entries long: with 6 faces, list 3 starts at entry
// 18. A changed face count therefore moves every list but the first.
std::vector<uint16_t> orderList(ModelImage* m, int o, int list) {
  const ModelLod& lod = m->object(uint32_t(o)).lods[0];
  const uint16_t* p = lod.faceOrder.get() + size_t(list) * size_t(lod.faceCount);
  return {p, p + lod.faceCount};
}
bool sameFace(const Face& a, const Face& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Compares the slot records themselves, not the arrays they lead to, so a slot with equal contents
// stored elsewhere would be reported.
void expectEightIdenticalSlots(ModelImage* m) {
  for (uint32_t o = 0; o < m->objectCount; ++o)
    for (int s = 1; s < kModelLods; ++s)
      EXPECT_EQ(std::memcmp(&m->object(o).lods[s], &m->object(o).lods[0], sizeof(ModelLod)), 0) << o << "/" << s;
}

class MeshEditTest : public ScapeTest {
 protected:
  void SetUp() override {
    model_ = load(editFixture());
    ASSERT_TRUE(model_);
  }
  // Takes ownership of the image an edit returned. The source stays with its own pointer, which
  // lets a test compare the two.
  ModelPtr replace(ModelImage* image) {
    EXPECT_NE(image, nullptr);
    return ModelPtr(image);
  }
  ModelPtr model_;
};

TEST_F(MeshEditTest, DividingAQuadAddsItsSecondTriangleAfterItInEveryListAndMergingRestoresIt) {
  const std::vector<Face> before = faces(model_.get(), 0);
  const Face roofFace = faces(model_.get(), 1)[0];
  const int n = int(before.size());
  const SelectionItem divide[] = {faceItem(0, 0)};
  // Quad 0, 1, 2, 3 becomes triangle 0, 1, 2 in its old slot and triangle 0, 2, 3 appended as face
  // 6, so no existing face number changes.
  ModelPtr divided = replace(vxEditDivideFace(model_.get(), 1, divide));
  ASSERT_TRUE(divided);
  const std::vector<Face> after = faces(divided.get(), 0);
  ASSERT_EQ(int(after.size()), n + 1);
  EXPECT_EQ(after[0].v0, 0);
  EXPECT_EQ(after[0].v1, 1);
  EXPECT_EQ(after[0].v2, 2);
  EXPECT_EQ(after[0].v3, 0);
  EXPECT_FALSE(after[0].flags & face::kQuad);
  EXPECT_EQ(after[n].v0, 0);
  EXPECT_EQ(after[n].v1, 2);
  EXPECT_EQ(after[n].v2, 3);
  EXPECT_EQ(after[n].v3, 1);
  EXPECT_EQ(after[n].texture, kReference);
  EXPECT_EQ(after[3].texture, before[3].texture);  // the colour face keeps its colour
  EXPECT_TRUE(sameFace(faces(divided.get(), 1)[0], roofFace));
  // The new face is last in the face array but must be drawn right after its partner, so each list
  // begins 0, 6, 1.
  for (int list = 0; list < kFaceOrderLists; ++list) {
    const std::vector<uint16_t> order = orderList(divided.get(), 0, list);
    ASSERT_EQ(order.size(), size_t(n + 1));
    EXPECT_EQ(order[0], 0);
    EXPECT_EQ(order[1], n) << list;
    EXPECT_EQ(order[2], 1);
  }
  expectEightIdenticalSlots(divided.get());

  // The first item's face is dropped and the second's is kept, so naming the appended triangle
  // first puts the quad back in slot 0. The array is not const because the merge check may rewrite
  // the items.
  SelectionItem merge[] = {faceItem(0, n), faceItem(0, 0)};
  ModelPtr merged = replace(vxEditMergeFaces(divided.get(), 2, merge));
  ASSERT_TRUE(merged);
  const std::vector<Face> back = faces(merged.get(), 0);
  ASSERT_EQ(back.size(), before.size());
  for (size_t i = 0; i < back.size(); ++i) EXPECT_TRUE(sameFace(back[i], before[i])) << i;
  for (int list = 0; list < kFaceOrderLists; ++list)
    EXPECT_EQ(orderList(merged.get(), 0, list), orderList(model_.get(), 0, list));
}

TEST_F(MeshEditTest, TwoTrianglesOnAnEdgeMergeIntoTheSecondsSlotAndOtherPairsDoNot) {
  struct Case {
    const char* what;
    std::vector<SelectionItem> items;
    int32_t result;
  } cases[] = {
      {"shared edge", {faceItem(0, 1), faceItem(0, 2)}, 0},
      {"one face alone is dropped", {faceItem(0, 4)}, 0},
      {"one shared corner", {faceItem(0, 1), faceItem(0, 4)}, 1},
      {"all three corners shared", {faceItem(0, 1), faceItem(0, 5)}, 1},
      {"triangle and quad", {faceItem(0, 1), faceItem(0, 0)}, 1},
      {"different objects", {faceItem(0, 1), faceItem(1, 0)}, 1},
      {"a vertex alone", {vertexItem(0, 1)}, 1},
  };
  // A check that succeeds can already change the face to be kept, as the three-item test shows, so
  // each case gets its own model. Result 0 accepts the selection and 1 refuses it.
  for (Case& c : cases) {
    ModelPtr fresh = load(editFixture());
    EXPECT_EQ(vxEditCheckMerge(fresh.get(), int32_t(c.items.size()), c.items.data()), c.result) << c.what;
  }
  SelectionItem pair[] = {faceItem(0, 1), faceItem(0, 2)};
  const size_t n = faces(model_.get(), 0).size();
  // Faces f1 (1, 4, 5) and f2 (1, 5, 2) share corners 1 and 5, which gives the quad 1, 4, 5, 2.
  // Dropping f1 moves f2 from slot 2 to slot 1.
  ModelPtr merged = replace(vxEditMergeFaces(model_.get(), 2, pair));
  ASSERT_TRUE(merged);
  const std::vector<Face> after = faces(merged.get(), 0);
  ASSERT_EQ(after.size(), n - 1);
  const Face& quad = after[1];  // the second item's face, moved down by the deletion
  EXPECT_TRUE(quad.flags & face::kQuad);
  EXPECT_EQ(quad.v0, 1);
  EXPECT_EQ(quad.v1, 4);
  EXPECT_EQ(quad.v2, 5);
  EXPECT_EQ(quad.v3, 2);
  // The entry for face 1 is gone and each higher number is one less, so 0 to 5 becomes 0 to 4
  // without a gap.
  const std::vector<uint16_t> order = orderList(merged.get(), 0, 7);
  EXPECT_EQ(order, (std::vector<uint16_t>{0, 1, 2, 3, 4}));
  SelectionItem bad[] = {faceItem(0, 1), faceItem(0, 4)};
  EXPECT_EQ(vxEditMergeFaces(model_.get(), 2, bad), nullptr);
}

TEST_F(MeshEditTest, ThreeItemsGiveTheQuadTheTrianglesFreeCornerAtTheVertex) {
  // Triangle f1 (v1, v4, v5) and quad f3 (v1, v4, v5, v2) share v1, v4 and v5: not two corners.
  SelectionItem items[] = {faceItem(0, 3), vertexItem(0, 4), faceItem(0, 1)};
  EXPECT_EQ(vxEditCheckMerge(model_.get(), 3, items), 1);
  // Triangle f4 (v4, v6, v7) and quad f3 share v4 and... only v4: refused too.
  SelectionItem apart[] = {faceItem(0, 4), faceItem(0, 3), vertexItem(0, 4)};
  EXPECT_EQ(vxEditCheckMerge(model_.get(), 3, apart), 1);
  // Triangle (v0, v1, v2) from a divide and quad f3 share v1 and v2: v2 of f3 becomes v0.
  const SelectionItem divide[] = {faceItem(0, 0)};
  ModelPtr divided = replace(vxEditDivideFace(model_.get(), 1, divide));
  // The vertex item names the quad corner to replace. Quad 1, 4, 5, 2 shares 1 and 2 with the
  // triangle 0, 1, 2, so corner 2 gives way to the triangle's free corner 0.
  SelectionItem three[] = {faceItem(0, 3), vertexItem(0, 2), faceItem(0, 0)};
  ASSERT_EQ(vxEditCheckMerge(divided.get(), 3, three), 0);
  // Only the check has run so far, yet the quad is already changed in place; what remains for a
  // merge is to drop the triangle. The check also moved the triangle to the front of the items,
  // though it was passed last.
  const Face quad = faces(divided.get(), 0)[3];
  EXPECT_EQ(quad.v3, 0);
  EXPECT_TRUE(quad.flags & face::kQuad);
  EXPECT_EQ(three[0].kind, kItemFace);
  EXPECT_EQ(three[0].element, 0);  // the triangle is the face to drop
}

TEST_F(MeshEditTest, SplittingByItsRepeatCountsMakesAGridOfNextTiles) {
  ModelImage* m = model_.get();
  // The 2 x 2 grid has 9 points, 4 of which are the quad's own corners, leaving 5 new vertices.
  // Its 4 quarters reuse the old face once, leaving 3 new faces.
  const int32_t faces0 = m->object(0).lods[0].faceCount, vertices0 = m->object(0).lods[0].vertexCount;
  const int32_t record0 = m->object(0).vertexCount, total0 = m->totalVertices;
  const SelectionItem split[] = {faceItem(0, 0)};
  ModelPtr out = replace(vxEditSplitFace(m, 1, split));
  ASSERT_TRUE(out);
  const Face colourFace = faces(m, 0)[3];
  const ModelLod& lod = out->object(0).lods[0];
  EXPECT_EQ(lod.faceCount, faces0 + 3);
  EXPECT_EQ(lod.vertexCount, vertices0 + 5);
  // The vertex count is kept in three places, the detail slot, the object record and the model
  // total, and all must grow together.
  EXPECT_EQ(out->object(0).vertexCount, record0 + 5);
  EXPECT_EQ(out->totalVertices, total0 + 5);
  const std::vector<Face> f = faces(out.get(), 0);
  EXPECT_EQ(f[0].texture, kReference);
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(f[size_t(faces0 + k - 1)].texture, kReference + uint32_t(k) * 0x10000) << k;
  // The pieces each show one tile, so the counts must be cleared; left in place, every quarter
  // would repeat its tile again.
  EXPECT_EQ(f[0].flags & face::kRepeatMask, 0u);
  EXPECT_TRUE(sameFace(f[3], colourFace));  // other faces keep their words
  // The centre of the 4 x 4 quad is new vertex 2 (row 1: left, centre, right).
  const FixVector centre = lod.vertices.get()[vertices0 + 2];
  EXPECT_EQ(centre.x, 2 * kOne);
  EXPECT_EQ(centre.y, 2 * kOne);
  // Codes come from the quarter's corner: the top-left new vertex (row 0, column 1) is v1's.
  EXPECT_EQ(lod.vertexCodes.get()[vertices0], 104);
  EXPECT_EQ(f[0].v0, 0);
  // Face 0 becomes the quarter at corner v0, and its opposite corner is the grid's centre, vertex
  // 8 + 2 = 10.
  EXPECT_EQ(f[0].v2, vertices0 + 2);
  const std::vector<uint16_t> order = orderList(out.get(), 0, 4);
  // The three new quarters, faces 6 to 8, follow face 0 in the list, so the grid is drawn where
  // the whole quad was.
  EXPECT_EQ(order[1], faces0);
  EXPECT_EQ(order[3], faces0 + 2);
  expectEightIdenticalSlots(out.get());

  // No repeat counts: no new face or vertex.
  const SelectionItem plain[] = {faceItem(0, 3)};
  // A quad with nothing to split still gives a new image that the caller must free, unlike a
  // refused selection, which gives null.
  ModelPtr same = replace(vxEditSplitFace(m, 1, plain));
  EXPECT_EQ(same->object(0).lods[0].faceCount, faces0);
  EXPECT_EQ(same->object(0).lods[0].vertexCount, vertices0);
  // Triangles and two items are no split or divide.
  const SelectionItem triangle[] = {faceItem(0, 1)};
  const SelectionItem two[] = {faceItem(0, 0), faceItem(0, 3)};
  EXPECT_EQ(vxEditSplitFace(m, 1, triangle), nullptr);
  EXPECT_EQ(vxEditDivideFace(m, 1, triangle), nullptr);
  EXPECT_EQ(vxEditDivideFace(m, 2, two), nullptr);
}

TEST_F(MeshEditTest, AnEditedModelSavesAndReloadsWithEightIdenticalSlots) {
  const SelectionItem split[] = {faceItem(0, 0)};
  ModelPtr out = replace(vxEditSplitFace(model_.get(), 1, split));
  const std::string file = path("edited.vxf");
  ASSERT_EQ(vxSaveModelFile(file.c_str(), out.get()), 0);
  ModelPtr again(vxLoadModelFile(file.c_str()));
  ASSERT_TRUE(again);
  expectEightIdenticalSlots(again.get());
  // Faces are compared byte for byte, so the texture references must come through the file
  // unchanged as well.
  const std::vector<Face> a = faces(out.get(), 0), b = faces(again.get(), 0);
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) EXPECT_TRUE(sameFace(a[i], b[i])) << i;
  EXPECT_EQ(orderList(again.get(), 0, 2), orderList(out.get(), 0, 2));
}

TEST_F(MeshEditTest, OwnTileFacesKeepShowingTheirTileAcrossARebuild) {
  ModelWriter w;
  uint8_t texels[256];
  for (int i = 0; i < 256; ++i) texels[i] = uint8_t(i);
  w.addTile(texels);
  w.addTile(texels);
  const int o = w.addObject("tiles", FixVector{});
  w.addBox(o, 0, 0, 0, 1, 1, 1, ModelWriter::ownTile(1, 3), demoface::kTexturedQuad);
  ModelPtr m = load(w);
  ASSERT_TRUE(m);
  // A loaded face holds the address of its tile inside the model's own texture block. Another
  // image has its block elsewhere, so only the distance from the block's start can be compared.
  const uint32_t tileOffset = faces(m.get(), 0)[2].texture - vxModelTextureBlock(m.get());
  const SelectionItem divide[] = {faceItem(0, 0)};
  ModelPtr out = replace(vxEditDivideFace(m.get(), 1, divide));
  // This covers the appended triangle too: every address must have been moved to the new block, or
  // it would still point into the old image.
  for (const Face& f : faces(out.get(), 0)) EXPECT_EQ(f.texture - vxModelTextureBlock(out.get()), tileOffset);
  EXPECT_EQ(vxModelTextureBlock(out.get()) % 256, 0u);
  const uint8_t* block = static_cast<const uint8_t*>(plat::arenaPointer(vxModelTextureBlock(out.get())));
  // Byte 7 of the second 256-byte tile was written as 7, so this shows that the texels were copied
  // along with the addresses.
  EXPECT_EQ(block[256 + 7], 7);
}

TEST_F(MeshEditTest, RotationsAndFlipsComeBackToTheStart) {
  ModelImage* m = model_.get();
  // The vertex item is there to show that texture edits pass over it.
  const SelectionItem both[] = {faceItem(0, 0), faceItem(0, 1), vertexItem(0, 0)};
  const std::vector<Face> start = faces(m, 0);
  const FixVector normal = m->object(0).lods[0].faceNormals.get()[0];
  vxEditRotateTexture(m, 3, both, 1);
  EXPECT_EQ(faces(m, 0)[0].v0, 1);
  EXPECT_EQ(faces(m, 0)[1].v0, 4);
  // After three turns the triangle is back at its start but the quad is not, so the next call
  // passes a count of 1 to turn the quad alone a fourth time.
  vxEditRotateTexture(m, 3, both, 1);
  vxEditRotateTexture(m, 3, both, 1);
  EXPECT_TRUE(sameFace(faces(m, 0)[1], start[1]));  // a triangle after three
  vxEditRotateTexture(m, 1, both, 1);
  EXPECT_TRUE(sameFace(faces(m, 0)[0], start[0]));  // a quad after four
  // Direction 2 turns the other way, from corner 0 to corner 3, and the following turn in
  // direction 1 undoes it.
  vxEditRotateTexture(m, 1, both, 2);
  EXPECT_EQ(faces(m, 0)[0].v0, 3);
  vxEditRotateTexture(m, 1, both, 1);
  // A flip keeps v0 and reverses the rest, so quad 0, 1, 2, 3 becomes 0, 3, 2, 1. That reverses
  // the winding, which is why the stored normal must change sign too.
  vxEditFlip(m, 2, both);
  EXPECT_EQ(faces(m, 0)[0].v1, 3);
  EXPECT_EQ(faces(m, 0)[1].v1, 5);
  EXPECT_EQ(m->object(0).lods[0].faceNormals.get()[0].z, -normal.z);
  vxEditFlip(m, 2, both);
  EXPECT_TRUE(sameFace(faces(m, 0)[0], start[0]));
  EXPECT_EQ(m->object(0).lods[0].faceNormals.get()[0].z, normal.z);
}

TEST_F(MeshEditTest, BitsTexturesAndTheirCommonValues) {
  ModelImage* m = model_.get();
  const SelectionItem sel[] = {faceItem(0, 1), faceItem(0, 2), vertexItem(0, 3)};
  // Attribute bits on two faces and the vertex code.
  vxEditSetBits(m, 3, sel, 0xFFFF, 0x420000, 0);
  // The mask names the flag bits to keep and the value is then added: 0xFFFF keeps the low half
  // and 0x420000 puts 0x42 in bits 16 to 23. A vertex has no flags and takes the 0x42 as its code.
  EXPECT_EQ(face::attribute(faces(m, 0)[1].flags), 0x42u);
  EXPECT_EQ(m->object(0).lods[0].vertexCodes.get()[3], 0x42);
  // Here a mask picks the bits to read, and the value comes back in place, not shifted down:
  // 0x420000 rather than 0x42.
  const uint32_t masks[3] = {0xFF0000, 0xFF000000, 0};
  SelectionBits bits = vxEditGetBits(m, 2, sel, masks, texturePartTable);
  EXPECT_TRUE(bits.masked[0].same);
  EXPECT_EQ(bits.masked[0].value, 0x420000u);
  // A colour material: the colour word is taken; a face turning textured gets the own block.
  vxEditSetBits(m, 1, sel, 0xFFFFFF10, 3, 0x7C00);
  EXPECT_EQ(faces(m, 0)[1].texture, 0x7C00u);
  EXPECT_EQ(faces(m, 0)[1].flags & 0xFF, 3u);
  vxEditSetBits(m, 1, sel, 0xFFFFFF10, 8, 0x1F);
  // The old word was a colour, which is no tile address, so the face gets the start of the model's
  // own texture block and the 0x1F passed in is ignored.
  EXPECT_EQ(faces(m, 0)[1].texture, vxModelTextureBlock(m));
  vxEditSetBits(m, 1, sel, 0xFFFFFF10, 4, 0x1F);  // textured before: the word stays
  EXPECT_EQ(faces(m, 0)[1].texture, vxModelTextureBlock(m));
  // Texture and repeat counts; differing values are not common.
  vxEditSetTexture(m, 1, sel, 0x1234500, 3, 2);
  EXPECT_EQ(faces(m, 0)[1].texture, 0x1234500u);
  // The first count goes to the low four bits and the second to the high four, so 3 and 2 read as
  // 0x23.
  EXPECT_EQ((faces(m, 0)[1].flags >> 8) & 0xFF, 0x23u);
  bits = vxEditGetBits(m, 2, sel, masks, texturePartTable);
  EXPECT_FALSE(bits.texture.same);
  EXPECT_EQ(bits.repeatCounts, 0u);  // the last face's
}

TEST_F(MeshEditTest, HiddenFacesAndTheDrawingOrder) {
  ModelImage* m = model_.get();
  const SelectionItem second[] = {faceItem(0, 1), vertexItem(0, 0)};
  vxEditHide(m, 2, second);
  // Hiding sets the top bit of the face's entry, 0x8000 + 1 for face 1, and leaves its place
  // alone. Each list has its own entry for the face, so all of them must be marked.
  for (int list = 0; list < kFaceOrderLists; ++list) EXPECT_EQ(orderList(m, 0, list)[1], 0x8001) << list;
  const SelectionItem first[] = {faceItem(0, 0)};
  vxEditUnhideAll(m);
  EXPECT_EQ(orderList(m, 0, 3)[1], 1);

  vxEditSetSort(m, 1, first, 1, 2);  // already first: unchanged
  EXPECT_EQ(orderList(m, 0, 2), (std::vector<uint16_t>{0, 1, 2, 3, 4, 5}));
  const SelectionItem pair[] = {faceItem(0, 2), faceItem(0, 4)};
  // Mode 1 swaps each selected face with the one before it: 2 passes 1 and 4 passes 3. Mode 2
  // swaps with the one after and so restores the list.
  vxEditSetSort(m, 2, pair, 1, 2);
  EXPECT_EQ(orderList(m, 0, 2), (std::vector<uint16_t>{0, 2, 1, 4, 3, 5}));
  EXPECT_EQ(orderList(m, 0, 3), (std::vector<uint16_t>{0, 1, 2, 3, 4, 5}));  // other octants stay
  vxEditSetSort(m, 2, pair, 2, 2);
  EXPECT_EQ(orderList(m, 0, 2), (std::vector<uint16_t>{0, 1, 2, 3, 4, 5}));
  int32_t mean = 0, lowest = -5, highest = 0;
  vxEditGetSort(m, 2, pair, 2, &mean, &lowest, &highest);
  // Faces 2 and 4 stand at places 2 and 4, mean 3. The upper bound is the face count, 6, not the
  // last place.
  EXPECT_EQ(mean, 3);
  EXPECT_EQ(lowest, 0);
  EXPECT_EQ(highest, 6);
  vxEditGetSort(m, 1, first, 2, &mean, &lowest, &highest);
  EXPECT_EQ(mean, 0);  // standing first is place 0, not "none"
  vxEditGetSort(m, 0, first, 2, &mean, &lowest, &highest);
  EXPECT_EQ(mean, -1);
  // Without a model the outputs are still written, so a caller can show them without testing the
  // pointer first.
  vxEditGetSort(nullptr, 1, first, 2, &mean, &lowest, &highest);
  EXPECT_EQ(mean, 50);
  EXPECT_EQ(highest, 99);
}

TEST_F(MeshEditTest, SelectionsOfAllFacesKeepToTheirRoom) {
  ModelImage* m = model_.get();
  const int32_t total = m->object(0).lods[0].faceCount + m->object(1).lods[0].faceCount;
  // The two spare items keep the value 7 unless something writes beyond the last face.
  std::vector<SelectionItem> items(size_t(total) + 2, SelectionItem{7, 7, 7, 7});
  int32_t count = 0;
  vxEditGetAllSelection(m, &count, items.data(), 4);
  // The count is capped at the maximum, so it does not tell the caller that faces were left out.
  EXPECT_EQ(count, 4);
  EXPECT_EQ(items[4].kind, 7);  // nothing written past the maximum
  vxEditGetAllSelection(m, &count, items.data(), total + 2);
  EXPECT_EQ(count, total);
  EXPECT_EQ(items[size_t(total) - 1].object, 1);
  EXPECT_EQ(items[size_t(total)].kind, 7);

  // Objects: names every 80 bytes, kinds, and at most 400 items per object.
  ModelWriter big;
  const int o = big.addObject("big", FixVector{});
  for (int v = 0; v < 3; ++v) big.addVertex(o, v * kOne, (v % 2) * kOne, 0);
  // The 450 faces may share three vertices; only their number matters, as it exceeds one object's
  // room of 400 items.
  for (int f = 0; f < 450; ++f) big.addFace(o, Face{0, 1, 2, kColourWord, 0, 3});
  big.addObject("small", FixVector{}, 0, 9);
  ModelPtr bm = load(big);
  std::vector<char> names(160, 'x');
  // Each object has a fixed block of 400 items, so object 1 starts at item 400 however few object
  // 0 filled.
  std::vector<SelectionItem> perObject(800, SelectionItem{7, 7, 7, 7});
  int32_t counts[2] = {}, k1[2] = {-1, -1}, k2[2] = {-1, -1};
  EXPECT_EQ(vxEditGetAllObjects(bm.get(), names.data(), perObject.data(), counts, k1, k2), 2);
  EXPECT_STREQ(names.data(), "big");
  EXPECT_STREQ(names.data() + 80, "small");
  EXPECT_EQ(counts[0], 399);
  EXPECT_EQ(perObject[399].element, 399);
  EXPECT_EQ(perObject[400].kind, 7);  // object 1's block: no faces
  EXPECT_EQ(k1[1], 9);
  const int32_t kinds1[2] = {5, 6}, kinds2[2] = {1, 2};
  // Setting the kinds also clears the object flags, so an object hidden before the call is visible
  // afterwards.
  bm->object(1).objectFlags = kObjectHidden;
  vxEditSetAllObjects(bm.get(), kinds1, kinds2);
  EXPECT_EQ(bm->object(1).kind, 6);
  EXPECT_EQ(bm->object(1).kind2, 2);
  EXPECT_EQ(bm->object(1).objectFlags, 0);
}

TEST_F(MeshEditTest, TheNameIsCutToElevenWithoutWritingTheCallersText) {
  const char text[] = "fourteenchars!";
  char copy[sizeof text];
  // A writable copy is passed so that a name cut short in the caller's buffer would show up in the
  // comparison.
  std::memcpy(copy, text, sizeof text);
  vxEditSetName(model_.get(), copy);
  EXPECT_STREQ(copy, text);
  char out[16];
  // The fill shows that the terminator is written too: without it the x characters would run on
  // after the eleventh letter.
  std::memset(out, 'x', sizeof out);
  vxEditGetName(model_.get(), out);
  EXPECT_STREQ(out, "fourteencha");
  vxEditSetName(model_.get(), "hut");
  vxEditGetName(model_.get(), out);
  EXPECT_STREQ(out, "hut");
}

TEST_F(MeshEditTest, FootprintsOfLikeSizedObjectsFollowTheEditedOne) {
  ModelImage* m = model_.get();
  // Give object 1 the footprint of object 0 moved by (10, 20); generate object 0's.
  ModelObject& a = m->object(0);
  ModelObject& b = m->object(1);
  for (int k = 0; k < 4; ++k) b.cornerX[k] = a.cornerX[k] + 10, b.cornerY[k] = a.cornerY[k] + 20;
  a.cornerX[0] += 8;  // within 16 of the old span still
  // The corner of b is 10 beyond the old one and a has since moved by 8, so the distance to keep
  // is 2.
  const int32_t movedX = b.cornerX[0] - a.cornerX[0];
  vxEditGenBounding(m, 0);
  // The new footprint spans the object's vertices, x 0 to 12 and y 0 to 4, with corner 0 at the
  // maximum and corner 3 at the origin.
  EXPECT_EQ(a.cornerX[0], 12 * kOne);
  EXPECT_EQ(a.cornerY[0], 4 * kOne);
  EXPECT_EQ(a.cornerX[3], 0);
  // Each corner of b keeps its own distance from the matching corner of a: 2 in x at corner 0, and
  // 20 in y at corner 3.
  EXPECT_EQ(b.cornerX[0], 12 * kOne + movedX);
  EXPECT_EQ(b.cornerY[3], 20);
  const ModelObject old = a;
  vxEditRotateBounding(m, 0, 0);
  // Corner 0 takes old corner 1 and corner 2 takes old corner 0, because the corners go round in
  // the order 0, 1, 3, 2 and not by index.
  EXPECT_EQ(a.cornerX[0], old.cornerX[1]);
  EXPECT_EQ(a.cornerY[2], old.cornerY[0]);
  vxEditRotateBounding(m, 0, 5);  // other directions: nothing
  EXPECT_EQ(a.cornerX[0], old.cornerX[1]);
}

}  // namespace
