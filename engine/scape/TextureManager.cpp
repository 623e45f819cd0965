// Texture memory and the two tables of uploaded texture parts: the part table
// the binding reads and the texture list the materials and animations read.
#include <cstring>
#include <string>

#include "vxscape.h"

// Hands out one block of texture memory from front to back and records each uploaded part under
// the same index in both tables. vxSetupTextureLib must reserve the block before vxSendTexturePart
// can add to it, and parts are never freed singly: a new setup or a release drops them all.
TexturePartTable texturePartTable;
TextureList textureList;

namespace {

// The texel bytes of one upload are capped well below what a 32-bit texture word can address.
constexpr int64_t kMaxTextureBytes = int64_t{256} << 20;

uint8_t* g_memory = nullptr;  // 256-aligned
uint32_t g_memoryBytes = 0;
uint32_t g_used = 0;

uint32_t memoryAddress() { return plat::arenaOffset(g_memory); }

void emptyTables() {
  texturePartTable.count = 0;
  // address[count] holds the end of the last part, so the next entry minus this one gives a part's
  // size; an empty table still needs this first end.
  texturePartTable.address[0] = memoryAddress();
  textureList.count = 0;
}

}  // namespace

void vxReleaseTextureMemory() {
  vxFreePages256(g_memory);
  g_memory = nullptr;
  g_memoryBytes = g_used = 0;
  emptyTables();
}

bool vxSetupTextureLib(int paletteCount, int64_t totalBytes) {
  // Meshes let go of their textures first, because the addresses they hold are about to become
  // invalid.
  vxUnbindMeshTextures();
  if (paletteCount < 0 || totalBytes < 0 || totalBytes > kMaxTextureBytes) {
    vxAddToLog("Error vxSetupTextureLib", ("texture upload too large: " + std::to_string(totalBytes)).c_str());
    vxReleaseTextureMemory();
    return false;
  }
  vxAllocShadePalettes(paletteCount + 2);
  vxReleaseTextureMemory();
  g_memory = static_cast<uint8_t*>(vxAllocPages256(static_cast<size_t>(totalBytes), ID_LOADIMAGE));
  // The release above has emptied the tables, so after a failure later uploads are refused for
  // want of memory.
  if (!g_memory) return false;
  g_memoryBytes = static_cast<uint32_t>(totalBytes);
  emptyTables();
  return true;
}

void vxSendTexturePal(int palette, const int32_t* colours, const uint8_t* classBytes) {
  if (!vxSendTexturePalette(palette, colours, classBytes))
    vxAddToLog("Error vxSendTexturePal", ("palette out of range: " + std::to_string(palette)).c_str());
}

bool vxSendTexturePart(int partId, int flags, int palette, int width, int height, const uint8_t* texels) {
  // The part that takes the last slot warns; every later part is refused.
  if (texturePartTable.count >= kMaxTextureParts - 1) vxAddToLog("To mutch Texture Gfx!!!", "To mutch Texture Gfx!!!");
  if (texturePartTable.count >= kMaxTextureParts) return false;
  if (width < 0 || height < 0) return false;
  const int across = width / 16, down = height / 16;
  const uint64_t bytes = uint64_t{256} * static_cast<uint64_t>(across) * static_cast<uint64_t>(down);
  // g_used never exceeds g_memoryBytes, so the subtraction cannot wrap, whereas adding the sizes
  // could. A 64 x 32 part takes 4 * 2 * 256 = 2048 bytes; one narrower than 16 takes none but
  // still gets its entry.
  if (!g_memory || bytes > g_memoryBytes - g_used) {
    vxAddToLog("Error vxSendTexturePart", ("texture memory full at part " + std::to_string(partId)).c_str());
    return false;
  }
  uint8_t* out = g_memory + g_used;
  vxTileTexture(out, texels, width, height);

  const int k = texturePartTable.count;
  const uint32_t address = memoryAddress() + g_used;
  texturePartTable.id[k] = partId;
  texturePartTable.address[k] = address;
  texturePartTable.palette[k] = palette;
  g_used += static_cast<uint32_t>(bytes);
  // k can be kMaxTextureParts - 1, so the address table needs one element more than there are
  // parts.
  texturePartTable.address[k + 1] = memoryAddress() + g_used;
  texturePartTable.count = k + 1;

  // The list keeps the unrounded size; whoever reads the tiles must round it down to multiples of
  // 16.
  textureList.entry[k] = {partId, (flags >> 4) & 0x3F, flags & 0xF, width, height, palette, address};
  textureList.count = k + 1;
  return true;
}

uint8_t* vxTextureBytes(uint32_t address, size_t bytes) {
  const uint32_t start = memoryAddress();
  // Tested by subtraction so that a large address or size cannot wrap past the end. Only the used
  // part of the block counts, not all that was reserved.
  if (!g_memory || address < start || address - start > g_used || bytes > g_used - (address - start))
    return nullptr;
  return g_memory + (address - start);
}
