// Writes the engine's binary files of the demo install: makeenginedata <target root>
// (Setting.HAL and MISC\elea.pal, MISC\MTYPE.DAT in DATA, the loading pictures
// in SARVATH\Bitmaps).
#include <cstdio>

#include "devtools/demodata/EngineDataWriter.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: makeenginedata <target root>\n");
    return 2;
  }
  if (!writeEngineData(argv[1])) {
    std::fprintf(stderr, "makeenginedata: cannot write under %s\n", argv[1]);
    return 1;
  }
  return 0;
}
