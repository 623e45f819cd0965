// Unit actors: model table, moving-object slots, filing in the view array and
// the per-frame hand-over of each unit's matrix.
#include "UnitActors.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/AIRecordAccess.h"
#include "engine/core/EngineLog.h"
#include "engine/core/MemoryBanks.h"
#include "platform/Platform.h"

// Keeps a fixed table of moving objects, each tying a scene actor to its map tile, and files them
// in the cells of the view array while their tile lies in the window. vxCreateUnitActor needs a
// loaded model and a scene; after that, moves refile the object and vxUpdateUnitActors runs the
// motion hooks each frame and passes on the resulting matrix. The filed flag is shared by the
// filing paths and keeps an actor from being entered twice. Slots are addressed by pointer and
// stay put, so an emptied one leaves a hole that loops skip and a later unit reuses.
UnitModelEntry unitModels[kUnitModels];
int32_t unitModelCount = 0;
vxMovingObject movingObjects[kMovingObjects];
int32_t movingObjectCount = 0;

namespace {

// While this is empty, vxUpdateUnitActors passes the matrices to vxSetUnitMatrix instead.
std::function<void(int32_t, const int32_t*)> matrixSink;

std::string modelFolder() { return scapeNeighbours.modelFolder ? scapeNeighbours.modelFolder() : std::string(); }

const char* firstObjectName(const ScapeActor* actor) {
  // One buffer per thread, overwritten by the next call, so use the name at once. The extra byte
  // ends names that fill all 12 characters.
  static thread_local char name[13];
  name[0] = 0;
  if (actor && actor->model && actor->model->objectCount > 0) {
    std::memcpy(name, actor->model->object(0).name, 12);
    name[12] = 0;
  }
  return name;
}

uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

// Reads a damage bitmap whole; its header is checked against the file size.
//   14  information header size     18  width     22  height     46  colour count
//   pixels at 14 + header size + 4 x colour count, width x height bytes
void readDamagePicture(const std::string& pictureName, UnitModelEntry& entry) {
  // Cleared before the first possible return, so every failure leaves the entry without a picture.
  entry.picture = nullptr;
  entry.pictureWidth = entry.pictureHeight = 0;
  entry.pictureFile = nullptr;
  if (pictureName.empty()) return;
  const std::string folder =
      scapeNeighbours.pictureFolder ? scapeNeighbours.pictureFolder(pictureName.c_str()) : std::string();
  const std::string path = folder + pictureName;
  FILE* f = std::fopen(plat::resolvePath(path).c_str(), "rb");
  if (!f) return;
  std::fseek(f, 0, SEEK_END);
  const long size = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  // The largest picture the checks below accept, with room for a long header:
  // anything bigger is refused before it is read into memory.
  constexpr long kLargestPicture = 14 + 1024 + 4 * 256 + 4096L * 4096L;
  // 50 bytes is the least that holds the last header field read below, four bytes at offset 46.
  uint8_t* bytes = size >= 50 && size <= kLargestPicture ? static_cast<uint8_t*>(vxAlloc(size_t(size), ID_LOADIMAGE))
                                                        : nullptr;
  const bool read = bytes && std::fread(bytes, 1, size_t(size), f) == size_t(size);
  std::fclose(f);
  if (!read) {
    vxFree(bytes);
    vxAddToLog("vxLoadUnitModel", ("bad damage picture " + pictureName).c_str());
    return;
  }
  // Widened to 64 bits so that absurd header values cannot wrap the sum. A 40-byte header with 256
  // colours puts the pixels at 14 + 40 + 1024 = 1078.
  const uint64_t header = le32(bytes + 14), colours = le32(bytes + 46);
  const int64_t width = int32_t(le32(bytes + 18)), height = int32_t(le32(bytes + 22));
  const uint64_t start = 14 + header + 4 * colours;
  // The limits on width and height stand before the product, which therefore stays small and
  // positive. A negative height, meaning rows stored top-down, is refused.
  if (header > uint64_t(size) || colours > 256 || width <= 0 || height <= 0 || width > 4096 || height > 4096 ||
      start + uint64_t(width * height) > uint64_t(size)) {
    vxFree(bytes);
    vxAddToLog("vxLoadUnitModel", ("bad damage picture " + pictureName).c_str());
    return;
  }
  entry.pictureFile = bytes;
  // Points into the file buffer; only pictureFile may be freed, and that ends both.
  entry.picture = bytes + start;
  entry.pictureWidth = int32_t(width);
  entry.pictureHeight = int32_t(height);
}

// A linear search that also serves as the ownership test: actors without a slot here give null.
vxMovingObject* slotOf(const ScapeActor* actor) {
  if (!actor) return nullptr;
  for (int32_t n = 0; n < movingObjectCount; ++n)
    if (movingObjects[n].actor.get() == actor) return &movingObjects[n];
  return nullptr;
}

// The cast holds because vxCreateUnitActor gives the actors of these slots an ActorLocalData as
// owner.
ActorLocalData* localOf(const vxMovingObject* slot) {
  return slot && slot->actor ? static_cast<ActorLocalData*>(slot->actor->owner.get()) : nullptr;
}

bool hasVehicleShadow(const ActorLocalData* d) { return d && (d->kind == 1 || d->kind == 2); }

// View position of a map position relative to window origin (x0, y0).
void viewPosition(int32_t tileX, int32_t tileY, int32_t subX, int32_t subY, int32_t x0, int32_t y0, Fixed* x,
                  Fixed* y) {
  // A tile is 64 view units and positions are 16.16 fixed point. View x runs against map x: with W
  // = 20, no scroll and a tile 5 columns in, x is 64 * 15 - 48 = 912; 3 rows down, y is 192 + 32 =
  // 224. The shift is done unsigned because the value may be negative.
  const int32_t W = viewArray ? viewArray->width : 0;
  *x = int32_t(uint32_t(64 * (W - (tileX - x0)) - vxFineScrollX() - 48) << 16) + subX;
  *y = int32_t(uint32_t(64 * (tileY - y0) - vxFineScrollY() + 32) << 16) + subY;
}

void place(vxMovingObject* slot, int32_t x0, int32_t y0) {
  Fixed x, y;
  viewPosition(slot->tileX, slot->tileY, slot->subX, slot->subY, x0, y0, &x, &y);
  vxPlaceActor(slot->actor.get(), x, y, slot->height, slot->a, slot->b, slot->c);
}

bool inWindow(int32_t tileX, int32_t tileY) {
  return viewArray && tileX >= viewTileX && tileX < viewTileX + viewArray->width && tileY >= viewTileY &&
         tileY < viewTileY + viewArray->height;
}

// Call only when inWindow holds: it proves viewArray exists and the tile has a cell.
void fileInWindow(vxMovingObject* slot) {
  vxScapeObjectViewInsert(slot, viewTileX, viewTileY, viewTileX, viewTileY, viewArray->originX, viewArray->originY);
}

void releaseShadow(vxMovingObject* slot) {
  ActorLocalData* d = localOf(slot);
  if (hasVehicleShadow(d)) vxReleaseShadow(&d->shadow);
}

// Carries a pointer to the shadow inside the local data, so the result must not outlive the actor.
ShadowVehicle shadowVehicle(vxMovingObject* slot, ActorLocalData* d) {
  return ShadowVehicle{&d->shadow, slot->tileX, slot->tileY, slot->subX, slot->subY, slot->c, d->kind == 1};
}

}  // namespace

int32_t vxFineScrollX() { return sceneOffsetX; }
int32_t vxFineScrollY() { return sceneOffsetY; }

void vxSetUnitMatrixSink(std::function<void(int32_t, const int32_t*)> sink) { matrixSink = std::move(sink); }

ActorLocalData* vxActorLocalData(const ScapeActor* actor) { return localOf(slotOf(actor)); }
vxMovingObject* vxMovingObjectOfActor(const ScapeActor* actor) { return slotOf(actor); }

ModelImage* vxLoadModelWithFallback(const char* name, const char* fallback) {
  const std::string folder = modelFolder();
  ModelImage* model = vxLoadModelFile((folder + (name ? name : "")).c_str());
  if (!model && fallback) model = vxLoadModelFile((folder + fallback).c_str());
  return model;
}

// The index is returned even if no model could be loaded, which keeps the numbers in step with the
// order of the calls; -1 means only that the table is full.
int32_t vxLoadUnitModel(const char* name, const char* fallback, const char* picture) {
  if (unitModelCount >= kUnitModels) return -1;
  const std::string folder = modelFolder();
  std::string pictureName = picture ? picture : "";
  ModelImage* model = vxLoadModelFile((folder + (name ? name : "")).c_str());
  if (!model && fallback) {
    model = vxLoadModelFile((folder + fallback).c_str());
    const std::string f = fallback;
    // A fallback model brings its own picture in place of the requested one: "tank.obj" leads to
    // "tank.BMP". This holds even if the fallback fails to load as well.
    pictureName = (f.size() >= 4 ? f.substr(0, f.size() - 4) : std::string()) + ".BMP";
  }
  UnitModelEntry& entry = unitModels[unitModelCount];
  entry.model = model;
  readDamagePicture(pictureName, entry);
  if (model) vxFinalObjectTexture(model);
  return unitModelCount++;
}

void vxFreeUnitModels() {
  for (int32_t n = 0; n < unitModelCount; ++n) {
    vxFreeModel(unitModels[n].model);
    unitModels[n].model = nullptr;
  }
  unitModelCount = 0;
}

vxMovingObject* vxCreateUnitActor(int32_t tileX, int32_t tileY, int32_t subX, int32_t subY, int32_t height,
                                  int32_t a, int32_t b, int32_t c, int32_t model, int32_t kind, int32_t unit) {
  // Takes the first hole, and extends the used range only if there is none.
  int32_t n = 0;
  while (n < movingObjectCount && movingObjects[n].actor) ++n;
  if (n == movingObjectCount) {
    if (movingObjectCount >= kMovingObjects) return nullptr;
    ++movingObjectCount;
  }
  // Undoes an extension after a failure. A reused hole is not the last slot, because
  // vxDeleteMovingObject trims empty slots from the end, so then the count stays.
  auto giveBack = [&] {
    if (n == movingObjectCount - 1) --movingObjectCount;
  };
  if (model < 0 || model >= unitModelCount || !scapeScene) {
    giveBack();
    return nullptr;
  }
  auto* local = static_cast<ActorLocalData*>(vxAlloc(sizeof(ActorLocalData), ID_ACTORLOCALDATA));
  if (!local) {
    giveBack();
    return nullptr;
  }
  std::memset(static_cast<void*>(local), 0, sizeof *local);
  local->kind = kind;
  local->slot = n;
  local->unitIndex = unit;
  // With success the local data hangs on the actor and is reached through its owner; only after a
  // failure must it be freed here.
  ScapeActor* actor = AddActor(scapeScene, unitModels[model].model, "move", 2, local);
  if (!actor) {
    vxFree(local);
    giveBack();
    return nullptr;
  }
  vxMovingObject& s = movingObjects[n];
  s = vxMovingObject{};
  s.actor = actor;
  s.slot = n;
  s.tileX = tileX;
  s.tileY = tileY;
  s.subX = subX;
  s.subY = subY;
  s.a = a;
  s.b = b;
  s.c = c;
  for (int32_t& h : s.sounds) h = -1;
  // Height 0 at the exact corner of a tile is taken as "stand on the ground". A map height unit is
  // 8 view units, so tile height 3 gives 24.0 in fixed point.
  const bool onBase = height == 0 && subX == 0 && subY == 0 && scapeMap && tileX >= 0 && tileY >= 0 &&
                      tileX < scapeMap->width && tileY < scapeMap->height;
  s.height = onBase ? vxMapTile(tileX, tileY).height * 0x80000 : height;
  // Filing also places the actor, so tile, offsets, angles and height must be set by now. Outside
  // the window it stays unfiled until vxInsertUnitActorsInRect meets it.
  if (inWindow(tileX, tileY)) fileInWindow(&s);
  if (kind >= 1 && kind <= 3) {
    // Borrowed from the model table, so the pictures must outlive the actors.
    local->picture = unitModels[model].picture;
    local->pictureWidth = unitModels[model].pictureWidth;
    local->pictureHeight = unitModels[model].pictureHeight;
  }
  if (kind == 1 || kind == 2) {
    if (scapeNeighbours.setupVehicle) scapeNeighbours.setupVehicle(&s, unit);
    // Kinds 1 and 2 are exactly those whose shadow is released later, so each of them needs its
    // slot initialised here.
    vxInitShadowSlot(&local->shadow);
  } else if (kind == 3) {
    if (scapeNeighbours.setupInfantry) scapeNeighbours.setupInfantry(&s, unit);
  }
  return &s;
}

// Takes the unit out of view but keeps its slot and actor, so a later window fill can file it
// again. The flag is cleared once more because the removal returns early when there is no view
// array.
void vxRemoveUnitActor(vxMovingObject* slot) {
  if (!slot || !slot->actor) return;
  vxDelActorScapeObject(slot);
  releaseShadow(slot);
  slot->filed = 0;
}

void vxDeleteMovingObject(vxMovingObject* slot) {
  if (!slot || !slot->actor) return;
  // The order matters: the cell is searched by the actor's pointer and the shadow lies in its
  // local data, so both must be dealt with before the scene gives up the actor and the slot is
  // wiped.
  vxDelActorScapeObject(slot);
  releaseShadow(slot);
  if (scapeScene) vxSceneRemoveActor(scapeScene, slot->actor.get());
  *slot = vxMovingObject{};
  while (movingObjectCount > 0 && !movingObjects[movingObjectCount - 1].actor) --movingObjectCount;
}

// Clears only the flag; a reference still in a cell is not removed.
void vxClearUnitActorSlot(int32_t n) {
  if (n >= 0 && n < kMovingObjects) movingObjects[n].filed = 0;
}

// Reads the owner without looking for a slot, so pass only actors whose owner is an
// ActorLocalData.
int32_t vxActorUnitIndex(const ScapeActor* actor) {
  if (!actor || !actor->owner) return -1;
  return static_cast<const ActorLocalData*>(actor->owner.get())->unitIndex;
}

// Uses two origins: windowX and windowY with the ring offsets choose the cell, while viewX and
// viewY decide where the actor is drawn.
void vxScapeObjectViewInsert(vxMovingObject* slot, int32_t viewX, int32_t viewY, int32_t windowX, int32_t windowY,
                             int32_t ringX, int32_t ringY) {
  if (!slot || !slot->actor || !viewArray) return;
  const uint32_t W = uint32_t(viewArray->width), H = uint32_t(viewArray->height);
  // The array is a ring, so the column wraps: with W = 20, a tile 5 columns in and ringX = 18, 23
  // % 20 gives column 3. The tile must lie in the window, as a negative sum would turn into a huge
  // unsigned number.
  const uint32_t cell = (uint32_t(slot->tileX - windowX + ringX) % W) + (uint32_t(slot->tileY - windowY + ringY) % H) * W;
  ViewCell& c = viewArray->cells()[cell];
  int k = 0;
  while (k < kCellActors && c.actors[k]) ++k;
  // Warns already when the last place is being taken; the actor is turned away only when the cell
  // is full, and then filed stays as it was.
  if (k >= kCellActors - 1) vxAddToLog("vxScapeObjectViewInsert", "More then 7 Actors to insert!!!");
  if (k == kCellActors) return;
  c.actors[k] = slot->actor;
  // Actors stand without gaps and the first null ends the list, so the place behind the new one is
  // closed.
  if (k + 1 < kCellActors) c.actors[k + 1] = nullptr;
  // Remembered so that removal finds the cell even after the tile or the ring offsets have
  // changed.
  if (ActorLocalData* d = localOf(slot)) d->cell = int32_t(cell);
  place(slot, viewX, viewY);
  slot->filed = 1;
}

void vxDelActorScapeObject(vxMovingObject* slot) {
  if (!slot || slot->filed != 1 || !slot->actor || !viewArray) return;
  ActorLocalData* d = localOf(slot);
  const int32_t cells = viewArray->width * viewArray->height;
  // The stored cell may stem from a larger view array, so it is checked against the present size.
  ViewCell* c = d && d->cell >= 0 && d->cell < cells ? &viewArray->cells()[d->cell] : nullptr;
  int k = 0;
  while (c && k < kCellActors && c->actors[k].get() != slot->actor.get()) ++k;
  // An actor missing from its cell is only logged; the flag is still cleared below, so the unit
  // can be filed again.
  if (!c || k == kCellActors) {
    vxAddToLog("vxDelActorScapeObject", firstObjectName(slot->actor.get()));
  } else if (k == kCellActors - 1) {
    vxAddToLog("vxDelActorScapeObject special case", firstObjectName(slot->actor.get()));
    c->actors[k] = nullptr;
  } else {
    // The later actors move up one place, because a gap would hide them from a search that stops
    // at the first null.
    for (; k < kCellActors - 1; ++k) c->actors[k] = c->actors[k + 1];
    c->actors[kCellActors - 1] = nullptr;
  }
  slot->filed = 0;
}

void vxMoveUnitActorTiles(vxMovingObject* slot, int32_t dx, int32_t dy) {
  if (!slot || !slot->actor) return;
  // Taken out before the tile changes and filed anew afterwards; a unit that leaves the window
  // stays unfiled.
  vxDelActorScapeObject(slot);
  slot->tileX += dx;
  slot->tileY += dy;
  if (inWindow(slot->tileX, slot->tileY)) fileInWindow(slot);
}

int32_t vxInsertUnitActorsInRect(int32_t viewX, int32_t viewY, int32_t x0, int32_t y0, int32_t width, int32_t height,
                                 int32_t ringX, int32_t ringY) {
  int32_t filed = 0;
  for (int32_t n = 0; n < movingObjectCount; ++n) {
    vxMovingObject& s = movingObjects[n];
    // Skipping filed actors makes repeated calls over overlapping rectangles harmless.
    if (!s.actor || s.filed) continue;
    if (s.tileX < x0 || s.tileX >= x0 + width || s.tileY < y0 || s.tileY >= y0 + height) continue;
    vxScapeObjectViewInsert(&s, viewX, viewY, x0, y0, ringX, ringY);
    // Adds 0 when the cell was full, so the result counts only those really entered.
    filed += s.filed;
  }
  return filed;
}

int32_t vxScapeObjectViewTempTest(int32_t tileX, int32_t tileY, ScapeActor** actors, int32_t* indices, int32_t count,
                                  int32_t x, int32_t y, int32_t room) {
  int32_t added = 0;
  // room is the size of the whole array, including the count entries already in it.
  for (int32_t n = 0; n < movingObjectCount && count + added < room; ++n) {
    vxMovingObject& s = movingObjects[n];
    if (!s.actor || s.filed || s.tileX != tileX || s.tileY != tileY) continue;
    char text[96];
    std::snprintf(text, sizeof text, " Insert Oject: %d - %s %d %d- %x", count + added, firstObjectName(s.actor.get()),
                  tileX, tileY, s.actor->owner.off);
    vxAddToLog("vxScapeObjectViewTempTest", text);
    vxPlaceTempObjectActor(&s, actors, indices, count + added, x, y);
    ++added;
  }
  return added;
}

void vxPlaceTempObjectActor(vxMovingObject* slot, ScapeActor** actors, int32_t* indices, int32_t n, int32_t x,
                            int32_t y) {
  if (!slot || !slot->actor) return;
  actors[n] = slot->actor.get();
  indices[n] = n;
  // The actor goes into the caller's list without a cell being searched, so a later removal will
  // look for it in cell 0.
  if (ActorLocalData* d = localOf(slot)) d->cell = 0;
  // x and y are the tile's offsets from the window: origin (tile - offset).
  place(slot, slot->tileX - x, slot->tileY - y);
  slot->filed = 1;
}

void vxPlaceActorOnMap(vxMovingObject* record, int32_t viewX, int32_t viewY) {
  if (record && record->actor) place(record, viewX, viewY);
}

void vxPlaceMovingObject(vxMovingObject* slot) { vxPlaceActorOnMap(slot, viewTileX, viewTileY); }

void vxScapeToViewCoords(int32_t tileX, int32_t tileY, int32_t subX, int32_t subY, int32_t* x, int32_t* y,
                         int32_t* z) {
  // View x runs against map x, so the offset within the tile is mirrored as well.
  viewPosition(tileX, tileY, 0xFFFF - subX, subY, viewTileX, viewTileY, x, y);
  *z = vxScapeGetHeight(tileX, tileY, subX, subY, 0);
}

void vxWorldToMapCoords(int32_t x, int32_t y, int32_t* mapX, int32_t* mapY) {
  // The reverse of viewPosition in quarter tiles: 64 units make a tile, so >> 4 gives quarters and
  // << 14 makes them 16.16. With W = 20, the window at 0 and no scroll, x = 912 gives 80 - 1 - 59
  // = 20 quarters, tile 5. Finer positions are lost.
  const int32_t W = viewArray ? viewArray->width : 0;
  *mapX = int32_t(uint32_t(4 * viewTileX + 4 * W - 1 - (((x >> 16) + vxFineScrollX() + 32) >> 4)) << 14);
  *mapY = int32_t(uint32_t(4 * viewTileY + (((y >> 16) + vxFineScrollY() - 32) >> 4)) << 14);
}

void vxStampShadows() {
  // Every shadow is released before any is stamped again, and in the opposite order to the
  // stamping below; keep the two loops separate.
  for (int32_t n = movingObjectCount - 1; n >= 0; --n) {
    ActorLocalData* d = localOf(&movingObjects[n]);
    if (hasVehicleShadow(d)) vxReleaseShadow(&d->shadow);
  }
  for (int32_t n = 0; n < movingObjectCount; ++n) {
    ActorLocalData* d = localOf(&movingObjects[n]);
    if (!hasVehicleShadow(d)) continue;
    const ShadowVehicle v = shadowVehicle(&movingObjects[n], d);
    vxUpdateShadow(&v);
  }
}

void vxUpdateUnitActors() {
  for (int32_t n = 0; n < movingObjectCount; ++n) {
    vxMovingObject& s = movingObjects[n];
    ScapeActor* actor = s.actor.get();
    ActorLocalData* d = localOf(&s);
    if (!actor || !d) continue;
    char text[128] = "";
    const bool shown = static_cast<bool>(scapeNeighbours.debugText);  // formatting is dear: only when shown
    // Taken before the hooks run, so the debug text shows the position from before this frame's
    // motion, while the tile numbers in it are read afterwards.
    const int32_t x = actor->position[0] >> 16, y = actor->position[1] >> 16, z = actor->position[2] >> 16;
    // The hooks must not delete the unit they are given: actor and d are used again after the
    // switch.
    switch (d->kind) {
      case 1:
        if (scapeNeighbours.playerGroundContact) scapeNeighbours.playerGroundContact(&s);
        if (shown) std::snprintf(text, sizeof text, " %d - %d - %d %d - %d %d %d P ", n, d->kind, s.tileX, s.tileY, x, y, z);
        break;
      case 2:
        if (scapeNeighbours.vehicleMotion) scapeNeighbours.vehicleMotion(&s);
        if (shown) std::snprintf(text, sizeof text, " %d - %d - %d %d - %d %d %d - %d ", n, d->kind, s.tileX, s.tileY, x, y, z,
                      s.filed);
        break;
      case 3: {
        if (scapeNeighbours.infantryAnimation) scapeNeighbours.infantryAnimation(&s);
        const int32_t side = scapeNeighbours.unitSide ? scapeNeighbours.unitSide(d->unitIndex) : 0;
        const int32_t state = scapeNeighbours.infantryStateValue ? scapeNeighbours.infantryStateValue(actor) : 0;
        if (shown) std::snprintf(text, sizeof text, " %d - %d - %d %d - %d %d %d - %d %d ", n, d->kind, s.tileX, s.tileY, x, y,
                      z, side, state);
        break;
      }
      default:
        text[0] = 0;
    }
    if (text[0] && scapeNeighbours.debugText) scapeNeighbours.debugText(0, 16 * n, text);
    // The matrix goes to the unit the actor stands for, which need not be numbered like the slot.
    if (actor->parts) {
      // Read after the hooks, so the matrix of the first part includes the motion they have just
      // applied.
      const int32_t* m = actor->parts.get()[0].local.m;
      if (matrixSink) matrixSink(d->unitIndex, m);
      else vxSetUnitMatrix(d->unitIndex, m);
    }
  }
}

void vxReleaseUnitActors() {
  // Runs downwards because each deletion may shorten the used range; slots already empty are
  // passed over.
  for (int32_t n = movingObjectCount - 1; n >= 0; --n) vxDeleteMovingObject(&movingObjects[n]);
  movingObjectCount = 0;
  vxFreeUnitModels();
  // Goes through the whole table, since vxFreeUnitModels has just set the count to 0. The actors
  // had to go first, as their local data points into these pictures.
  for (UnitModelEntry& e : unitModels) {
    vxFree(e.pictureFile);
    e = UnitModelEntry{};
  }
}

void vxInstallUnitActorHooks() {
  ScapeNeighbours& n = scapeNeighbours;
  n.ownsUnitRecord = [](const ScapeActor* actor) { return slotOf(actor) != nullptr; };
  n.unfileUnitActor = [](ScapeActor* actor) {
    // Only the flag is cleared; emptying the cell is left to the caller.
    if (vxMovingObject* s = slotOf(actor)) s->filed = 0;
  };
  n.insertUnitActorsInRect = [](int32_t tileX, int32_t tileY, int32_t firstX, int32_t firstY, int32_t columns,
                                int32_t rows, int32_t firstColumn, int32_t firstRow) {
    return vxInsertUnitActorsInRect(tileX, tileY, firstX, firstY, columns, rows, firstColumn, firstRow);
  };
  n.appendUnitActorsOnTile = [](int32_t tileX, int32_t tileY, int32_t offsetX, int32_t offsetY, ScapeActor** actors,
                                int32_t* ordinals, int32_t room) {
    // Passes a count of 0, so the caller's arrays are filled from their first element and the
    // result is the number written.
    return vxScapeObjectViewTempTest(tileX, tileY, actors, ordinals, 0, offsetX, offsetY, room);
  };
  n.unitActorKind = [](const ScapeActor* actor) {
    const ActorLocalData* d = vxActorLocalData(actor);
    // Actors without a slot here report kind 0.
    return d ? d->kind : 0;
  };
}
