// Mesh editing of one model: the selection's attribute, texture, visibility,
// drawing-order and facing edits, the object-level edits (kinds, footprints,
// name), and the edits that change the model's size (divide, merge, split),
// which build a new image. Every operation works on slot 0 of the objects.
#pragma once

#include <cstdint>

#include "vxscape.h"

// One selected element, in arrays the host owns.
struct SelectionItem {
  int32_t kind;     // 1 vertex, 0 face
  int32_t object;   // object index in the model
  int32_t element;  // vertex or face index in the object's slot 0
  int32_t unused;
};
static_assert(sizeof(SelectionItem) == 16);
static_assert(offsetof(SelectionItem, object) == 4 && offsetof(SelectionItem, element) == 8);

constexpr int32_t kItemFace = 0;
constexpr int32_t kItemVertex = 1;
constexpr uint16_t kOrderHidden = 0x8000;
constexpr int kFaceOrderLists = 8;
constexpr int kItemsPerObject = 400;
constexpr int kObjectNameStride = 80;

// Masked values common to a selection; `same` false when two items differ.
struct CommonValue {
  uint32_t value = 0;
  bool same = true;
  bool any = false;
};

struct SelectionBits {
  CommonValue masked[3];
  CommonValue texture;  // faces only
  uint32_t partReference = 0;  // last face: part id | tile << 16 | palette << 24
  uint32_t repeatCounts = 0;   // last face: flag bits 8-15
};

// Vertex items: code = (code & keep >> 16) | set >> 16. Face items: flags =
// (flags & keep) | set; the texture word takes `texture` when neither mask
// touches the texture bits, or the model's own block when a face becomes textured.
void vxEditSetBits(ModelImage* model, int32_t count, const SelectionItem* items, uint32_t keep, uint32_t set,
                   uint32_t texture);
SelectionBits vxEditGetBits(ModelImage* model, int32_t count, const SelectionItem* items, const uint32_t masks[3],
                            const TexturePartTable& parts);

void vxEditHide(ModelImage* model, int32_t count, const SelectionItem* items);
void vxEditUnhideAll(ModelImage* model);
// Moves the selected faces one place earlier (1) or later (2) in the list of
// the view octant (0..7).
void vxEditSetSort(ModelImage* model, int32_t count, const SelectionItem* items, int32_t direction, int32_t octant);
// Mean place (-1 without a face item), lowest 0, highest the last item's face count.
void vxEditGetSort(ModelImage* model, int32_t count, const SelectionItem* items, int32_t octant, int32_t* mean,
                   int32_t* lowest, int32_t* highest);
void vxEditSetTexture(ModelImage* model, int32_t count, const SelectionItem* items, uint32_t texture,
                      int32_t repeatX, int32_t repeatY);
void vxEditRotateTexture(ModelImage* model, int32_t count, const SelectionItem* items, int32_t direction);
void vxEditFlip(ModelImage* model, int32_t count, const SelectionItem* items);
// Every face as an item, at most `maximum` written.
void vxEditGetAllSelection(ModelImage* model, int32_t* outCount, SelectionItem* items, int32_t maximum);

int32_t vxEditGetAllObjects(ModelImage* model, char* names, SelectionItem* items, int32_t* counts, int32_t* kind1,
                            int32_t* kind2);
void vxEditSetAllObjects(ModelImage* model, const int32_t* kind1, const int32_t* kind2);
void vxEditGenBounding(ModelImage* model, int32_t object);
void vxEditRotateBounding(ModelImage* model, int32_t object, int32_t direction);
// Object 0's name, at most 11 characters; the caller's text is never written.
void vxEditSetName(ModelImage* model, const char* text);
void vxEditGetName(ModelImage* model, char* buffer);

// 0 when the selection can be merged (the merged face is then written into the
// model), 1 when not. A three-item merge turns the first item into the face to drop.
int32_t vxEditCheckMerge(ModelImage* model, int32_t count, SelectionItem* items);

// The edits that change the model's size build a new image from the old one
// (which they never change): null when the selection does not fit or the new
// image cannot be had. The new image is relocated, textures still unbound.
ModelImage* vxEditDivideFace(ModelImage* model, int32_t count, const SelectionItem* items);
ModelImage* vxEditMergeFaces(ModelImage* model, int32_t count, SelectionItem* items);
ModelImage* vxEditSplitFace(ModelImage* model, int32_t count, const SelectionItem* items);
