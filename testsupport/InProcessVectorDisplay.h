// Binds the engine's look-ups of the AI library's vector display to the AI
// objects linked into the same program, for programs that run the map screen
// without loading the AI library. Header only: its includers link both.
#pragma once

#include "ai/core/VectorDisplayRecords.h"
#include "engine/core/AIEntries.h"

namespace testsupport {

struct VectorDisplayExport {
  const char* name;
  void* entry;
};

inline const VectorDisplayExport (&vectorDisplayExports())[6] {
  static const VectorDisplayExport exports[6] = {
      {"_InitVectorDisplay", reinterpret_cast<void*>(&_InitVectorDisplay)},
      {"_ShutDownVectorDisplay", reinterpret_cast<void*>(&_ShutDownVectorDisplay)},
      {"_InitVDColorPal", reinterpret_cast<void*>(&_InitVDColorPal)},
      {"_CreateVDObject", reinterpret_cast<void*>(&_CreateVDObject)},
      {"_DestroyVDObject", reinterpret_cast<void*>(&_DestroyVDObject)},
      {"_RenderVectorDisplay", reinterpret_cast<void*>(&_RenderVectorDisplay)},
  };
  return exports;
}

inline void bindInProcessVectorDisplay() {
  for (const VectorDisplayExport& e : vectorDisplayExports()) vxSetAIEntry(e.name, e.entry);
}

// Back to the look-up by name.
inline void unbindInProcessVectorDisplay() {
  for (const VectorDisplayExport& e : vectorDisplayExports()) vxSetAIEntry(e.name, nullptr);
}

}  // namespace testsupport
