// Writes the demo's effect definitions tank.pss (see DemoEffects.h).
//   makeeffects <tank.pss>
#include <cstdio>

#include "devtools/demodata/DemoEffects.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: makeeffects <tank.pss>\n");
    return 2;
  }
  if (!writeDemoEffects(argv[1])) {
    std::fprintf(stderr, "makeeffects: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
