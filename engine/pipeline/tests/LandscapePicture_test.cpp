// A frame of the demo landscape against an independent reference: the test
// reads the two landscape files itself, builds the detailed mesh's triangles
// in floating point, keeps the nearest with a depth buffer, and for each pixel
// well inside a triangle lists the colours that triangle may show there (the
// texels round the point's place in its tile, at the light levels its slopes
// give). The engine's pixel must be one of them.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "devtools/demodata/DemoLandscape.h"
#include "devtools/demodata/DemoSceneLife.h"
#include "engine/pipeline/TerrainMesh.h"
#include "engine/pipeline/vxpipeline.h"
#include "engine/scape/Sky.h"
#include "testsupport/TestSupport.h"

namespace {

// ---------------------------------------------------------------- the reference's own reader

struct RefMap {
  int w = 0, h = 0;
  std::vector<std::array<int, 2>> tiles;  // block, height
  std::vector<std::array<uint32_t, 2>> blocks;  // ref, objects
  std::vector<std::array<int8_t, 16>> fine;
  std::vector<std::array<uint32_t, 22>> textures;  // 16 full, 4 half, quarter, far plane: tile numbers
  std::vector<uint8_t> texels;  // tile n at 256 n, rows as in the file
};

int32_t le32(const std::vector<uint8_t>& b, size_t at) {
  return int32_t(b.at(at) | b.at(at + 1) << 8 | b.at(at + 2) << 16 | uint32_t(b.at(at + 3)) << 24);
}

RefMap readMap(const std::string& dat, const std::string& bmp) {
  const std::vector<uint8_t> d = testsupport::readBytes(dat), b = testsupport::readBytes(bmp);
  RefMap m;
  m.w = le32(d, 8);
  m.h = le32(d, 12);
  size_t at = 16;
  for (int k = 0; k < m.w * m.h; ++k, at += 4) m.tiles.push_back({d[at] | d[at + 1] << 8, d[at + 2]});
  int n = le32(d, at + 8);
  at += 12;
  for (int k = 0; k < n; ++k, at += 8) m.blocks.push_back({uint32_t(le32(d, at)), uint32_t(d[at + 4] | d[at + 5] << 8)});
  n = le32(d, at + 8);
  at += 12;
  for (int k = 0; k < n; ++k, at += 16) {
    std::array<int8_t, 16> f;
    std::memcpy(f.data(), &d[at], 16);
    m.fine.push_back(f);
  }
  n = le32(d, at + 8);
  at += 12;
  for (int k = 0; k < n; ++k, at += 128) {
    std::array<uint32_t, 22> t;
    for (int f = 0; f < 21; ++f) t[size_t(f)] = uint32_t(le32(d, at + 4 * size_t(f)));
    t[21] = uint32_t(le32(d, at + 120));
    m.textures.push_back(t);
  }
  const int colours = le32(b, 46) ? le32(b, 46) : 256;
  m.texels.assign(b.begin() + 54 + 4 * colours, b.begin() + 54 + 4 * colours + le32(b, 34));
  return m;
}

// ---------------------------------------------------------------- the reference frame

struct RefPixel {
  float depth = std::numeric_limits<float>::infinity();
  bool inner = false;  // well inside a detailed-mesh triangle
  std::vector<uint16_t> allowed;
};

class LandscapePictureTest : public ::testing::Test {
 protected:
  static constexpr int kW = 640, kH = 480;
  static constexpr uint32_t kClear = 0x00FF00FF;

  virtual void adjust(DemoLandscapeOptions&) {}
  void SetUp() override {
    DemoLandscapeOptions o;
    o.tanks = false;
    o.objects = false;
    adjust(o);
    o.width = kW;
    o.height = kH;
    o.clearColour = kClear;
    std::string error;
    ASSERT_TRUE(scape_.build(o, scratch_.path().string(), &error)) << error;
    scape_.render();
    renderFrame.viewLightVector = vxLightFromWorld(-0.4, -0.5, 0.75);
    map_ = readMap(scratch_.file("demo.dat"), scratch_.file("demo.bmp"));
    clearPixel_ = uint16_t(vxConvertColour(kClear));
  }

  // Renders with the stages run one by one; `between` may change the terrain's
  // vertex data after the transform.
  template <class Fn>
  void renderWith(Fn&& between) {
    Viewport* v = scape_.viewport();
    vxClearViewport(v);
    vxStepRenderFrame();
    vxTransform(v, 3);
    between();
    vxMakeFace(v, 1);
    vxDoDraw(v, 2);
  }
  void render() {
    renderWith([] {});
  }
  uint16_t pixel(int x, int y) const {
    const Surface* s = vxViewportSurface(scape_.viewport());
    return reinterpret_cast<const uint16_t*>(s->pixels())[size_t(y) * s->width + x];
  }

  // Map height of tile corner grid point (tile x, tile y, row r, column c).
  double height(int tx, int ty, int r, int c) const {
    tx += c / 4, c %= 4;
    ty += r / 4, r %= 4;
    tx = std::clamp(tx, 0, map_.w - 1);
    ty = std::clamp(ty, 0, map_.h - 1);
    const auto& t = map_.tiles[size_t(ty) * map_.w + tx];
    return t[1] * 8.0 + map_.fine[map_.blocks[size_t(t[0])][0] & 0xFFF][size_t(4 * r + c)];
  }
  // The light level of a grid point for a cell of step s, from its neighbours s steps away.
  int light(int tx, int ty, int r, int c, int s) const {
    auto z = [&](int dr, int dc) {
      int rr = r + dr, cc = c + dc, x = tx, y = ty;
      while (rr < 0) rr += 4, --y;
      while (cc < 0) cc += 4, --x;
      return height(x, y, rr, cc);
    };
    const double shift = s == 1 ? 1 : s == 2 ? 2 : 4;
    double d[4] = {z(0, 0) - z(-s, 0), z(s, 0) - z(0, 0), z(0, 0) - z(0, -s), z(0, s) - z(0, 0)};
    double sum = 0;
    for (double v : d) sum += (v < 0 ? v / 16.0 : v) / shift;
    const double level = sum >= 0 ? std::floor(sum * 65536.0 / 16384.0) : std::floor(sum * 65536.0 / 32768.0);
    return std::clamp(int(level) + 15, 2, 30);
  }

  // Projects a scene point with the frame's view matrix in floating point.
  bool project(double x, double y, double z, double& sx, double& sy, double& depth) const {
    const FixMatrix& m = frameViewMatrix;
    auto row = [&](int k) { return (m[4 * k] * x + m[4 * k + 1] * y + m[4 * k + 2] * z) / 65536.0 + m[4 * k + 3] / 65536.0; };
    const double vx = row(0), vy = row(1), vz = row(2);
    if (vy < 4.0) return false;
    sx = 320.0 + vx / vy * 576.0;
    sy = 240.0 - vz / vy * 576.0;
    depth = vy;
    return true;
  }

  // The reference frame of the inner detailed mesh.
  std::vector<RefPixel> reference() {
    std::vector<RefPixel> frame(size_t(kW) * kH);
    const int W = viewArray->width;
    const uint8_t* visible = visibilityTables[headingSector];
    for (int i = meshTop; i < meshBottom; ++i)
      for (int j = meshLeft; j < meshRight; ++j) {
        if (!visible[i * W + j]) continue;
        const int tx = std::clamp(viewTileX + j, 0, map_.w - 1), ty = std::clamp(viewTileY + i, 0, map_.h - 1);
        const int detail = detailClass[i * W + j], s = detail == 1 ? 1 : detail == 2 ? 2 : 4;
        const auto& tex = map_.textures[(map_.blocks[size_t(map_.tiles[size_t(ty) * map_.w + tx][0])][0] >> 12) & 0xFFF];
        for (int r = 0; r < 4; r += s)
          for (int c = 0; c < 4; c += s) {
            const uint32_t tile = detail == 1 ? tex[size_t(4 * r + c)] : detail == 2 ? tex[16 + size_t(2 * (r / 2) + c / 2)] : tex[20];
            // Grid points of the sub-quad: (r, c), (r, c + s), (r + s, c), (r + s, c + s).
            struct P {
              double sx, sy, depth;
              int level;
              double fc, fr;  // place in the tile: column toward tile x + 1, row toward tile y + 1
            } p[4];
            const int rr[4] = {r, r, r + s, r + s}, cc[4] = {c, c + s, c, c + s};
            bool ok = true;
            for (int k = 0; k < 4; ++k) {
              const double x = (4 * W - 1 - 4 * j - cc[k]) * 16.0 - sceneOffsetX, y = 16.0 * (4 * i + rr[k]) - sceneOffsetY;
              ok = ok && project(x, y, height(tx, ty, rr[k], cc[k]), p[k].sx, p[k].sy, p[k].depth);
              const int lr = rr[k] % 4, lc = cc[k] % 4;
              p[k].level = light(tx + cc[k] / 4, ty + rr[k] / 4, lr, lc, s);
              p[k].fc = (cc[k] - c) / double(s);
              p[k].fr = (rr[k] - r) / double(s);
            }
            if (!ok) continue;
            // The two triangles: (c + s, c, r + s) and (c + s, r + s, r + s c + s).
            const int tris[2][3] = {{1, 0, 2}, {1, 2, 3}};
            for (const auto& t : tris) fill(frame, p[t[0]], p[t[1]], p[t[2]], tile);
          }
      }
    return frame;
  }

  template <class P>
  void fill(std::vector<RefPixel>& frame, const P& a, const P& b, const P& c, uint32_t tile) {
    const double area = (b.sx - a.sx) * (c.sy - a.sy) - (c.sx - a.sx) * (b.sy - a.sy);
    if (std::abs(area) < 1e-6) return;
    const int x0 = std::max(0, int(std::floor(std::min({a.sx, b.sx, c.sx})))), x1 = std::min(kW - 1, int(std::ceil(std::max({a.sx, b.sx, c.sx}))));
    const int y0 = std::max(0, int(std::floor(std::min({a.sy, b.sy, c.sy})))), y1 = std::min(kH - 1, int(std::ceil(std::max({a.sy, b.sy, c.sy}))));
    const P* v[3] = {&a, &b, &c};
    double edgeLength[3];
    for (int e = 0; e < 3; ++e) edgeLength[e] = std::hypot(v[(e + 1) % 3]->sx - v[e]->sx, v[(e + 1) % 3]->sy - v[e]->sy);
    const int lmin = std::min({a.level, b.level, c.level}) - 1, lmax = std::max({a.level, b.level, c.level}) + 1;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        const double px = x + 0.5, py = y + 0.5;
        double w[3], dist = 1e9;
        for (int e = 0; e < 3; ++e) {
          const auto* p = v[(e + 1) % 3];
          const auto* q = v[(e + 2) % 3];
          w[e] = ((q->sx - p->sx) * (py - p->sy) - (q->sy - p->sy) * (px - p->sx)) / area;
          const int k = (e + 1) % 3;
          dist = std::min(dist, std::abs(w[e]) * std::abs(area) / std::max(edgeLength[k], 1e-9));
        }
        if (w[0] < 0 || w[1] < 0 || w[2] < 0) continue;
        // The place in the tile follows the screen (the renderer textures
        // without perspective); the depth is the true one.
        double iz = 0, fc = 0, fr = 0;
        for (int e = 0; e < 3; ++e) {
          iz += w[e] / v[e]->depth;
          fc += w[e] * v[e]->fc;
          fr += w[e] * v[e]->fr;
        }
        const double depth = 1.0 / iz;
        RefPixel& out = frame[size_t(y) * kW + x];
        if (depth >= out.depth) continue;
        out.depth = depth;
        out.inner = dist >= 2.0;
        out.allowed.clear();
        if (!out.inner) continue;
        const int col = std::clamp(int(fc * 16), 0, 15), row = std::clamp(int(fr * 16), 0, 15);
        for (int dr = -1; dr <= 1; ++dr)
          for (int dc = -1; dc <= 1; ++dc) {
            const int tr = std::clamp(row + dr, 0, 15), tc = std::clamp(col + dc, 0, 15);
            const uint8_t index = map_.texels[256 * size_t(tile) + size_t(16 * tr + tc)];
            for (int level = std::max(lmin, 0); level <= std::min(lmax, 31); ++level)
              out.allowed.push_back(uint16_t(vxShadeRow(vxShadeSelector(0, level))[index]));
          }
      }
  }

  // Share of the inner pixels whose engine colour the reference allows.
  double matchRate(const std::vector<RefPixel>& frame, int* counted = nullptr) const {
    int inner = 0, matched = 0;
    // The face drawers leave the frame's last two rows to the message window.
    for (int y = 0; y < kH - 2; ++y)
      for (int x = 0; x < kW; ++x) {
        const RefPixel& p = frame[size_t(y) * kW + x];
        if (!p.inner) continue;
        ++inner;
        matched += std::find(p.allowed.begin(), p.allowed.end(), pixel(x, y)) != p.allowed.end();
      }
    if (counted) *counted = inner;
    return inner ? double(matched) / inner : 0.0;
  }

  testsupport::ScratchDir scratch_{"landscape_picture"};
  DemoLandscape scape_;
  RefMap map_;
  uint16_t clearPixel_ = 0;
};

TEST_F(LandscapePictureTest, DetailedMeshMatchesTheReference) {
  render();
  const std::vector<RefPixel> frame = reference();
  int inner = 0;
  const double rate = matchRate(frame, &inner);
  EXPECT_GT(inner, kW * kH / 4) << "the reference must cover much of the frame";
  EXPECT_GE(rate, 0.995) << "of " << inner << " pixels";
}

TEST_F(LandscapePictureTest, UnmirroredTexelsOrFlatLightFail) {
  const std::vector<RefPixel> frame = reference();
  // Texel rows back in file order.
  for (int32_t row = 0; row < scapeTexelBytes / 16; ++row) std::reverse(scapeTexels + 16 * row, scapeTexels + 16 * row + 16);
  render();
  EXPECT_LT(matchRate(frame), 0.9);
  for (int32_t row = 0; row < scapeTexelBytes / 16; ++row) std::reverse(scapeTexels + 16 * row, scapeTexels + 16 * row + 16);
  // Every vertex at level ground's light.
  renderWith([] { std::memset(terrainLight, 15, size_t(vxTerrainGridColumns()) * (4 * viewArray->height + 1)); });
  EXPECT_LT(matchRate(frame), 0.9);
}

// Looking half right and down from higher up: the inner rectangle's far
// corner and both its sides that meet there are in the frame.
class LandscapeJoinTest : public LandscapePictureTest {
  void adjust(DemoLandscapeOptions& o) override {
    o.heading = -0x4000;
    o.eyeHeight = 60.0;
    o.pitch = -0.02;
  }
};

TEST_F(LandscapeJoinTest, NoBackgroundAlongTheJoin) {
  render();
  const int W = viewArray->width;
  const uint8_t* visible = visibilityTables[headingSector];
  int checked = 0, holes = 0;
  // Walk the inner rectangle's sides in steps of a quarter unit.
  auto walk = [&](int j0, int i0, int j1, int i1) {
    const int steps = 256 * std::max(std::abs(j1 - j0), std::abs(i1 - i0));
    for (int k = 0; k <= steps; ++k) {
      const double j = j0 + (j1 - j0) * double(k) / steps, i = i0 + (i1 - i0) * double(k) / steps;
      const int cj = std::clamp(int(j), 0, W - 1), ci = std::clamp(int(i), 0, W - 1);
      if (!visible[ci * W + cj]) continue;
      const int tx = std::clamp(viewTileX + int(j), 0, map_.w - 1), ty = std::clamp(viewTileY + int(i), 0, map_.h - 1);
      const double x = 64.0 * (viewRadiusX - j) + 16.0, y = 64.0 * i - sceneOffsetY;
      double sx, sy, depth;
      if (!project(x, y, height(tx, ty, 0, 0), sx, sy, depth)) continue;
      if (sx < 1 || sy < 1 || sx >= kW - 1 || sy >= kH - 2) continue;
      ++checked;
      holes += pixel(int(sx), int(sy)) == clearPixel_;
    }
  };
  walk(meshLeft, meshTop, meshRight, meshTop);
  walk(meshLeft, meshBottom, meshRight, meshBottom);
  walk(meshLeft, meshTop, meshLeft, meshBottom);
  walk(meshRight, meshTop, meshRight, meshBottom);
  EXPECT_GT(checked, 100);
  EXPECT_EQ(holes, 0) << "of " << checked;
}

// The scene of a game frame: tanks on the landscape under the sky dome.
class LandscapeSceneTest : public LandscapePictureTest {
 protected:
  void adjust(DemoLandscapeOptions& o) override { o.tanks = true; }
  void SetUp() override {
    LandscapePictureTest::SetUp();
    DemoSceneLifeOptions life;
    life.weather = 0;
    life.smoke = false;
    life.settleMs = 0;
    std::string error;
    ASSERT_TRUE(life_.load(scape_, life, &error)) << error;
  }
  std::vector<ScapeActor*> tanks() const {
    std::vector<ScapeActor*> out;
    for (int32_t i = 0; i < viewArray->height; ++i)
      for (int32_t j = 0; j < viewArray->width; ++j)
        for (const auto& a : viewArray->logical(j, i).actors)
          if (a) out.push_back(a.get());
    return out;
  }
  DemoSceneLife life_;
};

// Inside a projected quad (corners in order, either winding) by at least `margin` pixels.
bool insideQuad(const double (&x)[4], const double (&y)[4], double px, double py, double margin) {
  int sign = 0;
  for (int e = 0; e < 4; ++e) {
    const double ex = x[(e + 1) % 4] - x[e], ey = y[(e + 1) % 4] - y[e];
    const double length = std::hypot(ex, ey);
    if (length < 1e-9) return false;
    const double d = (ex * (py - y[e]) - ey * (px - x[e])) / length;
    const int s = d > margin ? 1 : d < -margin ? -1 : 0;
    if (s == 0 || (sign != 0 && s != sign)) return false;
    sign = s;
  }
  return true;
}

TEST_F(LandscapeSceneTest, EverySkyPixelIsAColourOfItsTile) {
  render();
  std::vector<bool> background(size_t(kW) * kH);
  for (int y = 0; y < kH - 2; ++y)
    for (int x = 0; x < kW; ++x) background[size_t(y) * kW + x] = pixel(x, y) == clearPixel_;
  life_.prepareFrame(scape_);
  render();
  const auto* screen = reinterpret_cast<const ScreenVertex*>(skyDome.screen);
  int checked = 0, matched = 0, uncovered = 0, open = 0;
  std::vector<bool> seen(size_t(kW) * kH);
  for (int f = 0; f < skyDome.faceCount; ++f) {
    const Face& face = skyDome.faces[f];
    const int v[4] = {face.v0, face.v1, face.v2, face.v3};
    double x[4], y[4];
    bool projected = true;
    for (int k = 0; k < 4; ++k) {
      projected = projected && screen[v[k]].depth >= 0 && !(screen[v[k]].depth & 0x0F000000);
      x[k] = screen[v[k]].x / 65536.0, y[k] = screen[v[k]].y / 65536.0;
    }
    if (!projected) continue;
    const auto* tile = static_cast<const uint8_t*>(plat::arenaPointer(face.texture & ~0xFFu));
    ASSERT_NE(tile, nullptr);
    std::vector<uint16_t> allowed;
    for (int t = 0; t < 256; ++t)
      for (int level = 0; level < 32; ++level)
        allowed.push_back(uint16_t(vxShadeRow(vxShadeSelector(face.texture & 0xFF, level))[tile[t]]));
    std::sort(allowed.begin(), allowed.end());
    const int x0 = std::max(0, int(*std::min_element(x, x + 4))), x1 = std::min(kW - 1, int(*std::max_element(x, x + 4)));
    const int y0 = std::max(0, int(*std::min_element(y, y + 4))), y1 = std::min(kH - 3, int(*std::max_element(y, y + 4)));
    for (int py = y0; py <= y1; ++py)
      for (int px = x0; px <= x1; ++px) {
        const size_t at = size_t(py) * kW + px;
        if (!background[at] || seen[at] || !insideQuad(x, y, px + 0.5, py + 0.5, 1.5)) continue;
        seen[at] = true;
        ++checked;
        matched += std::binary_search(allowed.begin(), allowed.end(), pixel(px, py));
      }
  }
  for (int y = 0; y < kH - 2; ++y)
    for (int x = 0; x < kW; ++x) {
      open += background[size_t(y) * kW + x];
      uncovered += background[size_t(y) * kW + x] && pixel(x, y) == clearPixel_;
    }
  EXPECT_GT(open, kW * 40) << "the sky shows above the horizon";
  EXPECT_GT(checked, open / 2) << "most of the sky lies well inside its faces";
  EXPECT_GE(matched, checked * 99 / 100) << "of " << checked;
  EXPECT_LE(uncovered, open / 200) << "the dome covers the background";
}

TEST_F(LandscapeSceneTest, TanksStandWhereTheyArePlacedAndNowhereElse) {
  render();
  const std::vector<RefPixel> frame = reference();
  const std::vector<ScapeActor*> placed = tanks();
  ASSERT_EQ(placed.size(), 6u);
  struct Spot {
    double x, y, r;
  };
  std::vector<Spot> spots;
  for (const ScapeActor* a : placed) {
    double sx, sy, depth;
    if (!project(a->position[0] / 65536.0, a->position[1] / 65536.0, a->position[2] / 65536.0 + 1.0, sx, sy, depth))
      continue;
    if (sx < 0 || sy < 0 || sx >= kW || sy >= kH - 2) continue;
    spots.push_back({sx, sy, 6.0 * 576.0 / depth});
  }
  ASSERT_GE(spots.size(), 2u) << "tanks in view";
  int outside = 0, outsideMatched = 0;
  for (const Spot& s : spots) {
    // The tank covers its centre: pixels there are not the ground's.
    int covered = 0, counted = 0;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const int x = int(s.x) + dx, y = int(s.y) + dy;
        const RefPixel& p = frame[size_t(y) * kW + x];
        if (!p.inner) continue;
        ++counted;
        covered += std::find(p.allowed.begin(), p.allowed.end(), pixel(x, y)) == p.allowed.end();
      }
    EXPECT_GT(counted, 0);
    EXPECT_EQ(covered, counted) << "tank at " << s.x << ", " << s.y;
  }
  for (int y = 0; y < kH - 2; ++y)
    for (int x = 0; x < kW; ++x) {
      const RefPixel& p = frame[size_t(y) * kW + x];
      if (!p.inner) continue;
      bool near = false;
      for (const Spot& s : spots) near = near || std::hypot(x - s.x, y - s.y) < s.r * 2.5;
      if (near) continue;
      ++outside;
      outsideMatched += std::find(p.allowed.begin(), p.allowed.end(), pixel(x, y)) != p.allowed.end();
    }
  EXPECT_GE(outsideMatched, outside * 995 / 1000) << "of " << outside;
}

}  // namespace
