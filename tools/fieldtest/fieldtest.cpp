// The scenario test runner. It loads the engine library by name at run time;
// the play loop arrives with the engine's host interface.
#include <cstdio>

#include "platform/Platform.h"

int main() {
  void* engine = plat::moduleLoad("vxscen.dll");
  if (!engine) return 1;
  std::fprintf(stderr, "fieldtest: engine loaded, no host interface yet\n");
  return 0;
}
