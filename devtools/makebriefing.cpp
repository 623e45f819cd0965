// makebriefing <DemoBrief.bmp> <current_briefingmap.bmp>: writes the demo
// scenario's briefing map and its current variant.
#include <cstdio>

#include "devtools/demodata/BriefingWriter.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: makebriefing <briefing 24-bit bmp> <current 8-bit bmp>\n");
    return 2;
  }
  if (!WriteDemoBriefingMaps(argv[1], argv[2])) {
    std::fprintf(stderr, "makebriefing: cannot write %s or %s\n", argv[1], argv[2]);
    return 1;
  }
  return 0;
}
