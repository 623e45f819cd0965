// The scene's life as the host runs it: the unit actors behind the unit sync,
// the frame's camera and the editor's edit view.
#pragma once

#include <cstdint>

// Installs the unit actors into the landscape's and the host's neighbour tables.
void vxInstallSceneLife();
// The start views before the vehicle simulation places the cameras: the eye
// above the ground of the view array's centre tile at the preset height.
void vxPresetViewCamera(int32_t presetHeight, int32_t presetPitch);
// One frame's scene update: unit actors in a game, the edit view outside one.
void vxUpdateSceneActors(bool inGame);
void vxReleaseSceneLife();
// Hands the live particles and the weather's drops to the frame being drawn.
void vxCollectSceneSprites();

struct ScapeActor;
// The unit actor of a unit, null when it has none.
ScapeActor* vxActorOfUnit(int32_t unit);
