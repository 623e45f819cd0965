// The patch launcher: runs the patch-data installers (arrives with its issue).
#include <cstdio>

int main() {
  std::fprintf(stderr, "patchstart: nothing to run yet\n");
  return 0;
}
