// Our input library: the mouse's motion and buttons and the first joystick's
// axes, hat and buttons, read once a frame, over SDL2.
#pragma once

#include <cstdint>

#include "platform/Export.h"

extern "C" {
// Nonzero on success: the mouse is always there (3 axes); a joystick adds its
// axes (at most 4), its buttons (at most 32) and a hat flag.
BR_EXPORT int _vxDInputInit(void* instance, void* window, int32_t* mouseAxes, int32_t* mouseButtons,
                            int32_t* joystickAxes, int32_t* joystickButtons, int32_t* hat);
// The frame's state: mouse motion since the last call, mouse buttons (bit 0
// left, 1 right, 2 middle, 3 fourth), joystick axes 0..0xFFFF around 0x8000,
// the hat in hundredths of a degree (-1 centred), 32 buttons as four bytes of bits.
BR_EXPORT void _vxDInputInfo(int32_t* dx, int32_t* dy, int32_t* dz, int32_t* buttons, int32_t* axis0, int32_t* axis1,
                             int32_t* axis2, int32_t* axis3, int32_t* hat, uint8_t* joystickButtons, void* buffer);
BR_EXPORT void _vxDInputFree();
}
