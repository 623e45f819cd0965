// Stand-in for the network session library; filled in with the AI's session start.
#include "Platform.h"
