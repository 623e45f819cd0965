// The registry file: the install key's values read with any buffer size, as
// the AI library reads them, and a value written and read back.
//   input: the registry file
#include <cstring>

#include "FuzzSupport.h"
#include "ai/SarvathAI.h"
#include "ai/core/InstallPaths.h"
#include "ai/data/GlobalSettings.h"

namespace {

std::string readValue(const char* value, size_t outSize, bool* found) {
  std::vector<char> out(outSize + 8, '\x7F');
  *found = plat::registryRead(plat::kInstallKey, value, out.data(), outSize);
  const size_t n = strnlen(out.data(), outSize);
  if (n == outSize) fuzz::fail("registry value not ended in its buffer", value);
  for (size_t i = outSize; i < out.size(); ++i)
    if (out[i] != '\x7F') fuzz::fail("registry read wrote past its buffer", value);
  return std::string(out.data(), n);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::installExitHook();
  fuzz::useRegistry("", "", "0");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::Scratch& scratch = fuzz::Scratch::get();
  scratch.write("registry.ini", std::string_view(reinterpret_cast<const char*>(data), size));
  for (const char* value : {"Target", "Source", "Language", "Missing"}) {
    bool whole = false;
    const std::string all = readValue(value, 256, &whole);
    for (size_t n : {size_t{1}, size_t{2}, size_t{9}}) {
      bool found = false;
      const std::string part = readValue(value, n, &found);
      if (found != whole || all.compare(0, part.size(), part) != 0)
        fuzz::fail("a short read is not the start of the value", value);
    }
  }
  GetLanguage();  // any number: its users take an unknown one as English
  char target[256], source[256];
  GetInstallRoots(target, source);
  if (strnlen(target, sizeof target) == sizeof target || strnlen(source, sizeof source) == sizeof source)
    fuzz::fail("install root not ended");
  if (plat::registryWrite(plat::kInstallKey, "Language", "2")) {
    bool found = false;
    if (readValue("Language", 16, &found) != "2" || !found) fuzz::fail("a written registry value does not read back");
  }
  return 0;
}
