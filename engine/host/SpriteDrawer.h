// The particle sprite drawer as the 3-D pipeline's sprite entry.
#pragma once

// Installs vxDrawParticleSprite in the pipeline's sprite group, keeping the
// cell counter that the AI bridge installs there.
void vxInstallParticleSpriteDrawer();
