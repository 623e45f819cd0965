// Binding of model texture references (0x80000000 | tile << 16 | part id) to
// texture words (tile address | palette) against the texture part table, and
// unbinding back to references before an edit or a save.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "vxscape.h"

namespace {

struct TrackedModel {
  ModelImage* model;
  BoundModelKind kind;
};
std::vector<TrackedModel> g_models;

// References that matched no texture part, by the face's arena address: the
// face shows the default page until a later binding finds its part.
std::map<uint32_t, uint32_t> g_unresolved;

uint32_t g_defaultPage = 0;

template <class Fn>
void forEachSlot0Face(ModelImage* model, Fn&& fn) {
  for (uint32_t o = 0; o < model->objectCount; ++o) {
    ModelLod& lod = model->object(o).lods[0];
    Face* faces = lod.faces.get();
    for (int32_t i = 0; i < lod.faceCount; ++i) fn(faces[i]);
  }
}

// The bound word of a reference, or 0 when no part has its id or the tile lies
// beyond the part.
uint32_t resolve(uint32_t reference, int n, const int32_t* ids, const uint32_t* addresses, const int32_t* palettes) {
  for (int k = 0; k < n; ++k) {
    if (static_cast<uint32_t>(ids[k]) != (reference & 0xFFFF)) continue;
    const uint64_t tile = uint64_t{(reference >> 16) & 0x7FFF} * 256 + addresses[k];
    if (tile + 256 > addresses[k + 1]) return 0;
    return static_cast<uint32_t>(tile) | (static_cast<uint32_t>(palettes[k]) & 0xFF);
  }
  return 0;
}

}  // namespace

uint32_t vxDefaultTexturePage() {
  if (g_defaultPage == 0) {
    // A checker of two palette entries, so that a missing texture stands out.
    auto* page = static_cast<uint8_t*>(vxAllocPages256(256, ID_LOADIMAGE));
    if (!page) return 0;
    for (int i = 0; i < 256; ++i) page[i] = ((i >> 4) + i) & 2 ? 1 : 2;
    g_defaultPage = plat::arenaOffset(page);
  }
  return g_defaultPage;
}

void vxTrackModel(ModelImage* model, BoundModelKind kind) {
  if (!model) return;
  vxUntrackModel(model);
  g_models.push_back({model, kind});
}

void vxUntrackModel(ModelImage* model) {
  std::erase_if(g_models, [model](const TrackedModel& t) { return t.model == model; });
}

void vxForgetModelTextures(ModelImage* model) {
  vxUntrackModel(model);
  const uint32_t start = plat::arenaOffset(model);
  g_unresolved.erase(g_unresolved.lower_bound(start), g_unresolved.lower_bound(start + vxModelImageSize(model)));
}

void vxRemapModelTextures(ModelImage* model, int n, const int32_t* ids, const uint32_t* addresses,
                          const int32_t* palettes, bool useDefault) {
  if (!model) return;
  const uint32_t block = vxModelTextureBlock(model);
  int unresolved = 0;
  forEachSlot0Face(model, [&](Face& f) {
    if ((f.flags & 3) == 3) return;
    const uint32_t at = plat::arenaOffset(&f);
    auto remembered = g_unresolved.find(at);
    const bool isReference = (f.texture & face::kReference) != 0;
    if (!isReference && remembered == g_unresolved.end()) {
      // Flat faces keep their colour and tiles of the model's own block stay;
      // any other address on a textured face is stale and shows the own block.
      const uint32_t tile = f.texture & ~0xFFu;
      const bool ownTile = tile >= block && tile < block + static_cast<uint32_t>(model->textureBlockSize);
      if (useDefault && face::isTextured(f.flags) && !ownTile) {
        f.texture = block;
        f.flags &= ~3u;
      }
      return;
    }
    const uint32_t reference = isReference ? f.texture : remembered->second;
    if (const uint32_t word = resolve(reference, n, ids, addresses, palettes)) {
      f.texture = word;
      if (remembered != g_unresolved.end()) g_unresolved.erase(remembered);
    } else if (useDefault) {
      f.texture = block;
      f.flags &= ~3u;
      if (remembered != g_unresolved.end()) g_unresolved.erase(remembered);
    } else {
      // Never leave a reference where the drawers expect an address.
      f.texture = vxDefaultTexturePage();
      g_unresolved[at] = reference;
      ++unresolved;
    }
  });
  if (unresolved > 0) {
    const std::string text = std::to_string(unresolved) + " texture references of '" +
                             std::string(model->object(0).name, strnlen(model->object(0).name, 12)) +
                             "' found no texture; shown with the default page";
    vxAddToLog("Error vxRemapModelTextures", text.c_str());
  }
}

void vxCollectModelTextures(ModelImage* model, int n, const int32_t* ids, const uint32_t* addresses) {
  if (!model) return;
  forEachSlot0Face(model, [&](Face& f) {
    if ((f.flags & 3) == 3) return;
    if (auto remembered = g_unresolved.find(plat::arenaOffset(&f)); remembered != g_unresolved.end()) {
      f.texture = remembered->second;
      g_unresolved.erase(remembered);
      return;
    }
    if (f.texture & face::kReference) return;
    const uint32_t g = f.texture & ~0xFFu;
    for (int k = 0; k < n; ++k) {
      if (addresses[k] == g) {
        f.texture = static_cast<uint32_t>(ids[k]) | face::kReference;
        return;
      }
      if (addresses[k] < g && g < addresses[k + 1]) {
        f.texture = (static_cast<uint32_t>(ids[k]) | ((g - addresses[k]) >> 8) << 16) | face::kReference;
        return;
      }
    }
  });
}

void vxEditCollectTextures(int n, const int32_t* ids, const uint32_t* addresses) {
  for (const TrackedModel& t : g_models)
    if (t.kind == BoundModelKind::Edit) vxCollectModelTextures(t.model, n, ids, addresses);
}

void vxEditRemapTextures(ModelImage* model, int n, const int32_t* ids, const uint32_t* addresses,
                         const int32_t* palettes) {
  vxRemapModelTextures(model, n, ids, addresses, palettes, false);
}

void vxRemapAllTextures(const TexturePartTable& table) {
  constexpr BoundModelKind kOrder[] = {BoundModelKind::Edit, BoundModelKind::Cockpit, BoundModelKind::ScapeMesh,
                                       BoundModelKind::MapObject, BoundModelKind::Unit};
  const std::vector<TrackedModel> models = g_models;
  for (BoundModelKind kind : kOrder)
    for (const TrackedModel& t : models)
      if (t.kind == kind)
        vxRemapModelTextures(t.model, table.count, table.id, table.address, table.palette,
                             kind == BoundModelKind::Edit);
}

void vxUnbindMeshTextures() {
  vxEditCollectTextures(texturePartTable.count, texturePartTable.id, texturePartTable.address);
}

void vxFinalTextureLib() {
  vxRemapAllTextures(texturePartTable);
  vxBuildMaterialTextureTable();
}

void vxFinalObjectTexture(ModelImage* model) {
  vxEditRemapTextures(model, texturePartTable.count, texturePartTable.id, texturePartTable.address,
                      texturePartTable.palette);
}
