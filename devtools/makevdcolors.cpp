// makevdcolors <file>: writes the vector displays' colour file.
#include <cstdio>

#include "devtools/demodata/VDColorWriter.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: makevdcolors <VDColorP.bmp>\n");
    return 2;
  }
  if (!WriteVDColorPalette(argv[1])) {
    std::fprintf(stderr, "makevdcolors: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
