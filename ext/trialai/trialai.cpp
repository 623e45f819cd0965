// Stand-in for the AI debug library; filled in with the AI life cycle.
#include "Platform.h"
