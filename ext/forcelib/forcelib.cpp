// Stand-in for the joystick and force-feedback library; filled in with the joystick module.
#include "platform/Platform.h"
