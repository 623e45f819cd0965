// Shared pieces of the editor's landscape core: the desktop pixel format, the
// report path, the traced allocator wrapper, the busy cursor, bounded
// little-endian file access, and the state the landscape reads from the
// editor's windows (check boxes, scroll bars, folders). Plain C++, no Qt.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace land {

// ---------------------------------------------------------------- pixel format
struct PixelChannel {
  uint32_t mask = 0;
  int shift = 0;  // zero bits below the mask
  int loss = 0;   // 8 minus the mask's bit count
};
struct DesktopPixelFormat {
  PixelChannel red, green, blue;
  bool set = false;
};
extern DesktopPixelFormat g_desktop;

// An 8-bit colour in the desktop's 16-bit format.
uint16_t DesktopPixel(uint8_t r, uint8_t g, uint8_t b);
// A 16-bit desktop pixel expanded to 8 bits per channel.
void DesktopToRgb(uint16_t pixel, uint8_t& r, uint8_t& g, uint8_t& b);

// ---------------------------------------------------------------- reports
// A report that the system sends to its silent box: logged on stderr and kept
// for whoever asks (the shell's log window, the tests).
void Report(const char* tag, const char* format, ...) __attribute__((format(printf, 2, 3)));
std::vector<std::string>& Reports();
// A visible box (OK only). Returns the box's answer.
int ShowBox(const std::string& text, const std::string& caption);
// OK / Cancel: true for OK.
bool AskOkCancel(const std::string& text, const std::string& caption);
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// ---------------------------------------------------------------- traced memory
// Every landscape, export and clipboard block goes through the AI library's
// traced allocator with the editor's memory id. A failed allocation is
// reported and gives null; callers check it.
constexpr int kEditorMemoryId = 0x30001;
void* TracedAlloc(uint64_t bytes, const char* file, const char* variable, const char* type);
void TracedFree(void* block, const char* file, const char* variable);

template <class T>
class TracedArray {
 public:
  TracedArray() = default;
  TracedArray(const TracedArray&) = delete;
  TracedArray& operator=(const TracedArray&) = delete;
  ~TracedArray() { reset(); }
  // Allocates count elements; false (and empty) when it cannot.
  bool allocate(uint64_t count, const char* file, const char* variable, const char* type) {
    reset();
    if (count == 0) return true;
    if (count > UINT64_MAX / sizeof(T)) return false;
    data_ = static_cast<T*>(TracedAlloc(count * sizeof(T), file, variable, type));
    if (!data_) return false;
    count_ = count;
    file_ = file;
    variable_ = variable;
    return true;
  }
  void reset() {
    if (data_) TracedFree(data_, file_, variable_);
    data_ = nullptr;
    count_ = 0;
  }
  T* data() const { return data_; }
  uint64_t size() const { return count_; }
  T& operator[](uint64_t i) const { return data_[i]; }
  explicit operator bool() const { return data_ != nullptr; }

 private:
  T* data_ = nullptr;
  uint64_t count_ = 0;
  const char* file_ = "";
  const char* variable_ = "";
};

// ---------------------------------------------------------------- busy cursor
void BusyCursor(int on);
int BusyCount();

// ---------------------------------------------------------------- files
// Whole file into memory; false when it cannot be opened or is larger than limit.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out, uint64_t limit = 1ull << 31);
// Writes through a temporary file beside the target and renames it, so a
// failed write keeps the old file.
bool WriteFileReplacing(const std::string& path, const void* data, size_t size);
inline bool WriteFileReplacing(const std::string& path, const std::vector<uint8_t>& data) {
  return WriteFileReplacing(path, data.data(), data.size());
}
// A system path ("\" separators, any case) on this machine.
std::string SysPath(const std::string& path);
std::string Lower(std::string s);

// Bounded little-endian reading of a byte block.
class ByteReader {
 public:
  ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  explicit ByteReader(const std::vector<uint8_t>& v) : data_(v.data()), size_(v.size()) {}
  bool has(uint64_t n) const { return pos_ <= size_ && n <= size_ - pos_; }
  bool skip(uint64_t n) { if (!has(n)) return false; pos_ += n; return true; }
  bool seek(uint64_t p) { if (p > size_) return false; pos_ = p; return true; }
  size_t pos() const { return pos_; }
  size_t size() const { return size_; }
  bool u8(uint8_t& v) { if (!has(1)) return false; v = data_[pos_++]; return true; }
  bool u16(uint16_t& v) {
    if (!has(2)) return false;
    v = static_cast<uint16_t>(data_[pos_] | data_[pos_ + 1] << 8);
    pos_ += 2;
    return true;
  }
  bool i16(int16_t& v) { uint16_t u; if (!u16(u)) return false; v = static_cast<int16_t>(u); return true; }
  bool u32(uint32_t& v) {
    if (!has(4)) return false;
    v = static_cast<uint32_t>(data_[pos_]) | static_cast<uint32_t>(data_[pos_ + 1]) << 8 |
        static_cast<uint32_t>(data_[pos_ + 2]) << 16 | static_cast<uint32_t>(data_[pos_ + 3]) << 24;
    pos_ += 4;
    return true;
  }
  bool i32(int32_t& v) { uint32_t u; if (!u32(u)) return false; v = static_cast<int32_t>(u); return true; }
  bool bytes(void* out, size_t n) {
    if (!has(n)) return false;
    if (n) std::memcpy(out, data_ + pos_, n);
    pos_ += n;
    return true;
  }
  const uint8_t* here() const { return data_ + pos_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// Little-endian writing into a growing block.
class ByteWriter {
 public:
  std::vector<uint8_t> out;
  void u8(uint8_t v) { out.push_back(v); }
  void u16(uint16_t v) { out.push_back(v & 0xFF); out.push_back(v >> 8); }
  void i16(int16_t v) { u16(static_cast<uint16_t>(v)); }
  void u32(uint32_t v) { for (int i = 0; i < 4; ++i) out.push_back((v >> (8 * i)) & 0xFF); }
  void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
  void bytes(const void* p, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    out.insert(out.end(), b, b + n);
  }
  void zeros(size_t n) { out.insert(out.end(), n, 0); }
};

inline void PutU16(uint8_t* p, uint16_t v) { p[0] = v & 0xFF; p[1] = v >> 8; }
inline void PutU32(uint8_t* p, uint32_t v) { for (int i = 0; i < 4; ++i) p[i] = (v >> (8 * i)) & 0xFF; }
inline uint16_t GetU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t GetU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// ---------------------------------------------------------------- window state
// What the landscape reads of the editor's windows. The Qt shell sets these
// from its controls; headless callers and tests set them directly.
struct EditorControls {
  // tool window
  bool cbTexObj = false;
  bool cbAutoLink = true;
  bool showCombinations = false;  // "CheckBox1"
  bool showOverlay = true;        // "CheckBox2"
  bool showObjects = true;        // "CheckBox3"
  bool cbHeightMap = false;
  bool cbDispScan = false;
  bool cbShading = true;
  bool cbCopyLayer0 = true, cbCopyLayer2 = true, cbCopyLayer3 = true;
  bool btIllegalCombEnabled = false;
  // main window
  int mapZoomFactor = 1;     // "Map 1x1" .. "Map 3x3"
  bool gridChecked = false;  // "Grid"
  int shadingScale = 1;      // shading-scale track bar
  bool cropGround = true, cropStreetShadow = true, cropObjects = true;
  std::string landscapeSizeLabel, dateLabel;
  // map view
  int scrollBarZ = 25;
  int scrollX = 0, scrollY = 0, scrollMaxX = 0, scrollMaxY = 0;
  // map generator window
  bool enableVariations = false;
};
extern EditorControls g_controls;

// Hooks into the editor's windows; unset hooks do nothing.
struct EditorHooks {
  std::function<void(int withLandscape)> redrawMap;  // TMapForm::anzeige
  std::function<void()> refreshProject;
  std::function<void()> refreshPalette;
  std::function<void(bool busy)> setCursor;
  std::function<void(const std::string& text)> progressText;
};
extern EditorHooks g_hooks;

// Folders fixed by the theatre choice and the install.
struct EditorFolders {
  std::string editorDir;      // holds EditDirs\...
  std::string objectDir;      // the theatre's model folder
  std::string scapeDir;       // where the final landscape data go (with trailing separator)
  std::string dataDir;        // data folder 0 (AISettings.INI)
  std::string textureSetName; // e.g. "NormandyS"
};
extern EditorFolders g_folders;

// The project's file paths that the landscape records (the project unit
// saves them).
struct ProjectPaths {
  std::string bmpPath, scpPath, mgsPath, txsPath, obsPath;
  bool fileLoaded = false;
};
extern ProjectPaths g_project;

void RedrawMap(int withLandscape);
void RefreshProject();

}  // namespace land
