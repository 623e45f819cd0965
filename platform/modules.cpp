// Modules by the system's own names: "VXOBJ.DLL" is vxobj.so beside the program.
#include "Platform.h"

#include <dlfcn.h>

#include <cctype>
#include <cstdio>

namespace plat {

std::string moduleFileFor(const char* systemName) {
  std::string name = systemName ? systemName : "";
  for (char& c : name) {
    if (c == '\\') c = '/';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  name = name.substr(name.rfind('/') + 1);  // modules live beside the program
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".dll") == 0) name.resize(name.size() - 4);
  if (name.size() < 3 || name.compare(name.size() - 3, 3, ".so") != 0) name += ".so";
  return resolvePath(programDir() + name);
}

void* moduleLoad(const char* systemName) {
  if (!systemName || !*systemName) return nullptr;
  const std::string file = moduleFileFor(systemName);
  void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) std::fprintf(stderr, "moduleLoad(%s): %s\n", systemName, ::dlerror());
  return handle;
}

void* moduleSymbol(void* module, const char* name) {
  if (!module || !name) return nullptr;
  return ::dlsym(module, name);
}

void* moduleOf(const void* address) {
  Dl_info info{};
  if (!address || !::dladdr(address, &info) || !info.dli_fname) return nullptr;
  // The main program has no file handle of its own in dlopen; null names it.
  void* handle = ::dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
  if (!handle) handle = ::dlopen(nullptr, RTLD_LAZY);
  return handle;
}

void moduleFree(void* module) {
  if (module) ::dlclose(module);
}

}  // namespace plat
