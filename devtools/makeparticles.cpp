// Writes the demo's particle sprite sheet particle.tga (see DemoEffects.h).
//   makeparticles <file>
#include <cstdio>

#include "devtools/demodata/DemoEffects.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: makeparticles <particle.tga>\n");
    return 2;
  }
  if (!writeDemoParticleSheet(argv[1])) {
    std::fprintf(stderr, "makeparticles: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
