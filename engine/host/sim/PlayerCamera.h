// Where the camera of the landscape view stands each frame: at a crew
// station, behind a sight, at the hatch and the stations' view positions,
// behind the vehicle as a chase camera or behind a wingman. It keeps the view
// array scrolled round the camera, jumps it when the followed vehicle is far
// off, sets the viewer transform and fills view camera 0's height and tilt.
#pragma once

#include <cstdint>

struct vxMovingObject;

struct PlayerCameraState {
  int32_t cameraX = 0, cameraY = 0, cameraZ = 0;  // scene frame, before the scroll
  int32_t cameraHeading = 0;
  int32_t viewOriginTileX = 0, viewOriginTileY = 0;
  int32_t viewerFineX = 0, viewerFineY = 0, viewerTurn = 0;
  int32_t chaseSway = 0, chaseTurn = 0;
  int32_t sightTiltA = 0, sightTiltB = 0;  // the last sight tilt
  // The hull headings of the last 16 frames; `ringNext` is the next slot written.
  int32_t headingRing[16] = {};
  int32_t ringNext = 0;
  int32_t placed = 0;  // the viewer transform has been set once
  int32_t lastView = -1, missingMarkerView = -1;
};
extern PlayerCameraState playerCamera;

// A new scenario: the view array's origin tile, every other value cleared.
void vxResetPlayerCamera(int32_t originTileX, int32_t originTileY);
// The player's moving object (null without one) and its turret heading.
vxMovingObject* vxPlayerMovingObject();
int32_t vxPlayerTurretHeading();
// The moving object of the player's platoon member with wingman number n; null when none.
vxMovingObject* vxWingmanUnit(int32_t n);

extern "C" void vxPlacePlayerCamera(vxMovingObject* m, int32_t dx, int32_t dy);
