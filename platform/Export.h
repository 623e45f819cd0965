// The one mark of what a shared library shows to other modules. The build
// hides everything else (-fvisibility=hidden). The system's C interfaces
// write extern "C" beside it, so their names stay unmangled.
#pragma once

#define BR_EXPORT __attribute__((visibility("default")))
