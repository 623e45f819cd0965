// Stand-in for the input and display-creation library; filled in with the engine's platform layer.
#include "platform/Platform.h"
