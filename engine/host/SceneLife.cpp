#include "SceneLife.h"

#include "EngineHost.h"
#include "HostNeighbours.h"
#include "engine/core/AIRecordAccess.h"
#include "engine/core/DataPaths.h"
#include "engine/core/EngineState.h"
#include "engine/pipeline/CameraView.h"
#include "engine/scape/UnitActors.h"

void vxInstallSceneLife() {
  vxInstallUnitActorHooks();
  scapeNeighbours.pictureFolder = [](const char* name) { return vxPickDataPath(7, name); };
  scapeNeighbours.unitSide = [](int32_t unit) { return vxUnitSide(unit); };
  // Entries already installed (a test's recorders) are kept.
  SceneNeighbours scene = hostNeighbours.scene;
  auto fill = [](auto& entry, auto function) {
    if (!entry) entry = function;
  };
  fill(scene.updateUnitActors, [] { vxUpdateUnitActors(); });
  fill(scene.loadUnitModel, [](const char* file, const char* fallback, const char* second) {
    return vxLoadUnitModel(file, fallback, second);
  });
  fill(scene.createUnitActor, [](int32_t tileX, int32_t tileY, int32_t subX, int32_t subY, int32_t height,
                             int32_t heading, int model, int kind, int unit) -> void* {
    return vxCreateUnitActor(tileX, tileY, subX, subY, height, 0, 0, heading, model, kind, unit);
  });
  fill(scene.actorOf, [](void* object) { return static_cast<vxMovingObject*>(object)->actor.get(); });
  fill(scene.modelOf, [](int model) {
    return model >= 0 && model < unitModelCount ? unitModels[model].model : nullptr;
  });
  fill(scene.loadModelWithFallback,
       [](const char* file, const char* fallback) { return vxLoadModelWithFallback(file, fallback); });
  vxInstallSceneNeighbours(std::move(scene));
}

void vxPresetViewCamera(int32_t presetHeight, int32_t presetPitch) {
  int32_t* pose = engineScenario.viewCameraTable[0];
  const int32_t ground = scapeMap ? vxScapeGetHeight(viewTileX + viewRadiusX, viewTileY + viewRadiusY, 0, 0, 0) : 0;
  // The camera keeps the negated eye: half a sub-cell behind a vertex row.
  pose[0] = 24 * 0x10000;
  pose[1] = 8 * 0x10000;
  pose[2] = presetHeight - ground;
  pose[3] = presetPitch;
  pose[4] = 0;
  pose[5] = 0;
}

void vxUpdateSceneActors(bool inGame) {
  if (inGame) {
    vxNeighbour(hostNeighbours.scene.updateUnitActors);
    return;
  }
  vxUpdateEditView();
  vxApplyScapeMeshPositions();
}

void vxReleaseSceneLife() {
  vxReleaseUnitActors();
  vxReleaseEditView();
}
