// The side pages of the tactical map in normal mode: messages and chat,
// artillery strikes, the player's platoon with its damage panel, and the
// mission goals. Drawn every frame from the AI library's records.
#pragma once

struct MapTarget;

void vxDrawMessagePage(const MapTarget& target);
void vxDrawArtilleryPage(const MapTarget& target);
void vxDrawPlatoonPage(const MapTarget& target);
void vxDrawGoalsPage(const MapTarget& target);
void vxDrawComponentPanel(const MapTarget& target, int row, int unit);
