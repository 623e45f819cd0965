// The per-frame camera, the edit view and the scape meshes. Poses of the edit
// view and the meshes are kept as camera-like positions and applied negated,
// so that moving the view moves the objects the other way.
#include "CameraView.h"

#include <algorithm>

#include "RenderFrame.h"
#include "engine/core/EngineLog.h"
#include "engine/core/EngineState.h"
#include "engine/scape/Sky.h"

EditView editView;
ScapeMeshes scapeMeshes;
CameraDelta cameraDelta;

namespace {

// Without a scene this gives null, so a model loaded before vxInitEditView gets no actor. Callers
// store the result as it is and test it for null before use.
ScapeActor* addTank(ModelImage* model) {
  return editView.scene ? AddActor(editView.scene, model, "tank", 2, nullptr) : nullptr;
}

// A pose is x, y, z and then three angles, each negated on its own: the default edit position
// (100, -92, -129) puts the actor at (-100, 92, 129).
void placeNegated(ScapeActor* actor, const int32_t* pose) {
  vxSetActorPosition(actor, -pose[0], -pose[1], -pose[2]);
  vxSetActorAngles(actor, -pose[3], -pose[4], -pose[5]);
}

Fixed toFixed(float v) { return static_cast<Fixed>(v * 65536.0f); }

}  // namespace

// Takes row `view` of the scenario's camera table, clamped to 0..15, and turns the world light by
// that row's angles so that vxFaceLightLevel can light faces from the result. A null camera skips
// only the pose; light, sky and angle change are still updated.
void vxSetupCameraView(NamedCamera* camera, int32_t view) {
  const int32_t* pose = engineScenario.viewCameraTable[std::clamp(view, 0, 15)];
  FixMatrix r;
  vxMatrixFromAngles(&r, pose[3], pose[4], pose[5]);
  const int32_t* light = engineProcess.worldLight;
  Fixed turned[3];
  for (int i = 0; i < 3; ++i)
    turned[i] = vxFixAdd(vxFixAdd(vxFixMul(r[4 * i], light[0]), vxFixMul(r[4 * i + 1], light[1])),
                         vxFixMul(r[4 * i + 2], light[2]));
  renderFrame.viewLightVector = FixVector{turned[0], turned[1], turned[2]};
  // Without the default sky bitmap no dome is drawn.
  if (renderFrame.landscapeView && skyDome.textureLoaded && skyDome.part) {
    vxBuildSkyDome(pose[0], pose[1], pose[2], pose[5]);
    renderFrame.skyVertices = PointSet{skyDome.vertices, reinterpret_cast<ScreenVertex*>(skyDome.screen), kSkyVertices};
    renderFrame.skyPart = skyDome.part;
  }
  if (camera) vxSetCameraPose(camera, pose[0], pose[1], pose[2], pose[3], pose[4], pose[5]);
  // Each call moves `previous` on, so a second call with an unchanged pose leaves a delta of zero.
  // The first call measures from zero angles.
  for (int k = 0; k < 3; ++k) {
    cameraDelta.delta[k] = cameraDelta.previous[k] - pose[3 + k];
    cameraDelta.previous[k] = pose[3 + k];
  }
}

// Sets the scene that later actors are added to and removed from, and puts the pose back to its
// defaults. A loaded edit model is kept, but has no actor until vxEditActorCreate or
// vxLoadEditMesh runs.
void vxInitEditView(Scene* scene) {
  editView.scene = scene;
  vxSetEditView(0x640000, -0x5C0000, -0x810000, 0, 0, 0);
  editView.actor = nullptr;  // forgotten, not removed: the scene owns it
  scapeMeshes.actors[kEditActorEntry] = nullptr;
  vxUpdateEditView();
}

void vxSetEditView(int32_t x, int32_t y, int32_t z, int32_t a, int32_t b, int32_t c) {
  editView.position[0] = x, editView.position[1] = y, editView.position[2] = z;
  editView.angles[0] = a, editView.angles[1] = b, editView.angles[2] = c;
}

void vxUpdateEditView() {
  if (!editView.actor) return;
  const int32_t pose[6] = {editView.position[0], editView.position[1], editView.position[2],
                           editView.angles[0],   editView.angles[1],   editView.angles[2]};
  placeNegated(editView.actor, pose);
}

// Packs the signs of three matrix elements into bit pairs, with one bit of each pair set and zero
// counted as positive. An identity matrix has 0, 1.0 and 0 there and gives 2 | 8 | 0x20 = 0x2A.
int32_t vxEditViewOrientation() {
  FixMatrix m;
  vxMatrixFromAngles(&m, -editView.angles[0], -editView.angles[1], -editView.angles[2]);
  return (m[4] < 0 ? 1 : 2) | (m[5] < 0 ? 4 : 8) | (m[6] < 0 ? 0x10 : 0x20);
}

// Turns the same part number in the edit actor and in scape mesh 0. Each is checked against its
// own model's part count, so a part that only one of them has turns there alone.
void vxRotateEditPart(int32_t part, int32_t a, int32_t b, int32_t c) {
  auto turn = [&](ScapeActor* actor) {
    if (!actor || !actor->model || part < 0 || uint32_t(part) >= actor->model->objectCount) return;
    vxSetActorPartTransform(actor, part, 0, 0, 0, a, b, c);
  };
  turn(editView.actor);
  turn(scapeMeshes.actors[0]);
}

// Overwrites the actor pointer without removing the old actor, so vxEditActorRelease has to come
// first, as in vxLoadEditMesh.
void vxEditActorCreate() {
  editView.actor = addTank(editView.model);
  scapeMeshes.actors[kEditActorEntry] = editView.actor;
}

void vxEditActorRelease() {
  if (editView.actor && editView.scene) vxSceneRemoveActor(editView.scene, editView.actor);
  editView.actor = nullptr;
  scapeMeshes.actors[kEditActorEntry] = nullptr;
}

// The actor goes before the model because it still points at it. A null name leaves no model
// loaded.
void vxLoadEditMesh(const char* fileName) {
  vxEditActorRelease();
  vxFreeModel(editView.model);
  editView.model = fileName ? vxLoadModelFile(fileName) : nullptr;
  vxEditActorCreate();
}

int32_t vxSaveEditMesh(const char* fileName) {
  return editView.model ? vxSaveModelFile(fileName, editView.model) : -1;
}

void vxLoadScapeMeshActor(const char* fileName) {
  if (scapeMeshes.count >= kScapeMeshes) return;
  // The slot is used up even when there is no model to load, so slot numbers follow the order of
  // the calls and still match those given to vxSetScapeMeshPos.
  const int32_t n = scapeMeshes.count++;
  scapeMeshes.models[n] = fileName ? vxLoadModelFile(fileName) : nullptr;
  scapeMeshes.actors[n] = addTank(scapeMeshes.models[n]);
}

// Removes each actor before freeing the model it points at. The poses stay, so a mesh loaded later
// into the same slot takes the old pose unless a new one is set. The edit actor's entry lies
// beyond the count and is not touched.
void vxFreeScapeMeshes() {
  for (int32_t n = 0; n < scapeMeshes.count; ++n) {
    if (scapeMeshes.actors[n] && editView.scene) vxSceneRemoveActor(editView.scene, scapeMeshes.actors[n]);
    scapeMeshes.actors[n] = nullptr;
    vxFreeModel(scapeMeshes.models[n]);
    scapeMeshes.models[n] = nullptr;
  }
  scapeMeshes.count = 0;
}

// Only stores the pose; the actor moves at the next vxApplyScapeMeshPositions. A slot may get its
// pose before its mesh is loaded.
void vxSetScapeMeshPos(int32_t n, int32_t x, int32_t y, int32_t z, int32_t a, int32_t b, int32_t c) {
  if (n < 0 || n >= kScapeMeshes) return;
  int32_t* p = scapeMeshes.poses[n];
  p[0] = x, p[1] = y, p[2] = z, p[3] = a, p[4] = b, p[5] = c;
}

void vxApplyScapeMeshPositions() {
  for (int32_t n = 0; n < scapeMeshes.count; ++n)
    if (scapeMeshes.actors[n]) placeNegated(scapeMeshes.actors[n], scapeMeshes.poses[n]);
}

// Mesh 1 is the backdrop: a floor slab (part 0) and a back wall (part 1), each
// eight corners of slot 0, reshaped in place for a background of w x h.
void vxSetupBackgroundQuad(int32_t w, int32_t h) {
  ScapeActor* actor = scapeMeshes.count > 1 ? scapeMeshes.actors[1] : nullptr;
  if (!actor || !actor->model || actor->model->objectCount < 2 || !actor->parts) return;
  ActorPart* parts = actor->parts.get();
  // Both parts are checked before either is written, so the backdrop is never left half reshaped.
  for (int p = 0; p < 2; ++p)
    if (parts[p].lods[0].vertexCount < 8 || !parts[p].lods[0].vertices) {
      vxAddToLog("vxSetupBackgroundQuad", "backdrop needs two parts of eight corners");
      return;
    }
  // One background unit is 16 world units. For w = 100 and h = 10 the floor ends at y1 = 1600, and
  // the wall leans from y2 = 1024 at height 0 to y1 at z1 = 160. z2 = 144 keeps the wall 16 thick
  // at its upper edge too.
  const Fixed y1 = toFixed(16.0f * float(w)), y2 = toFixed(16.0f * float(w - 36));
  const Fixed z1 = toFixed(16.0f * float(h)), z2 = toFixed(16.0f * float(h - 1));
  constexpr Fixed k320 = 320 * 0x10000, k352 = 352 * 0x10000, k16 = 16 * 0x10000;
  const FixVector floor[8] = {{-k320, -k352, 0}, {k320, -k352, 0}, {k320, y1, 0},   {-k320, y1, 0},
                              {-k320, -k352, -k16}, {k320, -k352, -k16}, {k320, y1, -k16}, {-k320, y1, -k16}};
  const FixVector wall[8] = {{-k320, y2, 0},  {k320, y2, 0},  {k320, y1, z1},  {-k320, y1, z1},
                             {-k320, y2, -k16}, {k320, y2, -k16}, {k320, y1, z2}, {-k320, y1, z2}};
  std::copy(floor, floor + 8, parts[0].lods[0].vertices.get());
  std::copy(wall, wall + 8, parts[1].lods[0].vertices.get());
}

// The order matters: both actor removals need editView.scene, and the model must be freed before
// the reset drops its pointer. No actor can be added afterwards until vxInitEditView sets a scene
// again.
void vxReleaseEditView() {
  vxFreeScapeMeshes();
  vxEditActorRelease();
  vxFreeModel(editView.model);
  editView = EditView{};
}
