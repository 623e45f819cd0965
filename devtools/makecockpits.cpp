// Writes the demo cockpits into a cockpit folder: makecockpits <folder>
#include <cstdio>
#include <string>

#include "devtools/demodata/CockpitWriter.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: makecockpits <folder>\n");
    return 2;
  }
  std::string failed;
  if (!writeDemoCockpits(argv[1], &failed)) {
    std::fprintf(stderr, "makecockpits: cannot write %s\n", failed.c_str());
    return 1;
  }
  return 0;
}
