// Stand-in for the sound library; its functions arrive with the sound module of the engine.
#include "platform/Platform.h"
