// Writes the editor's demo landscape inputs into an install's target folder:
// makeeditdirs <target folder> <object folder>
#include <cstdio>
#include <string>

#include "devtools/demodata/LandscapeDemo.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: makeeditdirs <target folder> <object folder>\n");
    return 2;
  }
  return demoland::WriteDemoEditorFiles(argv[1], argv[2]) ? 0 : 1;
}
