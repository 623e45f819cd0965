// What the 3-D pipeline asks of the modules around it: the landscape, sky,
// particles, cockpit, edit view, target marker and the host's unit data. Each
// entry is installed by the module that owns the answer; an empty entry means
// that module is not present, and the pipeline leaves that step out.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/render/FixedMath.h"

struct ActorPart;
struct ScapeActor;
struct ScreenVertex;

// A run of points to project: `points` in, one ScreenVertex per point out.
struct PointSet {
  const FixVector* points = nullptr;
  ScreenVertex* screen = nullptr;
  int32_t count = 0;
};

// A sprite of the render list (a particle or a precipitation drop): its record
// is handed back to the sprite drawer unchanged.
struct SpriteRef {
  void* record = nullptr;
  const FixVector* position = nullptr;  // view-relative, 16.16
  ScreenVertex* screen = nullptr;       // where the projection goes
  bool cellFlag = false;                // counted in the AI's cell table
};
using SpriteVisitor = std::function<void(const SpriteRef&)>;

struct RenderNeighbours {
  // Landscape: the view array is placed, the viewer matrix, the terrain stages.
  std::function<bool()> landscapeViewActive;
  std::function<const FixMatrix*()> viewerMatrix;
  std::function<void(const FixMatrix* view, const FixMatrix* world)> makeMapVertices;
  std::function<void(const FixMatrix* view)> updateViewGrid;
  std::function<void()> stampShadows;
  // Inserts terrain, landscape actors, cockpit and sprites; advances the chain index.
  std::function<void(int32_t* chainIndex)> makeMapFaces;

  // Sky dome: its vertices and the pseudo-part whose level-0 faces are the sky.
  std::function<PointSet()> skyVertices;
  std::function<ActorPart*()> skyPart;

  // Particles and precipitation drops.
  std::function<void(const SpriteVisitor&)> forEachParticle;
  std::function<void(const SpriteVisitor&)> forEachDrop;
  std::function<void(const FixVector& position)> countCellHit;
  std::function<void(void* record)> drawParticleSprite;

  // Cockpit actor, the player's view type and the cockpit's window clip.
  std::function<ScapeActor*()> cockpitActor;
  std::function<int()> viewType;
  std::function<void()> cockpitViewClip;

  // Editor: the edit actor, the 15 points of the edit marker and the overlays.
  std::function<ScapeActor*()> editActor;
  std::function<PointSet()> editMarker;
  std::function<void()> drawEditSelection;
  std::function<void()> drawEditGizmo;
  std::function<void(const FixVector* viewBox)> drawEditBox;

  // Target marker: the targeted actor, the targeted landscape object (-1 none)
  // and the box drawer (points, count 8 for an actor's view box, 3 for an object).
  std::function<ScapeActor*()> targetActor;
  std::function<int32_t()> targetObjectIndex;
  std::function<void(const FixVector* points, int count)> drawPickedActorBox;

  // Host: map screen, debug text, scenario state and the unit data of the labels.
  std::function<bool()> mapScreenOpen;
  std::function<void(int x, int y, const char* text)> debugText;
  std::function<int32_t(const ScapeActor* actor)> unitOfActor;  // -1: no owner record
  std::function<bool(int32_t unit, int32_t* kind)> unitTypeKind;
  std::function<bool(int32_t unit)> playerKnowsUnit;
  std::function<const char*(int32_t unit)> unitLabel;
  std::function<const char*(int32_t unit)> unitTypeName;
  std::function<const char*(int32_t id)> messageText;  // the AI library's message texts
};

extern RenderNeighbours renderNeighbours;
