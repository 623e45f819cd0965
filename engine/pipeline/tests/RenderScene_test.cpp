// End to end: the render tool's scene through transform, render list and face
// drawers, compared with a reference drawn here independently (floating-point
// geometry, a depth buffer, and the colours each face may show).

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>

#include "devtools/demodata/DemoScene.h"
#include "PipelineTestEnv.h"
#include "testsupport/TestSupport.h"

namespace {

using Mat = std::array<double, 16>;
// In view space x runs right, y away from the eye and z up, so y is the depth the projection
// divides by.
struct Vec {
  double x, y, z;
};

// Converts 16.16 fixed point to doubles. The last element is set to 1 whatever the source holds;
// translation sits in elements 3, 7 and 11.
Mat toMat(const FixMatrix& m) {
  Mat out{};
  for (int i = 0; i < 16; ++i) out[i] = m[i] / 65536.0;
  out[15] = 1.0;
  return out;
}
// Applies b first and then a, which is why drawPart puts the parent on the left of the part's
// local matrix.
Mat mul(const Mat& a, const Mat& b) {
  Mat out{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) out[i * 4 + j] += a[i * 4 + k] * b[k * 4 + j];
  return out;
}
// Pass translate as false for directions such as normals, which must turn with the part but not
// move with it.
Vec transformBy(const Mat& m, const Vec& v, bool translate = true) {
  const double t = translate ? 1.0 : 0.0;
  return {m[0] * v.x + m[1] * v.y + m[2] * v.z + m[3] * t, m[4] * v.x + m[5] * v.y + m[6] * v.z + m[7] * t,
          m[8] * v.x + m[9] * v.y + m[10] * v.z + m[11] * t};
}
Vec toVec(const FixVector& v) { return {v.x / 65536.0, v.y / 65536.0, v.z / 65536.0}; }
Vec sub(const Vec& a, const Vec& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec cross(const Vec& a, const Vec& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double dot(const Vec& a, const Vec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The reference frame: which face is nearest at each pixel centre, and the
// colours that face may show there.
class ReferenceDrawer {
 public:
  ReferenceDrawer(int width, int height, const Vec& eye, const Vec& light)
      : w_(width), h_(height), eye_(eye), light_(light), depth_(size_t(width) * height, std::numeric_limits<double>::infinity()),
        owner_(size_t(width) * height, -1) {}

  // Follows the used list until a negative index. Each actor starts from the identity, so the root
  // part's local matrix alone places it in the world.
  void drawScene(Scene* scene) {
    ScapeActor* pool = scene->pool.get();
    for (int32_t i = scene->usedHead; i >= 0; i = pool[i].next)
      if (pool[i].hidden != 1 && pool[i].parts) drawPart(&pool[i].parts.get()[0], Mat{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  }

  int owner(int x, int y) const { return owner_[size_t(y) * w_ + x]; }
  // The id may be -1 for background, which is always compared; allowed() has no such guard and
  // needs a real face id.
  bool dontCare(int id) const { return id >= 0 && faces_[id].dontCare; }
  const std::set<uint16_t>& allowed(int id) const { return faces_[id].colours; }

 private:
  struct RefFace {
    std::set<uint16_t> colours;
    bool dontCare = false;
  };

  void drawPart(ActorPart* part, const Mat& parent) {
    const Mat world = mul(parent, toMat(part->local));
    const ModelLod& lod = part->lods[0];
    for (int32_t f = 0; f < lod.faceCount; ++f) drawFace(lod, lod.faces.get()[f], lod.faceNormals.get()[f], world);
    for (int32_t c = 0; c < part->childCount; ++c) drawPart(part->children[c].get(), world);
  }

  // Handles one face in full: projects it, collects the colours it may show, then claims each
  // covered pixel where it is nearest. The camera is only a shift by the eye position, so the
  // reference holds for an unrotated view.
  void drawFace(const ModelLod& lod, const Face& face, const FixVector& modelNormal, const Mat& world) {
    if (face.flags & face::kHidden) return;
    const bool quad = (face.flags & face::kQuad) != 0;
    const int32_t index[4] = {face.v0, face.v1, face.v2, face.v3};
    const int n = quad ? 4 : 3;
    Vec view[4];
    double sx[4], sy[4];
    // With a width of 200 the scale is 180: a point 1 unit right and 10 units ahead lands at x =
    // 100 + 18 = 118.
    const double cx = w_ / 2.0, cy = h_ / 2.0, scale = w_ * 0.9;
    for (int k = 0; k < n; ++k) {
      view[k] = sub(transformBy(world, toVec(lod.vertices.get()[index[k]])), eye_);
      // One corner at depth 2 or less drops the whole face. Nothing is clipped here, so test
      // scenes must keep their models well ahead of the eye.
      if (view[k].y <= 2.0) return;
      sx[k] = cx + view[k].x * scale / view[k].y;
      sy[k] = cy - view[k].z * scale / view[k].y;
    }
    // Screen y grows downwards, so a front face has a negative area: corners (100,100), (100,200),
    // (200,200) give 0 * 100 - 100 * 100 = -10000.
    const double area = (sx[1] - sx[0]) * (sy[2] - sy[0]) - (sx[2] - sx[0]) * (sy[1] - sy[0]);
    if (area > 0 && !(face.flags & face::kDoubleSided)) return;

    RefFace ref;
    const uint32_t mode = face.flags & 0x1F;
    if (mode == 16 || mode == 17 || mode == 18 || mode <= 2) {
      // For these modes the low 16 bits of the texture word are the colour itself.
      ref.colours = {static_cast<uint16_t>(face.texture)};
    } else if (mode == 24 || mode == 25) {
      const double light = dot(transformBy(world, toVec(modelNormal), false), light_);
      // A light of 0.5 gives 8 + 16 = level 24, and full light gives 32, clamped to 30. Mode 24
      // ignores light and stays at row 0.
      const int level = mode == 24 ? 0 : std::clamp(static_cast<int>(std::floor(light * 16.0)) + 16, 2, 30);
      const auto* page = static_cast<const uint8_t*>(plat::arenaPointer(face.texture & ~0xFFu));
      // Mode 25 also accepts the neighbouring rows, so level 24 allows 23 to 25 and absorbs
      // rounding differences. For mode 24 the loop runs once, with row 0.
      for (int l = std::max(level - 1, 0); l <= level + (mode == 25 ? 1 : 0); ++l) {
        const uint32_t* row = vxShadeRow(vxShadeSelector(face.texture & 0xFF, mode == 24 ? 0 : l));
        // Any texel of the page is accepted, so this checks the page, palette and shade but not
        // where on the face a texel lands.
        for (int t = 0; t < 256; ++t) ref.colours.insert(static_cast<uint16_t>(row[page[t]]));
      }
    } else {
      ref.dontCare = true;  // outlines and masked textures
    }
    // The id is the index into faces_ and is what owner_ stores. Faces marked dontCare get one
    // too, because they must still hide what lies behind them.
    const int id = static_cast<int>(faces_.size());
    faces_.push_back(std::move(ref));

    // The face's plane, taken from its first three corners, yields the depth at every pixel; a
    // quad is treated as flat.
    const Vec normal = cross(sub(view[1], view[0]), sub(view[2], view[0]));
    const double nd = dot(normal, view[0]);
    const int x0 = std::max(0, int(std::floor(*std::min_element(sx, sx + n))));
    const int x1 = std::min(w_ - 1, int(std::ceil(*std::max_element(sx, sx + n))));
    const int y0 = std::max(0, int(std::floor(*std::min_element(sy, sy + n))));
    const int y1 = std::min(h_ - 1, int(std::ceil(*std::max_element(sy, sy + n))));
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        const double px = x + 0.5, py = y + 0.5;
        bool inside = true;
        for (int k = 0; k < n && inside; ++k) {
          const int j = (k + 1) % n;
          // The sign tells on which side of edge k the pixel centre lies. It must agree with the
          // winding for all edges, which works for convex faces only. Centres exactly on an edge
          // count as inside.
          const double e = (sx[j] - sx[k]) * (py - sy[k]) - (sy[j] - sy[k]) * (px - sx[k]);
          inside = area < 0 ? e <= 0 : e >= 0;
        }
        if (!inside) continue;
        // The ray inverts the projection and has y = 1, so the distance t along it is directly the
        // view depth.
        const Vec ray = {(px - cx) / scale, 1.0, -(py - cy) / scale};
        const double t = nd / dot(normal, ray);
        const size_t at = size_t(y) * w_ + x;
        // The strict comparison leaves a pixel with the face drawn first when two are equally
        // deep, as on a shared edge.
        if (t < depth_[at]) {
          depth_[at] = t;
          owner_[at] = id;
        }
      }
  }

  int w_, h_;
  Vec eye_, light_;
  std::vector<double> depth_;
  std::vector<int> owner_;
  std::vector<RefFace> faces_;
};

class RenderSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Services and renderFrame are global, so whatever an earlier test left there is cleared
    // first.
    vxClearRenderServices();
    renderFrame = RenderFrame{};
  }
  testsupport::ScratchDir scratch_{"render_scene"};
  // Refers into scratch_, so it must stay declared after it.
  const std::filesystem::path& dir_ = scratch_.path();
};

TEST_F(RenderSceneTest, FrameMatchesTheIndependentReference) {
  DemoSceneOptions options;
  options.width = 200;
  options.height = 150;
  options.eye[0] = 0, options.eye[1] = -6, options.eye[2] = 1.0;
  // The reference knows no camera rotation, so the pitch has to be zero.
  options.pitch = 0;
  options.placements = {{"tank", -2.5, 4, 0, 0}, {"tank", 3, 9, 0, 0}, {"house", 1, 24, 0, 0}, {"tank", 8, 18, 0, 0}};
  DemoScene scene;
  std::string error;
  ASSERT_TRUE(scene.build(options, dir_.string(), &error)) << error;
  const Vec light = {-0.4, -0.5, 0.75};
  const double length = std::sqrt(dot(light, light));
  renderFrame.viewLightVector = {Fixed(light.x / length * 65536), Fixed(light.y / length * 65536), Fixed(light.z / length * 65536)};
  scene.render();

  // The light is read back from its fixed-point form, so both sides shade with the same rounded
  // vector.
  ReferenceDrawer reference(options.width, options.height, {0, -6, 1.0}, toVec(renderFrame.viewLightVector));
  reference.drawScene(scene.scene());
  const uint16_t* frame = vxViewportSurface(scene.viewport())->pixels16();
  const uint16_t background = static_cast<uint16_t>(vxConvertColour(options.clearColour));

  int interior = 0, matched = 0, faceInterior = 0;
  std::map<int, int> mismatchesByFace;
  for (int y = 1; y + 1 < options.height; ++y)
    for (int x = 1; x + 1 < options.width; ++x) {
      const int id = reference.owner(x, y);
      // A pixel is compared only if its whole 3 x 3 neighbourhood has one owner, since the two
      // rasterisers may round differently along edges. The loops leave out the outermost pixels so
      // that every neighbour exists.
      bool same = !reference.dontCare(id);
      for (int dy = -1; dy <= 1 && same; ++dy)
        for (int dx = -1; dx <= 1 && same; ++dx) same = reference.owner(x + dx, y + dy) == id;
      if (!same) continue;
      ++interior;
      faceInterior += id >= 0;
      const uint16_t got = frame[y * options.width + x];
      const bool ok = id < 0 ? got == background : reference.allowed(id).count(got) > 0;
      matched += ok;
      if (!ok) ++mismatchesByFace[id];
    }
  const int pixels = options.width * options.height;
  // These two floors keep the match rate from passing on too few pixels: of 30000, more than 15000
  // must be comparable and more than 3750 must lie on faces.
  EXPECT_GT(interior, pixels / 2);
  EXPECT_GT(faceInterior, pixels / 8) << "the models cover a good part of the frame";
  EXPECT_GE(matched, interior - interior / 200) << "more than 0.5% of the inner pixels differ; faces with mismatches: "
                                                 << ::testing::PrintToString(mismatchesByFace);
}

TEST_F(RenderSceneTest, RenderToolWritesTheDemoSceneAsBitmap) {
  DemoSceneOptions options;
  options.width = 160;
  options.height = 120;
  DemoScene scene;
  std::string error;
  ASSERT_TRUE(scene.build(options, dir_.string(), &error)) << error;
  scene.render();
  const std::string bmp = (dir_ / "frame.bmp").string();
  ASSERT_TRUE(vxWriteSurfaceBmp(vxViewportSurface(scene.viewport()), options.width, options.height, bmp));
  std::ifstream in(bmp, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // A 54-byte header, then 3 bytes per pixel. A row is 480 bytes, already a multiple of four, so
  // no padding is added.
  ASSERT_EQ(bytes.size(), 54u + 160u * 3 * 120);
  EXPECT_EQ(bytes[0], 'B');
  // Width and height are stored low byte first, and both fit in that one byte; offset 28 holds the
  // bits per pixel.
  EXPECT_EQ(bytes[18], 160);
  EXPECT_EQ(bytes[22], 120);
  EXPECT_EQ(bytes[28], 24);
  // Textured and shaded models give many colours besides the sky.
  std::set<uint32_t> colours;
  for (size_t at = 54; at + 2 < bytes.size(); at += 3) colours.insert(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16);
  EXPECT_GT(colours.size(), 40u);

  // An oversized width must be refused by build itself, before anything is rendered.
  DemoSceneOptions tooWide = options;
  tooWide.width = 4096;
  DemoScene refused;
  EXPECT_FALSE(refused.build(tooWide, dir_.string(), &error));
}

}  // namespace
