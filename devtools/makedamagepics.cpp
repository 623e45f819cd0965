// Writes the demo's damage pictures: makedamagepics <folder> (DATA\DAMAGEPIC).
#include <cstdio>

#include "devtools/demodata/DamagePictureWriter.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: makedamagepics <folder>\n");
    return 2;
  }
  if (!writeDemoDamagePictures(argv[1])) {
    std::fprintf(stderr, "makedamagepics: cannot write into %s\n", argv[1]);
    return 1;
  }
  return 0;
}
