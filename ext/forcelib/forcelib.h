// Our joystick and force-feedback library over SDL2's joystick and haptic
// devices. Effects get handles whether or not the stick can play them; a
// stick with a haptic device plays them. Every call is logged for tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Export.h"

extern "C" {
BR_EXPORT int _InitJoystick(void* instance, void* window, int range, int deadZone, int inputReady);
BR_EXPORT int _HaveFF();
BR_EXPORT int _FF_StartAutocenterForce();
// A constant force toward `direction` degrees; a negative duration lasts until stopped.
BR_EXPORT int _FF_LinearForce(float direction, float duration, float magnitude);
BR_EXPORT int _FF_PeriodForce(float direction, float duration, float periodMs, float magnitude);
BR_EXPORT void _FF_StopEffect(int handle);
BR_EXPORT void _FF_Autocenter(int handle, float x, float y, float range, float strength);
BR_EXPORT void _GetJoystickData();
BR_EXPORT void _GetJoystick_Axis(int32_t* x, int32_t* y, int32_t* z);
BR_EXPORT void _SetJoystickModifier(float maximumForce);
BR_EXPORT void _ReleaseJoystick();
}

namespace ff {
// "name(arguments)" of every call since the log was last cleared.
BR_EXPORT std::vector<std::string> callLog();
BR_EXPORT void clearCallLog();
// Reports a haptic device even where SDL has none (tests of the engine's effect logic).
BR_EXPORT void assumeForceFeedback(bool on);
}  // namespace ff
