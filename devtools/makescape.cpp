// Writes the demo landscape's final data into a folder: makescape <folder>
// (demo.dat and demo.bmp, the scenario landscape folder's files).
#include <cstdio>
#include <string>

#include "devtools/demodata/ScapeWriter.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: makescape <folder>\n");
    return 2;
  }
  if (!writeScapeFiles(argv[1], "demo", makeDemoScape())) {
    std::fprintf(stderr, "makescape: cannot write %s/demo.dat or demo.bmp\n", argv[1]);
    return 1;
  }
  return 0;
}
