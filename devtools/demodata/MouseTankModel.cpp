#include "MouseTankModel.h"

namespace {

// Pixels (at scale 1) to model units.
constexpr Fixed px(double p) { return static_cast<Fixed>(p * 1024.0); }

constexpr uint32_t kNoTexture = face::kReference;  // edges only: the loader binds nothing
constexpr uint32_t kEdgeA = 4, kEdgeB = 2, kEdgeC = 1;

struct Shape {
  ModelWriter& w;
  int object;

  int vertex(double x, double y) { return w.addVertex(object, px(x), px(y), 0); }

  // A triangle turning counter-clockwise with y up, which is what the hit test takes.
  void triangle(double ax, double ay, double bx, double by, double cx, double cy, uint32_t edges = 7) {
    if ((bx - ax) * (cy - ay) - (by - ay) * (cx - ax) < 0) {
      std::swap(bx, cx), std::swap(by, cy);
      // the swap reverses the edges: v0-v1 <-> v2-v0, v1-v2 stays
      edges = (edges & kEdgeB) | (edges & kEdgeA ? kEdgeC : 0) | (edges & kEdgeC ? kEdgeA : 0);
    }
    const int a = vertex(ax, ay), b = vertex(bx, by), c = vertex(cx, cy);
    w.addFace(object, Face{a, b, c, kNoTexture, c, edges});
  }

  // An outlined rectangle: two triangles, the diagonal not drawn.
  void rect(double x0, double y0, double x1, double y1) {
    const int a = vertex(x0, y0), b = vertex(x1, y0), c = vertex(x1, y1), d = vertex(x0, y1);
    w.addFace(object, Face{a, b, c, kNoTexture, c, kEdgeA | kEdgeB});
    w.addFace(object, Face{a, c, d, kNoTexture, d, kEdgeB | kEdgeC});
  }

  // A line that can never be hit: a triangle with two equal corners.
  void line(double x0, double y0, double x1, double y1) {
    const int a = vertex(x0, y0), b = vertex(x1, y1);
    w.addFace(object, Face{a, b, b, kNoTexture, b, kEdgeA});
  }
};

}  // namespace

ModelWriter makeDemoMouseTank() {
  ModelWriter w;
  auto object = [&w](const char* name, int parent, double pivotX = 0, double pivotY = 0) {
    return Shape{w, w.addObject(name, FixVector{px(pivotX), px(pivotY), 0}, parent)};
  };
  // The frame, its resize grip in the bottom right corner.
  Shape frame = object("MTank", -1);
  frame.line(-64, -64, 64, -64);
  frame.line(64, -64, 64, 64);
  frame.line(64, 64, -64, 64);
  frame.line(-64, 64, -64, -64);
  frame.triangle(64, -64, 64, -52, 52, -64);

  Shape drag = object("DragBox", 0);
  drag.rect(-64, 54, 64, 64);

  Shape hull = object("Hull", 0);
  hull.line(-16, -28, 16, -28);
  hull.line(16, -28, 16, 28);
  hull.line(16, 28, -16, 28);
  hull.line(-16, 28, -16, -28);
  hull.line(-16, 20, 0, 27);
  hull.line(0, 27, 16, 20);

  Shape turret = object("Turret", 2);
  turret.line(-9, -9, 9, -9);
  turret.line(9, -9, 9, 9);
  turret.line(9, 9, -9, 9);
  turret.line(-9, 9, -9, -9);
  turret.line(0, 9, 0, 22);

  // Crew stations inside the hull, each a small square.
  const struct {
    const char* name;
    double x, y;
  } stations[] = {{"Driver", -9, 16}, {"RadioOp", 9, 16}, {"Gunner", -6, -2}, {"Loader", 6, -2},
                  {"Commander", 0, -14}};
  for (const auto& s : stations) object(s.name, 2, s.x, s.y).rect(-4, -4, 4, 4);
  object("Cam09", 2).rect(-3, 3, 3, 9);

  // The handles: the barrel tip and the rear arrow.
  object("TurretS", 2).triangle(0, 30, -4, 22, 4, 22);
  object("HullS", 2).triangle(0, -34, 5, -29, -5, -29);

  // Outside cameras round the tank, 45 degrees apart, front first clockwise.
  const struct {
    const char* name;
    double x, y;
  } cams[] = {{"Cam01", -28, -28}, {"Cam02", -40, 0}, {"Cam03", -28, 28}, {"Cam04", 0, 40},
              {"Cam05", 28, 28},   {"Cam06", 40, 0},  {"Cam07", 28, -28}, {"Cam08", 0, -40}};
  for (const auto& c : cams) object(c.name, 0, c.x, c.y).rect(-4, -4, 4, 4);

  Shape compass = object("Compass", 0);
  compass.line(0, 46, -3, 42);
  compass.line(0, 46, 3, 42);
  compass.line(0, 46, 0, 40);

  Shape cone = object("ViewCone", 0);
  cone.line(0, 0, -12, 34);
  cone.line(0, 0, 12, 34);

  // Wingmen on the left: selection boxes, each with its state mark (an
  // object has at most 32 children).
  const char* wingmen[] = {"W1", "W2", "W3", "W4"};
  const char* states[] = {"S1", "S2", "S3", "S4"};
  for (int k = 0; k < 4; ++k) {
    const double y = 40 - 12 * k;
    Shape w = object(wingmen[k], 0);
    w.rect(-62, y - 5, -52, y + 5);
    object(states[k], w.object).triangle(-50, y - 3, -46, y, -50, y + 3);
  }
  Shape pairs = object("W12", 0);
  pairs.line(-63, 46, -63, 23);
  Shape pairs2 = object("W34", 0);
  pairs2.line(-63, 22, -63, -1);
  Shape all = object("WAll", 0);
  all.line(-62, -6, -52, -6);

  // Wingmen's cameras along the bottom.
  const char* wingCams[] = {"CamW1", "CamW02", "CamW03", "CamW04"};
  for (int k = 0; k < 4; ++k) object(wingCams[k], 0, -57 + 12 * k, -56).rect(-5, -5, 5, 5);

  // Commands on the right and at the bottom.
  object("Speed+", 0).triangle(56, 48, 51, 38, 61, 38);
  object("Speed-", 0).triangle(56, 22, 61, 32, 51, 32);
  object("Fire", 0).rect(50, -4, 62, 8);
  object("Hatch", 0).rect(50, -20, 62, -8);
  object("Map", 0).rect(28, -62, 46, -50);
  object("ComOpt", 0).rect(-6, -62, 6, -50);
  object("GunOpt", 0).rect(10, -62, 22, -50);
  return w;
}
