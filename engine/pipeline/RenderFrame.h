// What the 3-D pipeline reads of the frame being drawn: the host fills this
// record before each render of a viewport (the landscape view, sky, sprites,
// cockpit, view type, edit actor and marker, target, map screen). Empty
// fields leave their step out.
#pragma once

#include <cstdint>
#include <span>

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

struct RenderFrame {
  // Landscape: the view array is placed, and the viewer matrix that carries
  // the camera to it (null: the camera alone).
  bool landscapeView = false;
  const FixMatrix* viewerMatrix = nullptr;

  // Sky dome: its points and the pseudo-part whose level-0 faces are the sky.
  PointSet skyVertices;
  ActorPart* skyPart = nullptr;

  // The live particles and precipitation drops.
  std::span<const SpriteRef> particles;
  std::span<const SpriteRef> drops;

  // The cockpit actor and the player's view type.
  ScapeActor* cockpitActor = nullptr;
  int32_t viewType = 0;

  // Editor: the edit actor and the 15 points of the edit marker.
  ScapeActor* editActor = nullptr;
  PointSet editMarker;

  // Target marker: the targeted actor and the targeted landscape object (-1 none).
  ScapeActor* targetActor = nullptr;
  int32_t targetObjectIndex = -1;

  // The map screen is open: the draw clip is the whole screen.
  bool mapScreenOpen = false;

  // The view-space direction toward the light (16.16, unit length): the world
  // light turned by the frame's camera.
  FixVector viewLightVector = {0, -kFixOne, 0};
};

extern RenderFrame renderFrame;
