/*
 * Assembles a binary model image in memory, writes it to disk, and uses that builder to make the
 * demo models. The add methods only collect vertices, faces, marker codes and tiles; build() then
 * lays out the header, the object records, the arrays of one object after another, a part-order
 * table when there are several objects, and the tiles. arraysBytes(), arraysEnd() and
 * textureBlockOffset() work out the sizes beforehand, so they must agree with what build() writes
 * or the stored offsets go wrong. Later calls take the indices that the add methods return, so an
 * object or tile has to be added before it is used.
 */
#include "ModelWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

namespace {

// Converts to 16.16 fixed point, cutting toward zero: 0.3 becomes 19660, not 19661.
constexpr Fixed fix(double v) { return static_cast<Fixed>(v * 65536.0); }

// Stores v low byte first at a given offset. The buffer is not grown, so it must already reach at
// + 4.
void put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void put16(std::vector<uint8_t>& out, size_t at, uint16_t v) {
  out[at] = static_cast<uint8_t>(v);
  out[at + 1] = static_cast<uint8_t>(v >> 8);
}

// Any common scale cancels out, so raw fixed-point components can be passed as they are. A zero
// vector comes back as zero instead of dividing by zero.
FixVector unit(double x, double y, double z) {
  const double len = std::sqrt(x * x + y * y + z * z);
  if (len == 0) return {0, 0, 0};
  return {fix(x / len), fix(y / len), fix(z / len)};
}

// Cross product of the edges v0-v1 and v0-v2, pointing to the side from which the corners run
// counter-clockwise. v3 is not read, so a quad is taken to be flat. The differences are formed in
// double because 32-bit fixed-point values far apart would overflow.
FixVector faceNormal(const std::vector<FixVector>& v, const Face& f) {
  const double ax = v[f.v1].x - double(v[f.v0].x), ay = v[f.v1].y - double(v[f.v0].y), az = v[f.v1].z - double(v[f.v0].z);
  const double bx = v[f.v2].x - double(v[f.v0].x), by = v[f.v2].y - double(v[f.v0].y), bz = v[f.v2].z - double(v[f.v0].z);
  return unit(ay * bz - az * by, az * bx - ax * bz, ax * by - ay * bx);
}

// A box with 6 faces and 8 vertices takes 144 + 72 + 96 + 96 + 96 + 16 = 520 bytes. The 2-byte
// codes are rounded up to an even count, so 5 vertices take 12 bytes and the next object's arrays
// stay 4-byte aligned.
size_t arraysBytes(const ModelWriter::Object& o) {
  const size_t f = o.faces.size(), v = o.vertices.size();
  return 24 * f + 12 * f + 12 * v + 12 * v + 16 * f + ((v + 1) & ~size_t{1}) * 2;
}

}  // namespace

// The name is cut to 11 characters because build() puts the pivot 12 bytes after it, which leaves
// room for one closing zero.
int ModelWriter::addObject(const std::string& name, FixVector pivot, int parent, uint8_t kind) {
  Object o;
  o.name = name.substr(0, 11);
  o.pivot = pivot;
  o.parent = parent;
  o.kind = kind;
  objects_.push_back(std::move(o));
  return objectCount() - 1;
}

// Vertices and codes must grow together, since build() reads the codes by vertex index.
int ModelWriter::addVertex(int object, Fixed x, Fixed y, Fixed z, uint16_t code) {
  objects_[object].vertices.push_back({x, y, z});
  objects_[object].codes.push_back(code);
  return static_cast<int>(objects_[object].vertices.size()) - 1;
}

void ModelWriter::addBox(int object, double x0, double y0, double z0, double x1, double y1, double z1,
                         uint32_t texture, uint32_t flags) {
  // Bit 0 of a corner number picks x1, bit 1 y1 and bit 2 z1, so corner 5 is (x1, y0, z1). The
  // quads below rely on this numbering.
  int c[8];
  for (int i = 0; i < 8; ++i)
    c[i] = addVertex(object, fix(i & 1 ? x1 : x0), fix(i & 2 ? y1 : y0), fix(i & 4 ? z1 : z0));
  // Corners counter-clockwise seen from outside.
  const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  for (const auto& q : quads) addFace(object, Face{c[q[0]], c[q[1]], c[q[2]], texture, c[q[3]], flags | face::kQuad});
}

int ModelWriter::addTile(const uint8_t (&texels)[256]) {
  tiles_.insert(tiles_.end(), texels, texels + 256);
  return static_cast<int>(tiles_.size() / 256) - 1;
}

uint32_t ModelWriter::arraysEnd() const {
  size_t at = sizeof(ModelImage) + sizeof(ModelObject) * objects_.size();
  for (const Object& o : objects_) at += arraysBytes(o);
  // Room for the part-order table, 32 bytes per object; a model with a single object has none.
  if (objects_.size() > 1) at += 32 * objects_.size();
  return static_cast<uint32_t>(at);
}

// Finds the first offset of the form 256 * k + misalign at or after the arrays. With an end of
// 1000 and no misalign, 768 is too low and 1024 results; with misalign 16, 784 becomes 1040.
uint32_t ModelWriter::textureBlockOffset() const {
  const uint32_t end = arraysEnd();
  uint32_t at = (end & ~255u) + static_cast<uint32_t>(misalign_);
  if (at < end) at += 256;
  return at;
}

std::vector<uint8_t> ModelWriter::build() const {
  const uint32_t texOff = textureBlockOffset();
  // The zero fill matters: name padding, empty child slots, alignment gaps and the part-order
  // table are never written afterwards.
  std::vector<uint8_t> out(texOff + tiles_.size(), 0);
  const uint32_t n = static_cast<uint32_t>(objects_.size());
  int32_t total = 0;
  bool shaded = false;
  for (const Object& o : objects_) {
    total += static_cast<int32_t>(o.vertices.size());
    // One vertex-shaded face in any object is enough to set the header's second word.
    for (const Face& f : o.faces) shaded |= face::isVertexShaded(f.flags);
  }
  put16(out, 0, flags_);
  put16(out, 2, shaded ? 1 : 0);
  put32(out, 4, n);
  put32(out, 8, static_cast<uint32_t>(total));
  put32(out, 12, texOff);
  put32(out, 16, static_cast<uint32_t>(tiles_.size()));

  size_t at = sizeof(ModelImage) + sizeof(ModelObject) * n;
  for (uint32_t i = 0; i < n; ++i) {
    const Object& o = objects_[i];
    const size_t rec = sizeof(ModelImage) + sizeof(ModelObject) * i;
    std::memcpy(&out[rec], o.name.c_str(), o.name.size());
    const int32_t pivot[3] = {o.pivot.x, o.pivot.y, o.pivot.z};
    for (int k = 0; k < 3; ++k) put32(out, rec + 12 + 4 * k, static_cast<uint32_t>(pivot[k]));
    // The bounds cover marker vertices too, not just those used by faces. The first vertex
    // replaces the zeros, so a part lying from 2 to 5 is not stretched to 0; an object without
    // vertices keeps zero bounds.
    int32_t lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    for (size_t v = 0; v < o.vertices.size(); ++v) {
      const int32_t c[3] = {o.vertices[v].x, o.vertices[v].y, o.vertices[v].z};
      for (int k = 0; k < 3; ++k) {
        lo[k] = v ? std::min(lo[k], c[k]) : c[k];
        hi[k] = v ? std::max(hi[k], c[k]) : c[k];
      }
    }
    for (int k = 0; k < 3; ++k) {
      put32(out, rec + 24 + 8 * k, static_cast<uint32_t>(lo[k]));
      put32(out, rec + 28 + 8 * k, static_cast<uint32_t>(hi[k]));
    }
    // The four corners of the bounds seen from above, in the order (hi, hi), (lo, hi), (hi, lo),
    // (lo, lo); the four x values are stored before the four y values.
    const int32_t cx[4] = {hi[0], lo[0], hi[0], lo[0]}, cy[4] = {hi[1], hi[1], lo[1], lo[1]};
    for (int k = 0; k < 4; ++k) {
      put32(out, rec + 48 + 4 * k, static_cast<uint32_t>(cx[k]));
      put32(out, rec + 64 + 4 * k, static_cast<uint32_t>(cy[k]));
    }
    out[rec + 80] = o.kind;
    out[rec + 81] = o.kind2;
    put32(out, rec + 84, static_cast<uint32_t>(o.vertices.size()));
    put32(out, rec + 88, static_cast<uint32_t>(o.parent));
    int32_t children = 0;
    // Children are found by scanning the parent indices and listed in the order they were added;
    // the list ends at kMaxChildren.
    for (uint32_t c = 0; c < n && children < kMaxChildren; ++c)
      if (objects_[c].parent == static_cast<int>(i)) put32(out, rec + 96 + 4 * children++, c);
    put32(out, rec + 92, static_cast<uint32_t>(children));

    const uint32_t f = static_cast<uint32_t>(o.faces.size()), v = static_cast<uint32_t>(o.vertices.size());
    // File offsets of this object's arrays, in the order and sizes that arraysBytes() counts. For
    // the 520-byte box they lie 0, 144, 216, 312, 408 and 504 bytes after its start.
    const uint32_t faces = static_cast<uint32_t>(at), faceNormals = faces + 24 * f, vertices = faceNormals + 12 * f,
                   vertexNormals = vertices + 12 * v, order = vertexNormals + 12 * v, codes = order + 16 * f;
    // The detail levels all point at the same arrays, so the model looks alike at each of them.
    for (int s = 0; s < kModelLods; ++s) {
      const size_t lod = rec + 224 + 36 * s;
      const uint32_t fields[9] = {0, f, faces, faceNormals, v, vertices, vertexNormals, order, codes};
      for (int k = 0; k < 9; ++k) put32(out, lod + 4 * k, fields[k]);
    }
    for (uint32_t k = 0; k < f; ++k) {
      Face face = o.faces[k];
      // Only now is the tile block's position known. Tile 1 with palette 3 and a block at 1024
      // becomes 1024 + 256 + 3 = 1283. Library references have bit 31 set and so never match the
      // mark. The change is made on a copy, so build() can be called again.
      if ((face.texture & ~0xFFFFFFu) == kOwnTileMark)
        face.texture = texOff + 256 * ((face.texture >> 8) & 0xFFFF) + (face.texture & 0xFF);
      const uint32_t words[6] = {uint32_t(face.v0), uint32_t(face.v1), uint32_t(face.v2), face.texture,
                                 uint32_t(face.v3), face.flags};
      for (int w = 0; w < 6; ++w) put32(out, faces + 24 * k + 4 * w, words[w]);
      const FixVector nrm = faceNormal(o.vertices, face);
      put32(out, faceNormals + 12 * k, uint32_t(nrm.x));
      put32(out, faceNormals + 12 * k + 4, uint32_t(nrm.y));
      put32(out, faceNormals + 12 * k + 8, uint32_t(nrm.z));
      // Eight face lists of f entries each, all in the order the faces were added.
      for (int list = 0; list < 8; ++list) put16(out, order + 2 * (list * f + k), static_cast<uint16_t>(k));
    }
    for (uint32_t k = 0; k < v; ++k) {
      const FixVector& p = o.vertices[k];
      // The direction from the object's origin to the vertex serves as its normal; neighbouring
      // faces are not averaged. A vertex at the origin gets a zero normal.
      const FixVector nrm = unit(p.x, p.y, p.z);
      const int32_t pv[6] = {p.x, p.y, p.z, nrm.x, nrm.y, nrm.z};
      for (int w = 0; w < 3; ++w) put32(out, vertices + 12 * k + 4 * w, uint32_t(pv[w]));
      for (int w = 0; w < 3; ++w) put32(out, vertexNormals + 12 * k + 4 * w, uint32_t(pv[3 + w]));
      put16(out, codes + 2 * k, o.codes[k]);
    }
    at += arraysBytes(o);
  }
  // The part-order table follows the last object's arrays (left zero here).
  std::copy(tiles_.begin(), tiles_.end(), out.begin() + texOff);
  return out;
}

// The folder must exist. If the file cannot be opened, the stream is already failed, the write
// does nothing and the result is false.
bool ModelWriter::write(const std::string& path) const {
  const std::vector<uint8_t> bytes = build();
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(file);
}

// ---------------------------------------------------------------- demo models

namespace {

// A 15-bit colour, red in the low bits as model files store it (4 bits each).
constexpr uint32_t fileColour(int r, int g, int b) { return (r & 0xF) | (g & 0xF) << 5 | (b & 0xF) << 10; }
// A screen colour (5:5:5, red high) for flat faces, which are drawn as stored.
constexpr uint32_t screenColour(int r, int g, int b) { return (r & 0x1F) << 10 | (g & 0x1F) << 5 | (b & 0x1F); }

// Bit 6 of i changes every four rows and bit 2 every four columns, so the sum's low bit gives
// squares of 4 x 4 texels. Texel 0 gets b, texels 4 and 64 get a, and 68 gets b again.
void checkerTile(uint8_t (&tile)[256], uint8_t a, uint8_t b) {
  for (int i = 0; i < 256; ++i) tile[i] = ((i >> 6) + (i >> 2)) & 1 ? a : b;
}

}  // namespace

ModelWriter makeDemoTank() {
  ModelWriter m;
  const int hull = m.addObject("tank", {0, 0, 0});
  m.addBox(hull, -1.6, -3.0, 0.4, 1.6, 3.0, 1.6, libraryReference(0, 3), demoface::kLitQuad);
  // Track runs on both sides, with the attribute bytes that mark the two tracks.
  const int trackTexture = static_cast<int>(libraryReference(0, 5));
  m.addBox(hull, -1.9, -3.2, 0.0, -1.6, 3.2, 0.9, static_cast<uint32_t>(trackTexture),
           demoface::kTexturedQuad | demoface::attribute(face::kTrackF));
  m.addBox(hull, 1.6, -3.2, 0.0, 1.9, 3.2, 0.9, static_cast<uint32_t>(trackTexture),
           demoface::kTexturedQuad | demoface::attribute(face::kTrackG));
  // Driving markers under the tracks: contact points (code 7) at front,
  // middle and rear of each side, a track vertex above each that follows it
  // (code 8, same index), rear dust (21) and front dust (22, its effect number).
  const double side[2] = {-1.75, 1.75};
  const double along[3] = {-2.8, 0.0, 2.8};
  for (int s = 0; s < 2; ++s)
    for (int k = 0; k < 3; ++k) {
      // Indices run 1 to 3 on the first side and 4 to 6 on the second, so each contact point pairs
      // with exactly one track vertex.
      const uint16_t index = static_cast<uint16_t>(1 + 3 * s + k);
      m.addVertex(hull, fix(side[s]), fix(along[k]), 0, static_cast<uint16_t>(7 | index << 8));
      m.addVertex(hull, fix(side[s]), fix(along[k]), fix(0.3), static_cast<uint16_t>(8 | index << 8));
    }
  for (int s = 0; s < 2; ++s) {
    m.addVertex(hull, fix(side[s]), fix(3.2), fix(0.2), 21);
    m.addVertex(hull, fix(side[s]), fix(-3.2), fix(0.2), static_cast<uint16_t>(22 | 20 << 8));
  }
  // Turret and gun carry the part kinds the weapon mounts pose (4 and 5).
  const int turret = m.addObject("turret", {0, fix(-0.3), fix(1.6)}, hull, 4);
  m.addBox(turret, -1.1, -1.3, 0.0, 1.1, 1.3, 0.8, libraryReference(0, 3), demoface::kLitQuad);
  // The pivot is the middle of the turret's front face, which lies at y 1.3 and is 0.8 high, so
  // the barrel's box starts at y 0.
  const int gun = m.addObject("gun", {0, fix(1.3), fix(0.4)}, turret, 5);
  m.addBox(gun, -0.1, 0.0, -0.1, 0.1, 3.2, 0.1, screenColour(6, 6, 5), demoface::kFlatQuad);
  m.addVertex(gun, 0, fix(3.2), 0, 1);  // muzzle marker
  m.addVertex(gun, 0, fix(3.2), 0, 6);  // the main gun's muzzle (weapon slot 0)
  const int hatch = m.addObject("hatch", {fix(0.4), fix(-0.5), fix(0.8)}, turret, 95);
  // This face type has its colour converted by the loader, hence fileColour(); the barrel's flat
  // faces are drawn as stored and need screenColour().
  m.addBox(hatch, -0.3, -0.3, 0.0, 0.3, 0.3, 0.1, fileColour(5, 6, 4), demoface::kColourWireQuad);
  return m;
}

ModelWriter makeDemoTruck() {
  ModelWriter m;
  const int body = m.addObject("truck", {0, 0, 0});
  m.addBox(body, -1.2, -3.0, 0.8, 1.2, 1.0, 2.6, libraryReference(0, 4), demoface::kTexturedQuad);
  const int cab = m.addObject("cab", {0, fix(1.0), 0}, body, 3);
  m.addBox(cab, -1.2, 0.0, 0.8, 1.2, 1.8, 2.4, libraryReference(0, 3), demoface::kLitQuad);
  for (int side = -1; side <= 1; side += 2)
    m.addBox(body, side * 1.3, -2.6, 0.0, side * 1.0, 2.2, 0.8, screenColour(3, 3, 3), demoface::kFlatQuad);
  return m;
}

ModelWriter makeDemoInfantry() {
  ModelWriter m;
  const int man = m.addObject("man", {0, 0, 0});
  // Five upright quads: legs, body, arms and head, facing both ways.
  const struct {
    double x0, z0, x1, z1;
  } quads[] = {{-0.3, 0.0, 0.3, 0.9}, {-0.35, 0.9, 0.35, 1.5}, {-0.55, 1.0, -0.35, 1.5}, {0.35, 1.0, 0.55, 1.5},
               {-0.15, 1.5, 0.15, 1.8}};
  for (const auto& q : quads) {
    // Corners go round from the lower left in the plane y = 0. The quads have no thickness, so
    // without kDoubleSided they would show from one side only.
    const int v0 = m.addVertex(man, fix(q.x0), 0, fix(q.z0));
    const int v1 = m.addVertex(man, fix(q.x1), 0, fix(q.z0));
    const int v2 = m.addVertex(man, fix(q.x1), 0, fix(q.z1));
    const int v3 = m.addVertex(man, fix(q.x0), 0, fix(q.z1));
    m.addFace(man, Face{v0, v1, v2, screenColour(4, 4, 2), v3, demoface::kFlatQuad | face::kDoubleSided});
  }
  // The rifle's muzzle: three marker vertices (code 8, index 3) whose mean is the muzzle.
  for (double x : {0.5, 0.55, 0.6}) m.addVertex(man, fix(x), fix(0.6), fix(1.3), 0x0308);
  return m;
}

ModelWriter makeDemoHouse() {
  ModelWriter m;
  uint8_t wall[256], roof[256];
  checkerTile(wall, 40, 41);
  checkerTile(roof, 60, 62);
  const int walls = m.addTile(wall), tiles = m.addTile(roof);
  const int house = m.addObject("house", {0, 0, 0}, -1, 1);
  m.addBox(house, -4.0, -3.0, 0.0, 4.0, 3.0, 5.0, ModelWriter::ownTile(walls, 3), demoface::kTexturedQuad);
  m.addBox(house, -4.4, -3.4, 5.0, 4.4, 3.4, 6.5, ModelWriter::ownTile(tiles, 3), demoface::kLitQuad);
  return m;
}

ModelWriter makeDemoTree() {
  ModelWriter m;
  const int tree = m.addObject("tree", {0, 0, 0}, -1, 2);
  m.addBox(tree, -0.3, -0.3, 0.0, 0.3, 0.3, 3.0, libraryReference(0, 4), demoface::kTexturedQuad);
  // The crown starts at 2.5, below the trunk's top at 3.0, so no gap shows between them.
  m.addBox(tree, -2.0, -2.0, 2.5, 2.0, 2.0, 7.0, libraryReference(0, 0), demoface::kMaskedQuad);
  return m;
}

ModelWriter makeDemoWall(char stage) {
  ModelWriter m;
  uint8_t bricks[256];
  // Each stage moves on by two palette entries: 'A' uses 44 and 45, 'D' uses 50 and 51.
  const uint8_t shade = static_cast<uint8_t>(2 * (stage - 'A'));
  checkerTile(bricks, static_cast<uint8_t>(44 + shade), static_cast<uint8_t>(45 + shade));
  const int tile = m.addTile(bricks);
  const std::string name = std::string("W") + stage + "WALL";
  // Kind 3 with hardness 2; the wall goes on in the tiles toward -x and +x.
  const int wall = m.addObject(name, {0, 0, 0}, -1, 3);
  // addObject() has no argument for this field. The reference from object() must not be kept
  // across another addObject(), which may move the objects.
  m.object(wall).kind2 = 0xC2;
  // Three lower segments (family 0, sub-groups 1..3) carry three upper ones (family 1).
  for (int family = 0; family < 2; ++family)
    for (int sub = 1; sub <= 3; ++sub) {
      // Segments run from -24 to -8, -8 to 8 and 8 to 24; the upper course starts at z 2.
      const double x0 = -24.0 + 16.0 * (sub - 1), z0 = 2.0 * family;
      // Family and sub-group fill the top byte of the flags: family 1, sub-group 2 gives
      // 0x12000000, clear of the quad type in the low bits.
      const uint32_t group = static_cast<uint32_t>(family << 4 | sub) << 24;
      m.addBox(wall, x0, -0.5, z0, x0 + 16.0, 0.5, z0 + 2.0, ModelWriter::ownTile(tile, 3),
               demoface::kTexturedQuad | group);
    }
  return m;
}

ModelWriter makeDemoFence() {
  ModelWriter m;
  uint8_t slats[256];
  // Solid texels are columns 0, 4, 8 and 12 and rows 0, 6 and 12, giving upright slats joined by
  // three rails.
  for (int i = 0; i < 256; ++i) slats[i] = (i & 15) % 4 == 0 || (i >> 4) % 6 == 0 ? 50 : 0;  // 0 shows through
  const int tile = m.addTile(slats);
  const int fence = m.addObject("FAFENCE", {0, 0, 0}, -1, 4);
  m.addBox(fence, -16.0, -0.1, 0.0, 16.0, 0.1, 1.5, ModelWriter::ownTile(tile, 3), demoface::kMaskedQuad);
  return m;
}
