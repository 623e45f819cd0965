// Picks over the screen vertices the transform left in the edit actor's parts
// (one part per object, slot 0), and the edit overlays drawn with clipped lines.
#include "MeshPick.h"

#include <cstdlib>

#include "FaceDrawers.h"
#include "PipelineAccess.h"
#include "ScapeFinders.h"

namespace {

// Bits 24 to 27 are cleared from each corner's depth before averaging, so a stored 0x03000200
// counts as 0x200 and those bits cannot outweigh the distance.
constexpr uint32_t kCodes = 0x0F000000u;

// The face shows: its own index stands unhidden in the first drawing-order list.
bool shownInFirstList(const ModelLod& lod, int32_t face) {
  // A level without an order list counts as showing all its faces. Otherwise the entry has to
  // equal the index exactly, so an entry with an additional bit set does not match.
  const uint16_t* list = lod.faceOrder.get();
  if (!list) return true;
  for (int32_t i = 0; i < lod.faceCount; ++i)
    if (list[i] == face) return true;
  return false;
}

// Corner and element numbers pass through here before they index the screen vertices.
bool cornerInRange(int32_t v, int32_t count) { return v >= 0 && v < count; }

// Borrowed pointers, valid only while the model and the actor keep their arrays.
struct PartView {
  const ModelLod* lod;
  const ScreenVertex* screen;
};

// Pairs a model object with the actor part of the same index, so the actor needs a part for each
// model object. Level 0 is used whatever level was drawn. On false, *out is left unwritten.
bool partView(ModelImage* model, ScapeActor* actor, uint32_t object, PartView* out) {
  if (!model || !actor || !actor->parts || object >= model->objectCount) return false;
  const ActorPart* part = &actor->parts.get()[object];
  const ScreenVertex* screen = pipeline::screenVertices(part);
  if (!screen) return false;
  *out = PartView{&model->object(object).lods[0], screen};
  return true;
}

}  // namespace

// Scans the vertices of all usable parts and keeps the smallest depth. The outputs are optional
// and keep their old values when the answer is 0.
int32_t vxEditPickVertex(ModelImage* model, ScapeActor* actor, int32_t x, int32_t y, int32_t* object, int32_t* vertex) {
  int32_t best = kPickNone, found = 0;
  for (uint32_t o = 0; model && o < model->objectCount; ++o) {
    PartView view;
    if (!partView(model, actor, o, &view)) continue;
    for (int32_t v = 0; v < view.lod->vertexCount; ++v) {
      const ScreenVertex& s = view.screen[v];
      if (s.depth < 0) continue;  // not projected this frame
      // The reach is exclusive: with 5 and a mouse at x = 100, columns 96 to 104 match. The test
      // is a square, not a circle.
      if (std::abs(x - (s.x >> 16)) >= kPickVertexReach || std::abs(y - (s.y >> 16)) >= kPickVertexReach) continue;
      if (s.depth >= best) continue;
      best = s.depth;
      found = 1;
      if (object) *object = int32_t(o);
      if (vertex) *vertex = v;
    }
  }
  return found;
}

// The caller must set *best beforehand. Because it is only ever lowered, calls for several models
// can share it and end with the nearest face of them all.
int32_t vxPickModelFace(ModelImage* model, ScapeActor* actor, int32_t x, int32_t y, int32_t* object, int32_t* face,
                        int32_t* best) {
  // The mouse is raised to the 16.16 scale of the screen vertices, in 64 bits so that the shift
  // cannot overflow.
  const int64_t px = int64_t(x) << 16, py = int64_t(y) << 16;
  int32_t found = 0;
  for (uint32_t o = 0; model && o < model->objectCount; ++o) {
    PartView view;
    if (!partView(model, actor, o, &view)) continue;
    const Face* faces = view.lod->faces.get();
    for (int32_t i = 0; i < view.lod->faceCount; ++i) {
      const Face& f = faces[i];
      const int n = (f.flags & face::kQuad) ? 4 : 3;
      const int32_t idx[4] = {f.v0, f.v1, f.v2, f.v3};
      const ScreenVertex* c[4] = {};
      bool usable = true;
      int64_t depth = 0;
      for (int k = 0; k < n && usable; ++k) {
        // The range check has to come first, since the depth test reads the vertex. One
        // unprojected corner rules out the whole face.
        usable = cornerInRange(idx[k], view.lod->vertexCount) && view.screen[idx[k]].depth >= 0;
        if (!usable) break;
        c[k] = &view.screen[idx[k]];
        depth += int64_t(uint32_t(c[k]->depth) & ~kCodes);
      }
      // The list scan is linear in the face count, so it runs last, only for faces already under
      // the mouse.
      if (!usable || vxInsideWinding(c, n, px, py) == 0 || !shownInFirstList(*view.lod, i)) continue;
      // Faces compete by mean corner depth: 100, 200 and 300 give 200. On a tie the earlier face
      // stays.
      depth /= n;
      if (depth < *best) {
        *best = int32_t(depth);
        found = 1;
        if (object) *object = int32_t(o);
        if (face) *face = i;
      }
    }
  }
  return found;
}

int32_t vxEditPickFace(ModelImage* model, ScapeActor* actor, int32_t x, int32_t y, int32_t* object, int32_t* face) {
  int32_t best = kPickNone;
  return vxPickModelFace(model, actor, x, y, object, face, &best);
}

// ---------------------------------------------------------------- overlays

void vxDrawEditSelection(ModelImage* model, ScapeActor* actor, int32_t count, const SelectionItem* items) {
  if (!model || !items) return;
  for (int32_t i = 0; i < count; ++i) {
    const SelectionItem& item = items[i];
    PartView view;
    if (item.object < 0 || !partView(model, actor, uint32_t(item.object), &view)) continue;
    if (item.kind == kItemVertex) {
      if (!cornerInRange(item.element, view.lod->vertexCount)) continue;
      const ScreenVertex& s = view.screen[item.element];
      const int32_t sx = s.x >> 16, sy = s.y >> 16;
      vxDrawClippedLine(sx - 5, sy, sx + 5, sy, kEditOverlayColour);
      vxDrawClippedLine(sx, sy - 5, sx, sy + 5, kEditOverlayColour);
      continue;
    }
    if (item.element < 0 || item.element >= view.lod->faceCount) continue;
    const Face& f = view.lod->faces.get()[item.element];
    const int n = (f.flags & face::kQuad) ? 4 : 3;
    const int32_t idx[4] = {f.v0, f.v1, f.v2, f.v3};
    bool usable = true;
    // All corners are checked before the first line, so a face with a bad index gets no partial
    // outline.
    for (int k = 0; k < n; ++k) usable = usable && cornerInRange(idx[k], view.lod->vertexCount);
    if (!usable) continue;
    for (int k = 0; k < n; ++k) {
      // The modulo closes the outline: a triangle draws 0-1, 1-2 and 2-0.
      const ScreenVertex &a = view.screen[idx[k]], &b = view.screen[idx[(k + 1) % n]];
      vxDrawClippedLine(a.x >> 16, a.y >> 16, b.x >> 16, b.y >> 16, kEditOverlayColour);
    }
  }
}

void vxDrawEditGizmo(const ScreenVertex* points) {
  // The pairs count points from 1, hence the subtraction below; the caller must supply 15 points.
  static constexpr int kLines[11][2] = {{1, 3},  {4, 6},   {7, 9},   {1, 7},   {2, 8},  {3, 9},
                                        {10, 13}, {11, 14}, {12, 15}, {10, 12}, {13, 15}};
  if (!points) return;
  for (const auto& line : kLines) {
    const ScreenVertex &a = points[line[0] - 1], &b = points[line[1] - 1];
    if (a.depth == -1 || b.depth == -1) continue;
    vxDrawClippedLine(a.x >> 16, a.y >> 16, b.x >> 16, b.y >> 16, kEditOverlayColour);
  }
}

void vxDrawEditBox(const FixVector* corners) {
  // Corner numbers count from 1 here too.
  static constexpr struct {
    int a, b;
    uint32_t colour;
  } kEdges[12] = {{1, 2, 31744}, {1, 3, 25375}, {2, 4, 31},    {3, 4, 32767}, {5, 6, 31744},  {5, 7, 25592},
                  {6, 8, 992},   {7, 8, 32767}, {1, 5, 31744}, {2, 6, 31744}, {3, 7, 32767}, {4, 8, 32767}};
  if (!corners) return;
  int32_t p[8][3];
  for (int k = 0; k < 8; ++k) {
    p[k][0] = corners[k].x, p[k][1] = corners[k].y, p[k][2] = corners[k].z;
    // Projection works in place and leaves -1 in the third coordinate of a point it could not
    // project. The edge loop reads that mark again, so the shift below touches only x and y.
    vxProjectPoint(p[k]);
    if (p[k][2] == -1) continue;
    // These results carry 12 fraction bits, not the 16 of a ScreenVertex: 0x64000 becomes pixel
    // 100.
    p[k][0] >>= 12, p[k][1] >>= 12;
  }
  for (const auto& e : kEdges) {
    const int32_t* a = p[e.a - 1];
    const int32_t* b = p[e.b - 1];
    // An edge with an unprojected end is dropped whole, not shortened.
    if (a[2] == -1 || b[2] == -1) continue;
    vxDrawClippedLine(a[0], a[1], b[0], b[1], e.colour);
  }
}
