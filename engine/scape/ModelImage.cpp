// .vxf model images: a model file is read whole into one block and its file
// offsets are turned into arena addresses in place. Every offset, count and
// index is checked against the file before anything is relocated.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "vxscape.h"

namespace {

// The checks below read fields at literal byte offsets (object records start at kHeaderSize, LOD
// records at 224 inside each), so these sizes must equal the layout in the file. A change to
// ModelImage or ModelObject has to be carried into those offsets too.
constexpr size_t kHeaderSize = sizeof(ModelImage);
constexpr size_t kObjectSize = sizeof(ModelObject);
// Loading moves the texture block up by at most 255 bytes to align it, so 256 extra bytes behind
// the file's contents hold any shift.
constexpr size_t kSpare = 256;

// A face whose texture word is a tile address in the model's own texture block
// (in the file: a file offset plus the palette number). Colour faces keep
// their colour even when their render mode has texture bits (wireframe).
bool carriesTile(const Face& f) {
  // Relocation, its reverse and rebasing all use this test to pick the words they adjust. They
  // must agree on it, or a word would be moved one way and not back.
  return face::isTextured(f.flags) && !face::isColour(f.flags) && !(f.texture & face::kReference);
}

// ---------------------------------------------------------------- file checks
// Bounded little-endian reads of the raw file; nothing is interpreted in place
// until every check has passed.
class FileView {
 public:
  FileView(const uint8_t* bytes, size_t length) : bytes_(bytes), length_(length) {}
  size_t length() const { return length_; }
  // Comparing against length_ - at, once at is known not to exceed length_, avoids the sum at +
  // size, which could wrap for a huge offset.
  bool has(uint64_t at, uint64_t size) const { return at <= length_ && size <= length_ - at; }
  uint32_t u32(uint64_t at) const {
    // A read past the end gives 0 instead of touching memory, so a caller for whom 0 is a valid
    // value has to check the range itself.
    if (!has(at, 4)) return 0;
    const uint8_t* p = bytes_ + at;
    // The top byte is widened first: a value of 128 or more shifted left by 24 does not fit a
    // signed int.
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
  }
  int32_t i32(uint64_t at) const { return static_cast<int32_t>(u32(at)); }
  uint16_t u16(uint64_t at) const {
    if (!has(at, 2)) return 0;
    return static_cast<uint16_t>(bytes_[at] | bytes_[at + 1] << 8);
  }
  uint8_t u8(uint64_t at) const { return has(at, 1) ? bytes_[at] : 0; }

 private:
  const uint8_t* bytes_;
  size_t length_;
};

// Bounds taken from the header and already checked when the per-object checks use them. LOD arrays
// have to lie between arraysStart and textureOffset.
struct ModelLayout {
  uint32_t objects = 0;
  uint64_t arraysStart = 0;  // first byte after the object records
  uint64_t textureOffset = 0;
  uint64_t textureSize = 0;
};

// A negative detail is left out of the message; otherwise it is the face, order entry, slot or
// child concerned.
std::string describe(const char* what, uint64_t object, int64_t detail = -1) {
  std::string s = what;
  s += " (object " + std::to_string(object);
  if (detail >= 0) s += ", " + std::to_string(detail);
  return s + ")";
}

// One array of the slot: aligned, inside the area between the objects and the texture block.
bool arrayFits(const ModelLayout& m, uint32_t offset, uint64_t bytes, uint32_t align) {
  // An empty array passes whatever its offset, since nothing is read through it.
  if (bytes == 0) return true;
  // offset <= textureOffset is tested before the subtraction, which is unsigned and would
  // otherwise wrap to a huge room.
  return offset % align == 0 && offset >= m.arraysStart && offset <= m.textureOffset &&
         bytes <= m.textureOffset - offset;
}

// Runs after arrayFits has accepted the face array, so the records read here lie inside the file.
// Corner indices are checked against this slot's own vertex count, not the object's.
std::string checkFaces(const FileView& file, const ModelLayout& m, uint32_t facesAt, int32_t faceCount,
                       int32_t vertexCount, uint32_t object) {
  for (int32_t i = 0; i < faceCount; ++i) {
    const uint64_t at = facesAt + 24ull * i;
    const uint32_t flags = file.u32(at + 20);
    const uint32_t word = file.u32(at + 12);
    const int32_t corners = (flags & face::kQuad) ? 4 : 3;
    // The fourth corner is not next to the other three: the texture word sits between them at byte
    // 12. It is checked for quads only, so a triangle may hold any value there.
    const uint64_t cornerAt[4] = {at, at + 4, at + 8, at + 16};
    for (int c = 0; c < corners; ++c) {
      const int32_t v = file.i32(cornerAt[c]);
      if (v < 0 || v >= vertexCount) return describe("face corner outside the vertex array", object, i);
    }
    Face f{};
    f.flags = flags;
    f.texture = word;
    if (carriesTile(f)) {
      if (word < m.textureOffset) return describe("texture word before the texture block", object, i);
      // The low byte of the distance into the block is the palette number and is dropped. With the
      // block at 1000 and a word of 1515, the distance 515 becomes tile start 512, and the block
      // must be at least 768 bytes long.
      const uint64_t tileStart = (word - m.textureOffset) & ~uint64_t{0xFF};
      if (tileStart + 256 > m.textureSize) return describe("texture tile outside the texture block", object, i);
    }
  }
  return {};
}

// The array holds eight lists of faceCount entries, one after another. The top bit of an entry is
// a flag, so only the low 15 bits are compared with the face count; 0x8003 refers to face 3.
std::string checkFaceOrder(const FileView& file, uint32_t orderAt, int32_t faceCount, uint32_t object) {
  for (uint64_t k = 0; k < 8ull * faceCount; ++k) {
    if ((file.u16(orderAt + 2 * k) & 0x7FFF) >= static_cast<uint32_t>(faceCount))
      return describe("face order entry outside the face array", object, static_cast<int64_t>(k));
  }
  return {};
}

std::string checkLod(const FileView& file, const ModelLayout& m, uint64_t lodAt, int32_t objectVertices,
                     uint32_t object) {
  const int32_t faceCount = file.i32(lodAt + 4);
  const int32_t vertexCount = file.i32(lodAt + 16);
  // Negative counts must be refused before the casts below, which would turn them into enormous
  // unsigned sizes.
  if (faceCount < 0 || vertexCount < 0) return describe("negative face or vertex count", object);
  if (vertexCount > objectVertices) return describe("LOD has more vertices than its object", object);
  const uint64_t f = static_cast<uint64_t>(faceCount), v = static_cast<uint64_t>(vertexCount);
  // Byte sizes per element: a face takes 24, a normal or vertex 12, a vertex code 2, and the order
  // lists 16 per face (eight lists of 2-byte entries). The position in this table matters, as
  // entries 0 and 4 are used again below.
  const struct {
    uint32_t offset;
    uint64_t bytes;
    uint32_t align;
  } arrays[] = {
      {file.u32(lodAt + 8), 24 * f, 4},  {file.u32(lodAt + 12), 12 * f, 4},
      {file.u32(lodAt + 20), 12 * v, 4}, {file.u32(lodAt + 24), 12 * v, 4},
      {file.u32(lodAt + 28), 16 * f, 2}, {file.u32(lodAt + 32), 2 * v, 2},
  };
  for (const auto& a : arrays)
    if (!arrayFits(m, a.offset, a.bytes, a.align)) return describe("LOD array outside the file's array area", object);
  // The contents are looked at only after all six arrays are known to fit.
  if (auto e = checkFaces(file, m, arrays[0].offset, faceCount, vertexCount, object); !e.empty()) return e;
  return checkFaceOrder(file, arrays[4].offset, faceCount, object);
}

// Relocation, colour conversion and the wreck paint change every distinct face
// array in place, once each. Two distinct arrays over the same bytes (slots
// that share arrays without being neighbours, or objects that share them)
// would be changed twice: their texture words would no longer address a tile.
std::string checkFaceArraysApart(const FileView& file, const ModelLayout& m) {
  // A half-open byte range of one face array, with the object kept for the message.
  struct Range {
    uint64_t start, end;
    uint32_t object;
  };
  std::vector<Range> ranges;
  for (uint32_t o = 0; o < m.objects; ++o) {
    // The slot records begin 224 bytes into the object. Within a 36-byte slot the face count is at
    // 4 and the face offset at 8. The counts were already found non-negative by checkLod.
    const uint64_t at = kHeaderSize + kObjectSize * o + 224;
    int32_t runFaces = 0;  // face count of the slot that starts the run of shared arrays
    for (int s = 0; s < kModelLods; ++s) {
      const uint32_t faces = file.u32(at + 36ull * s + 8);
      const int32_t count = file.i32(at + 36ull * s + 4);
      // This is the same neighbour test the relocation uses to skip a shared array, so what is
      // accepted here matches what is changed once there.
      if (s > 0 && faces == file.u32(at + 36ull * (s - 1) + 8)) {
        // Only the run's first slot is changed in place: a later slot may not reach further.
        if (count > runFaces) return describe("LOD slot shares a face array but has more faces", o, s);
        // A shared array adds no range of its own, or it would be reported as overlapping itself.
        continue;
      }
      runFaces = count;
      const uint64_t bytes = 24ull * static_cast<uint32_t>(count);
      // Empty arrays occupy no bytes and cannot be changed twice, so two of them may have the same
      // offset.
      if (bytes > 0) ranges.push_back({faces, faces + bytes, o});
    }
  }
  // Once sorted by start, comparing neighbours is enough: if a range reaches into a later one, it
  // also reaches into the one directly after it. Ranges 100-148 and 124-172 are refused, while
  // 100-148 and 148-196 only touch and pass.
  std::sort(ranges.begin(), ranges.end(), [](const Range& a, const Range& b) { return a.start < b.start; });
  for (size_t i = 1; i < ranges.size(); ++i)
    if (ranges[i].start < ranges[i - 1].end) return describe("face arrays of two LOD slots overlap", ranges[i].object);
  return {};
}

std::string checkHierarchy(const FileView& file, const ModelLayout& m) {
  // The chain walk below can reach an object whose own parent has not been checked yet. A wild
  // index then reads through FileView, which stays in bounds, and the outer loop refuses that
  // object when its turn comes.
  auto parentOf = [&](uint32_t o) { return file.i32(kHeaderSize + kObjectSize * o + 88); };
  for (uint32_t o = 0; o < m.objects; ++o) {
    const uint64_t at = kHeaderSize + kObjectSize * o;
    const int32_t parent = parentOf(o);
    // -1 marks an object without a parent. Lower values, indices past the last object and an
    // object that is its own parent are refused.
    if (parent < -1 || parent >= static_cast<int32_t>(m.objects) || parent == static_cast<int32_t>(o))
      return describe("parent index out of range", o);
    const int32_t children = file.i32(at + 92);
    if (children < 0 || children > kMaxChildren) return describe("child count out of range", o);
    for (int32_t c = 0; c < children; ++c) {
      const int32_t child = file.i32(at + 96 + 4ull * c);
      if (child < 0 || child >= static_cast<int32_t>(m.objects)) return describe("child index out of range", o, c);
    }
    // A parent chain must end: the transform walks it.
    int32_t up = parent;
    // A chain without repeats visits fewer than m.objects parents. With two objects that name each
    // other, the walk is still going at step 2 and is reported as a loop.
    for (uint32_t steps = 0; up >= 0; ++steps) {
      if (steps >= m.objects) return describe("parent chain loops", o);
      up = parentOf(static_cast<uint32_t>(up));
    }
  }
  return {};
}

}  // namespace

// Returns an empty string for an acceptable file, otherwise the first problem found. The order
// matters: the header bounds are settled first, then the arrays of each slot, and the overlap and
// hierarchy checks rely on both.
std::string vxCheckModelFile(const uint8_t* bytes, size_t length) {
  const FileView file(bytes, length);
  if (length < kHeaderSize) return "file shorter than its header";
  ModelLayout m;
  m.objects = file.u32(4);
  if (m.objects == 0) return "no objects";
  // Dividing the remaining length avoids multiplying an unchecked count by the record size, and it
  // also proves that every object record lies inside the file.
  if (m.objects > (length - kHeaderSize) / kObjectSize) return "object count beyond the end of the file";
  m.arraysStart = kHeaderSize + kObjectSize * m.objects;
  const int32_t textureOffset = file.i32(12), textureSize = file.i32(16);
  if (textureOffset < 0 || textureSize < 0) return "negative texture block offset or size";
  m.textureOffset = static_cast<uint64_t>(textureOffset);
  m.textureSize = static_cast<uint64_t>(textureSize);
  if (m.textureOffset < m.arraysStart) return "texture block overlaps the object records";
  if (!file.has(m.textureOffset, m.textureSize)) return "texture block beyond the end of the file";

  const int32_t totalVertices = file.i32(8);
  if (totalVertices < 0) return "negative total vertex count";
  // Summed in 64 bits, as many large 32-bit counts could overflow. A total above the sum is
  // accepted; only a smaller one is refused.
  int64_t sum = 0;
  for (uint32_t o = 0; o < m.objects; ++o) {
    const uint64_t at = kHeaderSize + kObjectSize * o;
    const int32_t vertices = file.i32(at + 84);
    if (vertices < 0) return describe("negative vertex count", o);
    sum += vertices;
    for (int s = 0; s < kModelLods; ++s)
      if (auto e = checkLod(file, m, at + 224 + 36ull * s, vertices, o); !e.empty()) return e;
  }
  if (sum > totalVertices) return "object vertex counts exceed the model's total";
  if (auto e = checkFaceArraysApart(file, m); !e.empty()) return e;
  return checkHierarchy(file, m);
}

// ---------------------------------------------------------------- relocation

void vxRelocateModel(ModelImage* image, uint32_t shift) {
  // Turns file offsets into arena addresses by adding the block's own address. It must run exactly
  // once on an image in file form: a second run would add the base again. The shift is how far the
  // texture block is to move up, and 0 leaves it in place.
  const uint32_t base = plat::arenaOffset(image);
  ModelObject* objects = image->objects();
  const char* name0 = objects[0].name;
  auto isAorB = [](char c) { c = static_cast<char>(std::toupper(static_cast<unsigned char>(c))); return c == 'A' || c == 'B'; };
  // The margin box is computed only when the first two characters of object 0's name are each A or
  // B in either case, such as "ab" or "BA". Other models keep the box from the file.
  const bool marginRule = isAorB(name0[0]) && isAorB(name0[1]);
  bool vertexShaded = false;

  for (uint32_t o = 0; o < image->objectCount; ++o) {
    ModelObject& obj = objects[o];
    for (int s = 0; s < kModelLods; ++s) {
      ModelLod& lod = obj.lods[s];
      for (Ptr32<void>* p : {reinterpret_cast<Ptr32<void>*>(&lod.faces), reinterpret_cast<Ptr32<void>*>(&lod.faceNormals),
                             reinterpret_cast<Ptr32<void>*>(&lod.vertices), reinterpret_cast<Ptr32<void>*>(&lod.vertexNormals),
                             reinterpret_cast<Ptr32<void>*>(&lod.faceOrder), reinterpret_cast<Ptr32<void>*>(&lod.vertexCodes)})
        p->off += base;
      // Pointers are per slot and were all adjusted above, but a face array shared with the
      // previous slot has had its words adjusted already. Both pointers are relocated by now, so
      // they compare correctly.
      if (s > 0 && lod.faces.off == obj.lods[s - 1].faces.off) continue;
      Face* faces = lod.faces.get();
      for (int32_t i = 0; i < lod.faceCount; ++i) {
        // Block address and shift are added together, since the block itself moves only at the
        // end. With the image at 0x1000, the block at offset 0x2C8 and a shift of 0x38, the word
        // 0x4CB becomes 0x1503: tile 0x1500, palette 3.
        if (carriesTile(faces[i])) faces[i].texture += base + shift;
        if (face::isVertexShaded(faces[i].flags)) vertexShaded = true;
      }
      int32_t mins[3] = {kBoundsStartMin, kBoundsStartMin, kBoundsStartMin};
      int32_t maxs[3] = {kBoundsStartMax, kBoundsStartMax, kBoundsStartMax};
      const FixVector* v = lod.vertices.get();
      for (int32_t i = 0; i < lod.vertexCount; ++i) {
        const int32_t c[3] = {v[i].x, v[i].y, v[i].z};
        for (int k = 0; k < 3; ++k) {
          mins[k] = std::min(mins[k], c[k]);
          maxs[k] = std::max(maxs[k], c[k]);
        }
      }
      if (marginRule) {
        for (int k = 0; k < 3; ++k) {
          // The margin is applied in unsigned arithmetic, where a result beyond the 32-bit range
          // wraps instead of being undefined.
          obj.box[2 * k] = static_cast<int32_t>(static_cast<uint32_t>(mins[k]) - kBoxMargin);
          obj.box[2 * k + 1] = static_cast<int32_t>(static_cast<uint32_t>(maxs[k]) + kBoxMargin);
        }
      }
    }
  }
  if (shift != 0) {
    char* block = image->base() + image->textureBlockOffset;
    // Source and destination overlap whenever the block is longer than the shift, hence memmove.
    std::memmove(block + shift, block, static_cast<size_t>(image->textureBlockSize));
    // The gap in front of the moved block is cleared, so saved files are reproducible.
    std::memset(block, 0, shift);
    // Later address calculations and the image size use this offset, so it must follow the moved
    // block.
    image->textureBlockOffset += static_cast<int32_t>(shift);
  }
  image->vertexShading = vertexShaded ? 1 : 0;
}

// Turns addresses back into offsets for saving. The texture block is not moved back: its offset
// already includes the load's shift, so subtracting only the base leaves words that fit the stored
// offset. Afterwards the slot pointers cannot be followed until vxRelocateModel has run again.
void vxUnrelocateModel(ModelImage* image) {
  const uint32_t base = plat::arenaOffset(image);
  for (uint32_t o = 0; o < image->objectCount; ++o) {
    ModelObject& obj = image->object(o);
    for (int s = 0; s < kModelLods; ++s) {
      ModelLod& lod = obj.lods[s];
      // The comparison needs both pointers in the same form, one more reason why the pointers are
      // turned back in a separate loop.
      const bool distinct = s == 0 || lod.faces.off != obj.lods[s - 1].faces.off;
      if (distinct) {
        Face* faces = lod.faces.get();
        for (int32_t i = 0; i < lod.faceCount; ++i)
          if (carriesTile(faces[i])) faces[i].texture -= base;
      }
    }
    // Pointers are turned back only after every slot's faces have been visited.
    for (int s = 0; s < kModelLods; ++s) {
      ModelLod& lod = obj.lods[s];
      lod.faces.off -= base;
      lod.faceNormals.off -= base;
      lod.vertices.off -= base;
      lod.vertexNormals.off -= base;
      lod.faceOrder.off -= base;
      lod.vertexCodes.off -= base;
    }
  }
}

// Called on a byte copy that already lies at its new address, with delta being new address minus
// old. A negative delta works through unsigned wraparound. It has to be a multiple of 256, or
// adding it would alter the palette number in the low byte of each texture word.
void vxRebaseModel(ModelImage* image, int32_t delta) {
  const uint32_t d = static_cast<uint32_t>(delta);
  // Rebuilds where the source's texture block lies. For a source at 0x10000 copied to 0x30000 with
  // block offset 0x300, the old block starts at 0x10300, and a word 0x10503 inside it becomes
  // 0x30503. Words that point elsewhere, such as at a material texture, stay as they are.
  const uint32_t oldBlock = plat::arenaOffset(image) - d + static_cast<uint32_t>(image->textureBlockOffset);
  const uint32_t oldEnd = oldBlock + static_cast<uint32_t>(image->textureBlockSize);
  for (uint32_t o = 0; o < image->objectCount; ++o) {
    ModelObject& obj = image->object(o);
    for (int s = 0; s < kModelLods; ++s) {
      ModelLod& lod = obj.lods[s];
      lod.faces.off += d;
      lod.faceNormals.off += d;
      lod.vertices.off += d;
      lod.vertexNormals.off += d;
      lod.faceOrder.off += d;
      lod.vertexCodes.off += d;
      if (s > 0 && lod.faces.off == obj.lods[s - 1].faces.off) continue;
      // Words that address the source's own texture block follow the copy,
      // so the copy never depends on the source staying alive.
      Face* faces = lod.faces.get();
      for (int32_t i = 0; i < lod.faceCount; ++i) {
        const uint32_t tile = faces[i].texture & ~0xFFu;
        if (carriesTile(faces[i]) && tile >= oldBlock && tile < oldEnd) faces[i].texture += d;
      }
    }
  }
}

// The texture block comes last in the image, so its end is the size. This includes the load's
// alignment shift but not the spare bytes.
uint32_t vxModelImageSize(const ModelImage* image) {
  return static_cast<uint32_t>(image->textureBlockOffset) + static_cast<uint32_t>(image->textureBlockSize);
}

uint32_t vxModelTextureBlock(ModelImage* image) {
  // Rounds up to the next multiple of 256. After a load the block is already aligned and the
  // address stays unchanged.
  return (plat::arenaOffset(image) + static_cast<uint32_t>(image->textureBlockOffset) + 255u) & ~255u;
}

// ---------------------------------------------------------------- load, save, free

namespace {

// Sets the hidden flag at load for kinds 11 and 91 to 105; vxShowObjectsOfKind clears it again for
// one kind.
void hideOptionalFittings(ModelImage* image) {
  for (uint32_t o = 0; o < image->objectCount; ++o) {
    ModelObject& obj = image->object(o);
    if ((obj.kind >= 91 && obj.kind <= 105) || obj.kind == 11) obj.objectFlags |= kObjectHidden;
  }
}

// Makes every footprint wind one way (corners 0,1 and 2,3 swap otherwise).
void windFootprints(ModelImage* image) {
  for (uint32_t o = 0; o < image->objectCount; ++o) {
    ModelObject& obj = image->object(o);
    auto diff16 = [](int32_t a, int32_t b) {  // (a - b) >> 4 in 32 bits
      // Subtracting as unsigned lets extreme coordinates wrap without undefined behaviour. The
      // shift by 4 then makes the factors smaller before they are multiplied.
      return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)) >> 4;
    };
    auto product = [](int32_t a, int32_t b) {
      return static_cast<int32_t>(static_cast<uint64_t>((static_cast<int64_t>(a) * b) >> 16));
    };
    // t1 - t2 is the cross product of the edges from corner 0 to corners 1 and 2, and its sign
    // gives the winding. For corners (max,max), (min,max), (max,min), t1 is a product of two
    // negatives and t2 is zero, so nothing is swapped. A zero result also leaves the corners
    // alone.
    const int32_t t1 = product(diff16(obj.cornerX[1], obj.cornerX[0]), diff16(obj.cornerY[2], obj.cornerY[0]));
    const int32_t t2 = product(diff16(obj.cornerX[2], obj.cornerX[0]), diff16(obj.cornerY[1], obj.cornerY[0]));
    if (static_cast<int32_t>(static_cast<uint32_t>(t1) - static_cast<uint32_t>(t2)) < 0) {
      std::swap(obj.cornerX[0], obj.cornerX[1]);
      std::swap(obj.cornerY[0], obj.cornerY[1]);
      std::swap(obj.cornerX[2], obj.cornerX[3]);
      std::swap(obj.cornerY[2], obj.cornerY[3]);
    }
  }
}

// The file's 15-bit colour from a converted screen colour (the loader keeps
// four bits of each component, so this is exact for loaded colours).
uint32_t fileColourOf(uint32_t screen) {
  const uint32_t r = vxUnpackChannel(screen, 0) >> 3, g = vxUnpackChannel(screen, 1) >> 3,
                 b = vxUnpackChannel(screen, 2) >> 3;
  // Packs five bits per component with channel 0 lowest. A component of 9 was loaded as 72, and 72
  // >> 3 gives 9 again.
  return (r & 0x1F) | (g & 0x1F) << 5 | (b & 0x1F) << 10;
}

// Follows the face pointers, so it has to run before vxUnrelocateModel turns them into offsets.
void colourFacesToFileForm(ModelImage* image) {
  forEachDistinctLod(image, [](ModelObject&, ModelLod& lod) {
    Face* faces = lod.faces.get();
    for (int32_t i = 0; i < lod.faceCount; ++i)
      if (face::isColour(faces[i].flags)) faces[i].texture = fileColourOf(faces[i].texture);
  });
}

}  // namespace

ModelImage* vxLoadModelBytes(const uint8_t* bytes, size_t length, const char* what) {
  // Everything after this line follows offsets and indices without further tests, so no byte may
  // be used before the check has passed.
  if (const std::string problem = vxCheckModelFile(bytes, length); !problem.empty()) {
    vxAddToLog("Error vxLoadModelFile", (std::string(what ? what : "") + ": " + problem).c_str());
    return nullptr;
  }
  auto* image = static_cast<ModelImage*>(vxAllocPages256(length + kSpare, ID_LOADMESHOBJ));
  if (!image) return nullptr;
  std::memcpy(image, bytes, length);
  std::memset(image->base() + length, 0, kSpare);
  // This step and the next touch only the object records, so they can run before the pointers are
  // relocated. Colour conversion follows pointers and has to come after.
  hideOptionalFittings(image);
  windFootprints(image);
  const uint32_t at = plat::arenaOffset(image) + static_cast<uint32_t>(image->textureBlockOffset);
  // The shift needed to bring the block to a multiple of 256, leaving the low byte of each tile
  // address free for the palette number. An address of 0x12C8 gives 256 - 200 = 56; the outer
  // remainder turns 256 into 0 for a block that is already aligned.
  vxRelocateModel(image, (256 - at % 256) % 256);
  vxConvertModelColours(image);
  return image;
}

// A null name or a file that does not open gives null without a log entry; contents that fail the
// check are logged by vxLoadModelBytes.
ModelImage* vxLoadModelFile(const char* fileName) {
  if (!fileName) return nullptr;
  std::ifstream in(plat::resolvePath(fileName), std::ios::binary);
  if (!in) return nullptr;
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return vxLoadModelBytes(bytes.data(), bytes.size(), fileName);
}

// Converts the live image to file form, writes it and converts it back, so the image must not be
// used by anything else meanwhile. The result is -1 when no file could be opened, otherwise what
// fclose returns.
int vxSaveModelFile(const char* fileName, ModelImage* image) {
  colourFacesToFileForm(image);
  vxUnrelocateModel(image);
  int result = -1;
  if (FILE* f = fileName ? std::fopen(plat::resolvePath(fileName).c_str(), "wb") : nullptr) {
    std::fwrite(image, 1, vxModelImageSize(image), f);
    result = std::fclose(f);
  }
  // Runs even when nothing was written, because the image was already in file form. The shift is 0
  // since the block still stands at its aligned place, and colours follow once the pointers are
  // usable again.
  vxRelocateModel(image, 0);
  vxConvertModelColours(image);
  return result;
}

ModelImage* vxCopyModel(const ModelImage* image) {
  const uint32_t size = vxModelImageSize(image);
  auto* copy = static_cast<ModelImage*>(vxAllocPages256(size + kSpare, ID_LOADMESHOBJ));
  if (!copy) return nullptr;
  // The source block holds size bytes and its spare ones only as far as the
  // load left them: after a texture-block shift the spare is partly used up.
  std::memcpy(copy, image, size);
  std::memset(copy->base() + size, 0, kSpare);
  vxRebaseModel(copy, static_cast<int32_t>(plat::arenaOffset(copy) - plat::arenaOffset(image)));
  return copy;
}

void vxFreeModel(ModelImage* image) {
  if (!image) return;
  // This call is given the image, so it has to come before its pages are released.
  vxForgetModelTextures(image);
  vxFreePages256(image);
}

// ---------------------------------------------------------------- whole-model operations

void vxConvertModelColours(ModelImage* image) {
  // Expects file colours and must run once per relocation: a second run would read the packed
  // screen colour as a 15-bit one. Going through distinct arrays keeps shared faces from being
  // converted twice.
  forEachDistinctLod(image, [](ModelObject&, ModelLod& lod) {
    Face* faces = lod.faces.get();
    for (int32_t i = 0; i < lod.faceCount; ++i) {
      if (!face::isColour(faces[i].flags)) continue;
      const uint32_t c = faces[i].texture;
      // Takes the low four bits of each 5-bit component and multiplies by 8, so a component of 9
      // becomes 72 and the highest result is 120.
      const uint32_t rgb = (c & 0xF) * 8 | ((c >> 5) & 0xF) * 8 << 8 | ((c >> 10) & 0xF) * 8 << 16;
      faces[i].texture = vxPackColour(rgb);
    }
  });
}

void vxSetModelFlatColour(ModelImage* image, int r, int g, int b) {
  // Each component is cut to its low byte, so 256 counts as 0. The packing is done once for all
  // faces.
  const uint32_t packed = vxPackColour((r & 0xFF) | (g & 0xFF) << 8 | (b & 0xFF) << 16);
  forEachDistinctLod(image, [packed](ModelObject&, ModelLod& lod) {
    Face* faces = lod.faces.get();
    for (int32_t i = 0; i < lod.faceCount; ++i)
      if (face::isColour(faces[i].flags)) faces[i].texture = packed;
  });
}

void vxPaintModelWreck(ModelImage* image) {
  const uint32_t wreck = vxMaterialTexture(42);
  // Without the material the model is left wholly unchanged, normals included.
  if (wreck == 0) return;
  constexpr FixVector kFlat{0x20000, 0x20000, 0x20000};
  forEachDistinctLod(image, [wreck, &kFlat](ModelObject&, ModelLod& lod) {
    std::fill_n(lod.faceNormals.get(), lod.faceCount, kFlat);
    std::fill_n(lod.vertexNormals.get(), lod.vertexCount, kFlat);
    Face* faces = lod.faces.get();
    for (int32_t i = 0; i < lod.faceCount; ++i) {
      // Such faces keep their texture and flags, although their normals have been replaced above.
      if (face::hasBothTextureBits(faces[i].flags)) continue;
      faces[i].texture = wreck;
      faces[i].flags = (faces[i].flags | face::kDoubleSided) & ~face::kRepeatMask;
    }
  });
}

// Copies face normals, texture words, flags and vertex normals, which are the things
// vxPaintModelWreck changes. Vertex positions and face corners in the target stay as they are.
void vxCopyModelGeometry(ModelImage* target, ModelImage* fresh) {
  if (target->objectCount != fresh->objectCount) {
    vxAddToLog("Error vxCopyModelGeometry", "models differ in their objects");
    return;
  }
  for (uint32_t o = 0; o < target->objectCount; ++o) {
    ModelObject& t = target->object(o);
    const ModelObject& f = fresh->object(o);
    for (int s = 0; s < kModelLods; ++s) {
      if (s > 0 && t.lods[s].faces.off == t.lods[s - 1].faces.off) continue;
      const ModelLod& tl = t.lods[s];
      const ModelLod& fl = f.lods[s];
      if (tl.faceCount != fl.faceCount || tl.vertexCount != fl.vertexCount) {
        vxAddToLog("Error vxCopyModelGeometry", "models differ in their counts");
        // Only this slot is skipped; the remaining slots and objects are still copied.
        continue;
      }
      std::copy_n(fl.faceNormals.get(), fl.faceCount, tl.faceNormals.get());
      Face* tf = tl.faces.get();
      const Face* ff = fl.faces.get();
      for (int32_t i = 0; i < tl.faceCount; ++i) {
        // The target's own flags decide, matching the faces the wreck paint left alone.
        if (face::hasBothTextureBits(tf[i].flags)) continue;
        tf[i].texture = ff[i].texture;
        tf[i].flags = ff[i].flags;
      }
      std::copy_n(fl.vertexNormals.get(), fl.vertexCount, tl.vertexNormals.get());
    }
  }
}

void vxCollectTrackFaces(ModelImage* image, int* countF, Face** listF, int* countG, Face** listG,
                         int* animation) {
  // Returns before writing anything, so the caller has to set both counts and the animation
  // beforehand.
  if (vxMaterialTexture(42) == 0) return;
  int nf = 0, ng = 0;
  forEachDistinctLod(image, [&](ModelObject&, ModelLod& lod) {
    Face* faces = lod.faces.get();
    for (int32_t i = 0; i < lod.faceCount; ++i) {
      const uint32_t attr = face::attribute(faces[i].flags);
      // Each list needs room for kMaxTrackFaces pointers, and faces beyond that are dropped. The
      // pointers lead into the image's face arrays and are valid only as long as the image is.
      if (attr == face::kTrackF && nf < kMaxTrackFaces) listF[nf++] = &faces[i];
      if (attr == face::kTrackG && ng < kMaxTrackFaces) listG[ng++] = &faces[i];
    }
  });
  // The first F face stands for the whole list. Without one, the caller's animation value is left
  // unchanged.
  if (nf > 0) *animation = vxFindTextureAnim(listF[0]->texture);
  *countF = nf;
  *countG = ng;
}

void vxSetTrackFrame(ModelImage*, int count, Face** list, int animation, uint32_t frame) {
  if (animation == -1) return;
  const uint32_t w = vxTextureAnimFrame(animation, frame);
  if (w == 0) return;
  // The face's low byte, its palette number, is kept while the tile changes: a frame word of
  // 0x1500 on a face holding 0x1203 gives 0x1503.
  for (int i = 0; i < count; ++i) list[i]->texture = w | (list[i]->texture & 0xFF);
}

void vxShowObjectsOfKind(ModelImage* image, int code) {
  for (uint32_t o = 0; o < image->objectCount; ++o)
    if (image->object(o).kind == code) image->object(o).objectFlags &= static_cast<uint8_t>(~kObjectHidden);
}

// Sets the footprint to the x and y bounds of the slot 0 vertices; z plays no part. Without
// vertices the start constants themselves end up in the corners.
void vxMapObjectBounds(ModelObject* object) {
  int32_t minX = kBoundsStartMin, maxX = kBoundsStartMax, minY = kBoundsStartMin, maxY = kBoundsStartMax;
  const ModelLod& lod = object->lods[0];
  const FixVector* v = lod.vertices.get();
  for (int32_t i = 0; i < lod.vertexCount; ++i) {
    minX = std::min(minX, v[i].x);
    maxX = std::max(maxX, v[i].x);
    minY = std::min(minY, v[i].y);
    maxY = std::max(maxY, v[i].y);
  }
  // Corner order is (max,max), (min,max), (max,min), (min,min), the winding windFootprints leaves
  // alone. Corners 1 and 2 are both neighbours of corner 0, and 3 is opposite.
  const int32_t xs[4] = {maxX, minX, maxX, minX}, ys[4] = {maxY, maxY, minY, minY};
  std::copy_n(xs, 4, object->cornerX);
  std::copy_n(ys, 4, object->cornerY);
}

// Cross product of the edges v0-v1 and v0-v2, scaled to length 0x10000. Exchanging v1 and v2 turns
// the normal round.
void vxFaceNormal(FixVector* out, const FixVector& v0, const FixVector& v1, const FixVector& v2) {
  // Shifting by 8 instead of 16 keeps more bits for small faces: edges of 0x1000 along x and y
  // give 0x10000 here, where a shift of 16 would leave 0x100. The larger scale cancels out in the
  // division by the length.
  auto mul8 = [](int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint64_t>((static_cast<int64_t>(a) * b) >> 8));
  };
  auto sub = [](int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
  };
  const int32_t ax = sub(v1.x, v0.x), ay = sub(v1.y, v0.y), az = sub(v1.z, v0.z);
  const int32_t bx = sub(v2.x, v0.x), by = sub(v2.y, v0.y), bz = sub(v2.z, v0.z);
  const FixVector n{sub(mul8(ay, bz), mul8(az, by)), sub(mul8(az, bx), mul8(ax, bz)), sub(mul8(ax, by), mul8(ay, bx))};
  const int32_t length =
      vxFixSqrt(vxFixAdd(vxFixAdd(vxFixMul(n.x, n.x), vxFixMul(n.y, n.y)), vxFixMul(n.z, n.z)));
  // Edges that are parallel, zero or very short give no usable direction, so the normal becomes
  // zero. This also keeps a zero length away from the division.
  if (length < 65) {
    *out = {0, 0, 0};
    return;
  }
  // The shift is done in 64 bits, as a component moved up by 16 would not fit 32.
  auto div = [length](int32_t c) { return static_cast<int32_t>((static_cast<int64_t>(c) << 16) / length); };
  *out = {div(n.x), div(n.y), div(n.z)};
}
