// What the 3-D pipeline calls in the modules above it. Each group is installed
// whole by the module that owns it; an empty entry leaves its step out. Same-
// layer and lower functions are called directly, never through this table.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/render/FixedMath.h"

struct ScapeActor;

// The landscape's stages of the frame: terrain vertices, the view grid, the
// vehicle shadows and the terrain faces (which also insert landscape actors,
// the cockpit and the sprites, and advance the chain index).
struct LandscapeServices {
  std::function<void(const FixMatrix* view, const FixMatrix* world)> makeMapVertices;
  std::function<void(const FixMatrix* view)> updateViewGrid;
  std::function<void()> stampShadows;
  std::function<void(int32_t* chainIndex)> makeMapFaces;
};

// The particle system: draws one sprite record, counts a particle in the AI's cell table.
struct SpriteServices {
  std::function<void(void* record)> drawParticleSprite;
  std::function<void(const FixVector& position)> countCellHit;
};

// Marks of the 3-D view: the target box (points, count 8 for an actor's view
// box, 3 for the targeted object's own record) and the editor's overlays.
struct MarkerServices {
  std::function<void(const FixVector* points, int count)> drawPickedActorBox;
  std::function<void()> drawEditSelection;
  std::function<void()> drawEditGizmo;
  std::function<void(const FixVector* viewBox)> drawEditBox;
};

// The host's part of the view: the cockpit's window clip and the debug text.
struct ViewServices {
  std::function<void()> cockpitViewClip;
  std::function<void(int x, int y, const char* text)> debugText;
};

// The texts of the target labels: the host's unit data and the AI's message texts.
struct LabelServices {
  std::function<int32_t(const ScapeActor* actor)> unitOfActor;  // -1: no owner record
  std::function<bool(int32_t unit, int32_t* kind)> unitTypeKind;
  std::function<bool(int32_t unit)> playerKnowsUnit;
  std::function<const char*(int32_t unit)> unitLabel;
  std::function<const char*(int32_t unit)> unitTypeName;
  std::function<const char*(int32_t id)> messageText;
};

struct RenderServices {
  LandscapeServices landscape;
  SpriteServices sprites;
  MarkerServices markers;
  ViewServices view;
  LabelServices labels;
};

// Read by the pipeline; written only through the install functions.
extern RenderServices renderServices;

void vxInstallLandscapeServices(LandscapeServices services);
void vxInstallSpriteServices(SpriteServices services);
void vxInstallMarkerServices(MarkerServices services);
void vxInstallViewServices(ViewServices services);
void vxInstallLabelServices(LabelServices services);
// Empties every group (engine release, tests).
void vxClearRenderServices();
