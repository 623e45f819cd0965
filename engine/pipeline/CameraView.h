// The main camera of each frame, the editor's edit view and actor, and the
// scape meshes (preview models the host places, and the backdrop).
#pragma once

#include <cstdint>
#include <functional>

#include "engine/scape/vxscape.h"

constexpr int kScapeMeshes = 10;
constexpr int kEditActorEntry = 16;

struct EditView {
  ModelImage* model = nullptr;  // owned
  ScapeActor* actor = nullptr;
  Scene* scene = nullptr;
  int32_t position[3] = {0x640000, -0x5C0000, -0x810000};  // 100.0, -92.0, -129.0
  int32_t angles[3] = {};
};

struct ScapeMeshes {
  int32_t count = 0;
  ModelImage* models[kScapeMeshes] = {};
  ScapeActor* actors[kEditActorEntry + 1] = {};  // 0..9 the meshes, 16 the edit actor
  int32_t poses[kScapeMeshes][6] = {};
};

// The change of the view angles since the previous frame (previous - current).
struct CameraDelta {
  int32_t previous[3] = {};
  int32_t delta[3] = {};
};

extern EditView editView;
extern ScapeMeshes scapeMeshes;
extern CameraDelta cameraDelta;

extern "C" {
void vxSetupCameraView(NamedCamera* camera, int32_t view);
void vxInitEditView(Scene* scene);
void vxSetEditView(int32_t x, int32_t y, int32_t z, int32_t a, int32_t b, int32_t c);
void vxUpdateEditView();
int32_t vxEditViewOrientation();
void vxRotateEditPart(int32_t part, int32_t a, int32_t b, int32_t c);
void vxEditActorCreate();
void vxEditActorRelease();
void vxLoadEditMesh(const char* fileName);
int32_t vxSaveEditMesh(const char* fileName);
void vxLoadScapeMeshActor(const char* fileName);
void vxFreeScapeMeshes();
void vxSetScapeMeshPos(int32_t n, int32_t x, int32_t y, int32_t z, int32_t a, int32_t b, int32_t c);
void vxApplyScapeMeshPositions();
void vxSetupBackgroundQuad(int32_t w, int32_t h);
}
// Frees the edit model and the scape meshes (engine release, tests).
void vxReleaseEditView();
