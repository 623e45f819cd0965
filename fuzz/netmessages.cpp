// Network messages as a rogue peer could send them: the input is a list of
// packets (uint16 little-endian size, then the bytes). Each passes the
// session library's checks as it would on arrival, and those it accepts go
// through the AI library's receiving step.
//   input: packets
#include <cstring>

#include "FuzzSupport.h"
#include "ai/SarvathAI.h"
#include "ai/net/MultiPlayer.h"
#include "ai/net/NetMessages.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::installExitHook();
  _Unit = static_cast<TUnit*>(plat::arenaCalloc(sizeof(TUnit) * MAXUNIT));
  _Platoon = static_cast<TPlatoon*>(plat::arenaCalloc(sizeof(TPlatoon) * MAXPLATOON));
  SaveMultiPlayerState();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  _GameType = GAME_HOST;
  std::memset(&_NetImpact, 0, sizeof _NetImpact);
  std::memset(&_mChatMsg, 0, sizeof _mChatMsg);
  for (int i = 0; i < MAXUNIT; ++i) _Unit[i].ControlFlags = static_cast<uint8_t>(i & 3);
  NetRing& ring = NetMessageRings.receive;
  size_t at = 0;
  while (at + 2 <= size && ring.Write < NET_RING_SIZE) {
    const size_t n = data[at] | data[at + 1] << 8;
    at += 2;
    if (n > size - at) break;
    if (NetCheckMessage(data + at, n) == NET_OK) {
      void* m = _Netmalloc(static_cast<int>(n));
      std::memcpy(m, data + at, n);
      ring.Message[ring.Write++] = m;
    }
    at += n;
  }
  fuzz::runGuarded([] { ReceiveNetMessages(&NetMessageRings); });
  if (ring.Write != 0 || ring.Read != 0) fuzz::fail("the receive ring was not emptied");
  if (_NetImpact.Count < 0 || _NetImpact.Count > 63) fuzz::fail("impacts beyond the queue");
  for (const TChatSlot& s : _mChatMsg.Slot)
    if (s.Text[127] != 0) fuzz::fail("a chat line without its end");
  return 0;
}
