// Stand-in for the archive reader; filled in with the landscape loader.
#include "platform/Platform.h"
