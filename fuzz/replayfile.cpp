// The replay reader and playback: a recorded BrannochVideo.brv of any shape,
// loaded and played at a few mission times.
//   input: BrannochVideo.brv
#include <cstring>

#include "FuzzSupport.h"
#include "ai/SarvathAI.h"
#include "ai/core/InstallPaths.h"
#include "ai/net/Replay.h"

// One unit table is allocated at start-up and reused; each input clears it, the impact queue and
// the replay state, so nothing played before leaks into the next run. The input is then loaded and
// played under a guard, and the queue and the view block are checked afterwards, even when the
// guarded part ended early.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::installExitHook();
  const fuzz::Scratch& scratch = fuzz::Scratch::get();
  const std::string target = scratch.path("target"), source = scratch.path("source");
  fuzz::useRegistry(target, source, "0");
  BuildDataDirs(target.c_str(), source.c_str());
  _Unit = static_cast<TUnit*>(plat::arenaCalloc(sizeof(TUnit) * MAXUNIT));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::Scratch& scratch = fuzz::Scratch::get();
  scratch.write(std::string("target/DATA/") + kReplayFileName,
                std::string_view(reinterpret_cast<const char*>(data), size));
  std::memset(static_cast<void*>(_Unit), 0, sizeof(TUnit) * MAXUNIT);
  std::memset(&_NetImpact, 0, sizeof _NetImpact);
  _GameType = GAME_PLAYBACK;
  ResetReplay();
  fuzz::runGuarded([] {
    LoadReplayFile(kReplayFileName);
    // The times are not in order: after 40000 playback is asked for a negative time, then for the
    // largest one.
    for (int32_t t : {0, 1, 1000, 40000, -5, 0x7FFFFFFF}) PlayReplayFrame(t);
  });
  if (_NetImpact.Count < 0 || _NetImpact.Count > 63) fuzz::fail("playback overfilled the impact queue");
  uint8_t view[2048 + 16];
  // A marker just behind the 2048 bytes on offer shows a write past them; length goes in as the
  // room and is checked as the size used.
  view[2048] = 0xA5;
  uint32_t length = 2048;
  _VideoData(&length, view);
  if (length > 2048 || view[2048] != 0xA5) fuzz::fail("the view block ran past its buffer");
  ResetReplay();
  scratch.remove("target/DATA/OstrelLog.txt");
  return 0;
}
