// The install key, kept in an INI-shaped file: one section per key.
#include "Platform.h"

#include <cstdlib>
#include <cstring>

namespace plat {

std::string registryFile() {
  if (const char* env = std::getenv("BRANNOCH_REGISTRY"); env && *env) return env;
  return programDir() + "registry.ini";
}

bool registryRead(const char* key, const char* value, char* out, size_t outSize) {
  if (!out || outSize == 0) return false;
  out[0] = 0;
  const std::string file = registryFile();
  // A missing store reads as the marker, like a missing value: no look of its own.
  const IniReadBatch batch;
  // A marker default tells a missing value from an empty one.
  constexpr const char* kMissing = "\x01missing\x01";
  std::string buf(outSize + 16, '\0');
  iniGetString(key, value, kMissing, buf.data(), buf.size(), file.c_str());
  if (std::string(buf.c_str()) == kMissing) return false;
  iniGetString(key, value, "", out, outSize, file.c_str());
  return true;
}

bool registryWrite(const char* key, const char* value, const char* data) {
  return iniWriteString(key, value, data, registryFile().c_str());
}

}  // namespace plat

namespace plat {

bool registryReadString(const char* key, const char* value, std::string& out) {
  out.clear();
  // Grow the buffer until the value fits with room to spare.
  for (size_t size = 256; size <= (size_t{1} << 24); size *= 4) {
    std::string buf(size, '\0');
    if (!registryRead(key, value, buf.data(), buf.size())) return false;
    const size_t n = std::strlen(buf.c_str());
    if (n + 1 < size) {
      out.assign(buf.c_str(), n);
      return true;
    }
  }
  return false;
}

}  // namespace plat
