/*
 * Turns a camera and the frame's scene into projected screen vertices, depth words, hit boxes and
 * a depth range. vxTransform builds the view matrix, sets the projection globals, resets the depth
 * range and then runs the stages that read them, so the projecting functions need that set-up
 * first. Parts are walked from parent to child with accumulated view and world matrices, the bulk
 * of the arithmetic going to the kernels in TransformKernels. Loose points such as sky, particles
 * and the edit marker go through vxProjectPointSet. Projected points widen the shared depthMin and
 * depthMax, except those of the edit marker and vxProjectPoint.
 */
#include "Transform.h"

#include <algorithm>
#include <cstring>

#include "FaceDrawers.h"
#include "PipelineAccess.h"
#include "RenderList.h"
#include "RenderServices.h"
#include "TransformKernels.h"

ScreenRect screenRect = {0, 0, 639, 479};
int32_t projCentreX = 0, projScale = 0, projCentreY = 0;
int32_t depthMax = 0, depthMin = kDepthMinStart;
FixMatrix cameraMatrix = {}, eyeMatrix = {}, frameViewMatrix = {}, frameWorldMatrix = {};
RenderFrame renderFrame;

namespace {

// The projection keeps 32-bit products and shifts: they wrap as the fixed
// arithmetic always has, without undefined behaviour.
constexpr int32_t wrapMul(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }
constexpr int32_t wrapAdd(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
constexpr int32_t wrapSub(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
constexpr int32_t wrapShl(int32_t a, int s) { return static_cast<int32_t>(static_cast<uint32_t>(a) << s); }

constexpr int kMaxPartDepth = 64;  // deeper hierarchies are cut (a damaged model could loop)

// The shift to whole pixels rounds down and the rectangle is inclusive. On a 640 pixel wide
// screen, x = 640 << 16 gives pixel 640, above 639, so the right code is set; x = -1 gives pixel
// -1 and the left code.
int32_t outsideCodes(int32_t screenX, int32_t screenY) {
  const int32_t px = screenX >> 16, py = screenY >> 16;
  int32_t codes = 0;
  if (px < screenRect.left) codes |= kOutsideLeft;
  if (px > screenRect.right) codes |= kOutsideRight;
  if (py < screenRect.top) codes |= kOutsideTop;
  if (py > screenRect.bottom) codes |= kOutsideBottom;
  return codes;
}

void noteDepth(int32_t depth) {
  depthMax = std::max(depthMax, depth);
  depthMin = std::min(depthMin, depth);
}

// Screen position and depth word of a 28.4 view point whose depth is above 0.
void project(ScreenVertex& out, int32_t x, int32_t depth, int32_t z, bool withCodes) {
  // The callers' acceptance rules let through only depths of 32 or more, so the division never
  // meets zero. With projScale 1000000, x 16 and depth 100, q is 10000 and the offset 160000;
  // shifted left by 4 that is 2560000, about 39 pixels right of the centre.
  const int32_t q = projScale / depth;
  out.x = wrapShl(wrapAdd(wrapMul(x, q), projCentreX), 4);
  out.y = wrapShl(wrapSub(projCentreY, wrapMul(z, q)), 4);
  // Bits 24..27 of the depth are cleared first, so a set code bit can only come from outsideCodes.
  out.depth = withCodes ? ((depth & static_cast<int32_t>(~kOutsideCodes)) | outsideCodes(out.x, out.y)) : depth;
}

// Goes from 16.16 to 28.4: 2.0 is 0x20000, which becomes 32, the value of kNearDepth.
FixVector toViewSpace(const FixVector& v) { return {v.x >> 12, v.y >> 12, v.z >> 12}; }

// The eight corners of a box in object space: four footprint (or aligned)
// corners at min z, then the same at max z.
void boxPoints(const ModelObject& object, bool aligned, FixVector* out) {
  const int32_t* b = object.box;
  for (int k = 0; k < 4; ++k) {
    int32_t x, y;
    // Bit 0 of k picks the x bound and bit 1 the y bound, so k = 0..3 covers the four
    // combinations.
    if (aligned) {
      x = (k & 1) ? b[0] : b[1];
      y = (k & 2) ? b[2] : b[3];
    } else {
      x = object.cornerX[k];
      y = object.cornerY[k];
    }
    out[k] = {x, y, b[4]};
    out[k + 4] = {x, y, b[5]};
  }
}

void rebuildHitBoxes(ActorPart* part, const FixMatrix* view, const FixMatrix* world, bool withAligned) {
  const ModelObject* object = part->object.get();
  if (!object) return;
  // The footprint and the aligned box share the world matrix: one run of 16 points.
  FixVector corners[16], carried[16];
  boxPoints(*object, false, corners);
  if (withAligned) boxPoints(*object, true, corners + 8);
  const int32_t count = withAligned ? 16 : 8;
  pipeline::carryPoints(carried, corners, count, *world);
  std::copy_n(carried, 8, &part->hitBox[0]);
  if (withAligned) std::copy_n(carried + 8, 8, &part->hitBox[16]);
  pipeline::carryPointsToView(&part->hitBox[8], corners, 8, *view);
}

// Handles the part before its children and hands its own combined and local matrices down as their
// view and world, so each child's local matrix is relative to its parent.
void transformPart(ActorPart* part, const FixMatrix* view, const FixMatrix* world, bool noList, int depth) {
  if (!noList) vxAddActorPart(part);
  part->frameNumber = static_cast<int32_t>(engineProcess.renderFrameNumber);
  FixMatrix combined, local;
  pipeline::multiplyMatrices(&combined, *view, part->local);
  pipeline::multiplyMatrices(&local, *world, part->local);
  part->combined = combined;

  const ModelLod* lod = pipeline::drawnLod(part);
  pipeline::rotatePoints(part->faceNormals.get(), lod->faceNormals.get(), lod->faceCount, combined);
  const int32_t vertexCount = lod->vertexCount;
  // Vertex normals are rotated only when bit 0 of shading is set; otherwise the part's array keeps
  // what it held before.
  if (part->shading & 1) pipeline::rotatePoints(part->vertexNormals.get(), lod->vertexNormals.get(), vertexCount, combined);
  FixVector* viewSlice = part->viewVertices.get();
  // The depth limits go in by reference, so each part widens the range of the whole frame.
  pipeline::transformVertices(viewSlice, pipeline::screenVertices(part), lod->vertices.get(), vertexCount, combined,
                              pipeline::currentProjection(), depthMin, depthMax);
  if (vertexCount > 0) std::memset(part->vertexBytes.get(), 0xFF, size_t(vertexCount));
  rebuildHitBoxes(part, &combined, &local, true);
  // The check follows the part's own work and the root has depth 0, so levels 0 to 64 are
  // transformed and deeper ones are not reached.
  if (depth >= kMaxPartDepth) return;
  const int32_t children = std::clamp(part->childCount, 0, kMaxChildren);
  for (int32_t c = 0; c < children; ++c)
    if (ActorPart* child = part->children[c].get()) transformPart(child, &combined, &local, noList, depth + 1);
}

// Differs from transformPart in keeping more fraction bits for close points and in copying the
// normals unrotated, so they stay in object space.
void transformNearPart(ActorPart* part, const FixMatrix* view, const FixMatrix* world, int depth) {
  vxAddActorPart(part);
  part->frameNumber = static_cast<int32_t>(engineProcess.renderFrameNumber);
  FixMatrix combined, local;
  vxMatrixMul(&combined, view, &part->local);
  vxMatrixMul(&local, world, &part->local);
  part->combined = combined;

  const ModelLod* lod = pipeline::drawnLod(part);
  std::copy_n(lod->faceNormals.get(), lod->faceCount, part->faceNormals.get());
  std::copy_n(lod->vertexNormals.get(), lod->vertexCount, part->vertexNormals.get());
  const FixVector* vertices = lod->vertices.get();
  FixVector* viewSlice = part->viewVertices.get();
  ScreenVertex* screen = pipeline::screenVertices(part);
  uint8_t* bytes = part->vertexBytes.get();
  for (int32_t i = 0; i < lod->vertexCount; ++i) {
    FixVector p;
    vxTransformPoint(&p, &combined, &vertices[i]);
    viewSlice[i] = toViewSpace(p);
    // From 16.16, d keeps 6 fraction bits and x5 and z5 keep 11, against the 4 bits of normal view
    // space.
    const int32_t d = p.y >> 10, x5 = p.x >> 5, z5 = p.z >> 5;
    // Beyond 4 units (256) any x is taken. From just above 1.5 units (96) up to 4, x must lie
    // within about 8 units of the axis, as q is largest there.
    const bool inReach = d > 256 || (d > 96 && x5 >= -0x3FFF && x5 <= 0x3FFF);
    if (!inReach) {
      // Only the depth word marks the vertex as unprojected; its x and y are stale, so test the
      // depth before using them.
      screen[i].depth = -1;
    } else {
      // The halving makes x5 * q land directly in 16.16. For x = 1.0 at depth 4.0 with projScale
      // 1000000, x5 is 2048, d is 256 and q is 1953, giving 3999744; the ordinary 28.4 route gives
      // 4000000, the same pixel 61.
      const int32_t q = (projScale / d) >> 1;
      // Dropping two bits returns d to 28.4, so these depths compare directly with those of
      // ordinary parts.
      const int32_t depthWord = d >> 2;
      noteDepth(depthWord);
      screen[i].x = wrapAdd(wrapMul(x5, q), wrapShl(projCentreX, 4));
      screen[i].y = wrapSub(wrapShl(projCentreY, 4), wrapMul(z5, q));
      screen[i].depth = (depthWord & static_cast<int32_t>(~kOutsideCodes)) | outsideCodes(screen[i].x, screen[i].y);
    }
    bytes[i] = 0xFF;
  }
  rebuildHitBoxes(part, &combined, &local, false);
  if (depth >= kMaxPartDepth) return;
  const int32_t children = std::clamp(part->childCount, 0, kMaxChildren);
  for (int32_t c = 0; c < children; ++c)
    if (ActorPart* child = part->children[c].get()) transformNearPart(child, &combined, &local, depth + 1);
}

// The limits are in 28.4. Sky points pass at any x beyond 32 units, and from 2 units on only near
// the axis: at depth 40, x = 500 passes and x = 600 does not. Edit markers follow the same pattern
// with 4 units as the near limit and a band twice as wide.
bool accepted(ProjectionRule rule, int32_t x, int32_t depth) {
  switch (rule) {
    case ProjectionRule::Part:
      return depth > kNearDepth;
    case ProjectionRule::Sky:
      return depth > 512 || (depth >= 32 && x >= -0x1FF && x <= 0x200);
    case ProjectionRule::EditMarker:
      return depth > 512 || (depth >= 64 && x >= -0x3FF && x <= 0x400);
  }
  return false;
}

// The cockpit is modelled in view space for the views from inside the vehicle.
constexpr bool cockpitInViewSpace(int viewType) {
  constexpr int kInside[] = {0, 1, 2, 3, 4, 7, 8, 14, 15, 16, 17, 18, 19};
  for (int v : kInside)
    if (v == viewType) return true;
  return false;
}

// Places the marker by the edited actor's position and angles if there is one, else by the root
// part of the scene's first used actor, else by the view alone.
void projectEditMarkerFor(const FixMatrix& view, Scene* scene) {
  if (!renderFrame.editMarker.points) return;
  FixMatrix matrix;
  ScapeActor* edit = renderFrame.editActor;
  if (edit) {
    FixMatrix place;
    vxMatrixTranslation(&place, edit->position[0], edit->position[1], edit->position[2]);
    vxMatrixRotatePost(&place, edit->angles[0], edit->angles[1], edit->angles[2]);
    vxMatrixMul(&matrix, &view, &place);
  } else if (scene && scene->usedHead >= 0 && scene->pool.get()[scene->usedHead].parts) {
    vxMatrixMul(&matrix, &view, &scene->pool.get()[scene->usedHead].parts.get()[0].local);
  } else {
    matrix = view;
  }
  vxProjectEditMarker(&matrix);
}

void transformSceneActors(Scene* scene, const FixMatrix& view) {
  if (!scene || !scene->pool) return;
  ScapeActor* pool = scene->pool.get();
  int32_t visited = 0;
  // The visited count ends the walk after poolSize steps, even if the next links form a loop.
  for (int32_t i = scene->usedHead; i >= 0 && i < scene->poolSize && visited < scene->poolSize; i = pool[i].next) {
    ++visited;
    ScapeActor& actor = pool[i];
    if (actor.hidden == 1 || actor.type != 0 || !actor.parts || !actor.model) continue;
    vxAddModelTextureRegion(actor.model.get());
    // The view is passed as the world matrix too, so the world slots of these actors' hit boxes
    // are relative to the camera, in 16.16.
    vxTransformPart(&actor.parts.get()[0], &view, &view, false);
  }
}

void transformCockpit(const FixMatrix& view, const FixMatrix& world) {
  ScapeActor* cockpit = renderFrame.cockpitActor;
  if (!cockpit || cockpit->hidden != 0 || !cockpit->parts) {
    // Without a visible cockpit the clip covers the full screen. Otherwise this function leaves
    // viewClipRect to the optional cockpitViewClip hook.
    viewClipRect = {0, 0, vxScreenWidth(), vxScreenHeight()};
    return;
  }
  if (cockpit->model) vxAddModelTextureRegion(cockpit->model.get());
  const int viewType = renderFrame.viewType;
  if (cockpitInViewSpace(viewType)) {
    FixMatrix identity;
    vxMatrixIdentity(&identity);
    // With identity for both matrices neither camera nor viewer moves the cockpit, and its world
    // hit boxes are in view space as well.
    vxTransformNearPart(&cockpit->parts.get()[0], &identity, &identity);
  } else {
    vxTransformNearPart(&cockpit->parts.get()[0], &view, &world);
  }
  if (renderServices.view.cockpitViewClip) renderServices.view.cockpitViewClip();
}

}  // namespace

void vxSetScreenSize(int32_t width, int32_t height) { screenRect = {0, 0, width - 1, height - 1}; }

const ModelLod* vxDrawnLod(const ActorPart* part) { return pipeline::drawnLod(part); }

void vxTransform(Viewport* viewport, int mode) {
  NamedCamera* camera = viewport->camera.get();
  FixMatrix view, world;
  if (camera) {
    vxMatrixTranslation(&view, camera->position[0], camera->position[1], camera->position[2]);
    vxMatrixRotatePre(&view, camera->angles[0], camera->angles[1], camera->angles[2]);
  } else {
    vxMatrixIdentity(&view);
  }
  // Saved before the viewer matrix is multiplied in, because the sky is projected with the camera
  // alone while particles and the cockpit use the full view.
  cameraMatrix = view;
  vxMatrixIdentity(&world);

  const bool landscape = renderFrame.landscapeView;
  if (landscape) {
    const FixMatrix* viewer = renderFrame.viewerMatrix;
    if (viewer) {
      FixMatrix eye;
      vxMatrixMul(&eye, &view, viewer);
      view = eye;
      // In landscape mode the viewer's matrix is the world matrix and camera * viewer the view;
      // without a viewer, world stays identity.
      world = *viewer;
    }
    eyeMatrix = view;
  }

  // The projection and depth range must be set before the stages below, which read the first and
  // widen the second. With no camera the scale is 0, so every projected point falls on the centre.
  projCentreX = camera ? camera->centreX >> 4 : 0;
  projScale = camera ? camera->scale >> 4 : 0;
  projCentreY = camera ? camera->centreY >> 4 : 0;
  depthMax = 0;
  depthMin = kDepthMinStart;
  // Both calls precede the scene and cockpit stages, which list parts and register texture
  // regions.
  vxAddActorPartList();
  vxResetTextureRegions();

  if (!landscape) {
    Scene* scene = viewport->scene.get();
    projectEditMarkerFor(view, scene);
    transformSceneActors(scene, view);
  }

  if (mode & 1) {
    frameWorldMatrix = world;
    frameViewMatrix = view;
    const LandscapeServices& landscapeStages = renderServices.landscape;
    if (landscapeStages.makeMapVertices) {
      vxProfileBegin(&renderProfiler, 9);
      landscapeStages.makeMapVertices(&view, &world);
      vxProfileEnd(&renderProfiler, 9);
    }
    if (landscapeStages.updateViewGrid) {
      vxProfileBegin(&renderProfiler, 11);
      landscapeStages.updateViewGrid(&view);
      vxProfileEnd(&renderProfiler, 11);
    }
  }

  if (mode & 2) {
    vxProjectParticles(&view);
    vxProjectSkyVertices(&cameraMatrix);
    transformCockpit(view, world);
  }

  viewport->clipLeft = 0;
  viewport->clipRight = viewport->width - 1;
  viewport->clipTop = 0;
  viewport->clipBottom = viewport->height - 1;
}

void vxTransformPart(ActorPart* part, const FixMatrix* view, const FixMatrix* world, bool noList) {
  if (part) transformPart(part, view, world, noList, 0);
}

void vxTransformNearPart(ActorPart* part, const FixMatrix* view, const FixMatrix* world) {
  if (part) transformNearPart(part, view, world, 0);
}

// Takes (x, depth, z) and leaves (screen x, screen y, depth). A point at or below kNearDepth gets
// -1 in the third slot and keeps the other two. The results lack the final shift by 4, so they are
// a sixteenth of ScreenVertex units.
void vxProjectPoint(int32_t* point) {
  const int32_t depth = point[1];
  if (depth <= kNearDepth) {
    point[2] = -1;
    return;
  }
  const int32_t q = projScale / depth;
  const int32_t x = point[0], z = point[2];
  point[0] = wrapAdd(wrapMul(x, q), projCentreX);
  point[1] = wrapSub(projCentreY, wrapMul(z, q));
  point[2] = depth;
}

void vxProjectPointSet(const FixMatrix* matrix, const PointSet& set, ProjectionRule rule) {
  if (!set.points || !set.screen) return;
  // Edit markers neither widen the depth range nor carry outside codes; their depth word is the
  // plain depth.
  const bool counted = rule != ProjectionRule::EditMarker;
  for (int32_t i = 0; i < set.count; ++i) {
    FixVector p;
    vxTransformPoint(&p, matrix, &set.points[i]);
    p = toViewSpace(p);
    if (!accepted(rule, p.x, p.y)) {
      set.screen[i].depth = -1;
      continue;
    }
    if (counted) noteDepth(p.y);
    project(set.screen[i], p.x, p.y, p.z, counted);
  }
}

void vxProjectSkyVertices(const FixMatrix* view) {
  vxProjectPointSet(view, renderFrame.skyVertices, ProjectionRule::Sky);
}

void vxProjectParticles(const FixMatrix* view) {
  for (const SpriteRef& sprite : renderFrame.particles) {
    if (!sprite.position || !sprite.screen) continue;
    vxProjectPointSet(view, PointSet{sprite.position, sprite.screen, 1}, ProjectionRule::Part);
  }
}

void vxProjectEditMarker(const FixMatrix* matrix) {
  vxProjectPointSet(matrix, renderFrame.editMarker, ProjectionRule::EditMarker);
}

// Applies only the part's own local matrix, so for a child part the matrix passed in must already
// include its parents.
void vxBoxCornersWorld(ActorPart* part, const FixMatrix* matrix) {
  const ModelObject* object = part ? part->object.get() : nullptr;
  if (!object) return;
  FixMatrix local;
  pipeline::multiplyMatrices(&local, *matrix, part->local);
  FixVector corners[8];
  boxPoints(*object, false, corners);
  pipeline::carryPoints(&part->hitBox[0], corners, 8, local);
}

// Either pointer may be null. If no depth was noted since the reset, the range is negative: 0 -
// kDepthMinStart.
int32_t vxGetDepthRange(int32_t* difference, int32_t* minimum) {
  const int32_t range = wrapSub(depthMax, depthMin);
  if (difference) *difference = range;
  if (minimum) *minimum = depthMin;
  return range;
}
