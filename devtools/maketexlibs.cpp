// Writes the demo's texture libraries: maketexlibs <base path>, giving
// <base>1.tlb and <base>1_8.BMP, and the infantry sprites in <base>2.tlb and
// <base>2_8.BMP (the loader takes "<base>N.tlb" for N = 1..8).
#include <cstdio>
#include <string>

#include "devtools/demodata/InfantrySpriteWriter.h"
#include "devtools/demodata/TextureLibWriter.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: maketexlibs <base path>\n");
    return 2;
  }
  const std::string index = std::string(argv[1]) + "1.tlb";
  if (!makeDemoTextureLib().write(index)) {
    std::fprintf(stderr, "maketexlibs: cannot write %s\n", index.c_str());
    return 1;
  }
  const std::string sprites = std::string(argv[1]) + "2.tlb";
  if (!makeDemoInfantrySprites().write(sprites)) {
    std::fprintf(stderr, "maketexlibs: cannot write %s\n", sprites.c_str());
    return 1;
  }
  return 0;
}
