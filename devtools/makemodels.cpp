// Writes the demo's .vxf models into a folder: makemodels <folder>
#include <cstdio>
#include <string>

#include "devtools/demodata/DemoModels.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: makemodels <folder>\n");
    return 2;
  }
  std::string failed;
  if (!writeDemoModels(argv[1], &failed)) {
    std::fprintf(stderr, "makemodels: cannot write %s\n", failed.c_str());
    return 1;
  }
  return 0;
}
