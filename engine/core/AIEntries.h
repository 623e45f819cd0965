// AI library exports the engine looks up by name at run time: those a build
// of the AI library may not offer. A missing one leaves its call out.
#pragma once

// The export of that name in the AI library, or null.
void* vxAIEntry(const char* name);
// Tests put their own recorder in place of an export (null restores the lookup).
void vxSetAIEntry(const char* name, void* entry);

template <class F>
F vxAIFunction(const char* name) {
  return reinterpret_cast<F>(vxAIEntry(name));
}
