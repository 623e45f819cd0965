// ArtAir.txt, the strike editor's pick lists: the pools and counts never pass
// their bounds, and every aircraft's weapons lie inside the pools.
//   input: an ArtAir.txt file
#include <sstream>
#include <string>

#include "FuzzSupport.h"
#include "editor/document/ArtAirStrikes.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::installExitHook();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  const scn::ArtAirLists lists = scn::ReadArtAir(in);
  if (lists.cannonPool.size() > scn::kPoolSize || lists.bombPool.size() > scn::kPoolSize)
    fuzz::fail("a weapon pool passed its size");
  for (int side = 0; side < 2; ++side) {
    const int count = lists.aircraftCount[size_t(side)];
    if (count < 0 || count > scn::kAircraft) fuzz::fail("aircraft count outside 0-5");
    for (int a = 0; a < count; ++a) {
      const scn::StrikeAircraft& p = lists.aircraft[size_t(side)][size_t(a)];
      if (p.firstCannon < 0 || p.cannons < 0 || size_t(p.firstCannon + p.cannons) > lists.cannonPool.size() ||
          p.firstBomb < 0 || p.bombs < 0 || size_t(p.firstBomb + p.bombs) > lists.bombPool.size())
        fuzz::fail("an aircraft's weapons lie outside the pools");
    }
  }
  // The strike form fills its lists from whatever was read.
  scn::ArtAirForm form;
  form.Fill(lists);
  for (int side = 0; side < 2; ++side)
    for (int row = 0; row < scn::kStrikeRows; ++row)
      for (int item = 0; item <= scn::kAircraft + 1; ++item) form.ChooseAircraft(side, row, item);
  return 0;
}
