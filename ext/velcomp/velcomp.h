// The archive reader's interface: whole files of the indexed data folders,
// fetched into one block each. Files are read from the folders themselves;
// there is no archive format here.
#pragma once

#include <cstdint>

#define VELCOMP_API extern "C" __attribute__((visibility("default")))

// Fetches a whole file of data folder `folder` (a bare file name; found
// without regard to case). Non-zero when found: *address holds the block
// (arena memory) and *size its length. A name with a separator or ".." is refused.
VELCOMP_API int _zipLoadFile(const char* name, int folder, void** address, int32_t* size);
VELCOMP_API void _zipFree(void* address);

// Where data folder `folder` lies (a system path ending in a separator). The
// host sets the folders it knows; an unset folder is taken from the install
// key's Target root, then its Source root.
VELCOMP_API void zipSetDataFolder(int folder, const char* path);
