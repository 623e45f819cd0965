// tank.pss effect definitions: read the file, then spawn every kind (aimed
// and not) and step the particle system through a few frames; whatever the
// file holds, the counts stay within the pools and nothing faults.
//   input: a tank.pss file
#include <cstddef>

#include "FuzzSupport.h"
#include "engine/core/EngineLog.h"
#include "engine/scape/Particles.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::installExitHook();
  vxSetLogObserver([](const char*, const char*) {});
  if (vxInitParticlePools(kEmitterCapacity, kParticleCapacity) != 1) fuzz::fail("no particle pools");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!vxReadEffectFile(data, size)) return 0;
  vxResetParticles();
  vxInitRandomTable();
  for (int32_t kind = 0; kind < kEffectKinds; ++kind) {
    vxSpawnEffect(kind, 0, 0, 0, 0, 0, 0);
    vxSpawnEffect(kind, 0x10000, -0x10000, 0, kind * 5, kind * 3, kind * 7);
  }
  for (int32_t ms : {0, 1, 16, 33, 500, 16, 16}) vxStepParticles(ms);
  if (vxLiveEmitterCount() > kEmitterCapacity || vxLiveParticleCount() > kParticleCapacity)
    fuzz::fail("the live counts left the pools");
  return 0;
}
