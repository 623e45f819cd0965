// The patch launcher's program: see PatchLauncher.h.
#include "PatchLauncher.h"

int main() { return patch::RunPatchLauncher(); }
