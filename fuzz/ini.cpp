// The INI layer: string and integer reads with any buffer size, writes and
// deletions, each checked by reading back.
//   input: the INI file | a stream of operations
#include <cstring>

#include "FuzzSupport.h"
#include "platform/Platform.h"

namespace {

// Limits a name to 1 to 24 ASCII letters, digits, '_' or '.', so it holds no bracket, '=', blank
// or line break that would change how its line splits.
bool plainName(const std::string& name) {
  if (name.empty() || name.size() > 24) return false;
  for (char c : name)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.'))
      return false;
  return true;
}

// Cuts blanks, tabs and CRs from both ends, which also drops the CR of a CRLF line; a text of
// nothing else comes back empty, because b runs up to e.
std::string trimmed(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
  return s.substr(b, e - b);
}

std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

// Section and key names of the file, plus a few of our own.
void collectNames(const std::string& file, std::vector<std::string>& sections, std::vector<std::string>& keys) {
  // The fixed names keep both lists filled even for an empty file, so the modulo that picks a name
  // never divides by zero.
  sections = {"Misc", "NetTest", "Fuzz"};
  keys = {"Key", "Value", "Exp0"};
  size_t from = 0;
  while (from < file.size()) {
    size_t end = file.find('\n', from);
    // A last line without a newline ends at the end of the file; from then becomes size + 1 and
    // the loop stops.
    if (end == std::string::npos) end = file.size();
    const std::string line = trimmed(file.substr(from, end - from));
    from = end + 1;
    if (line.size() > 2 && line.front() == '[') {
      // "[Misc]" has its ']' at 5, so four characters are taken. Without a ']' the count is huge
      // and substr takes the rest of the line.
      const std::string name = trimmed(line.substr(1, line.find(']') - 1));
      if (plainName(name)) sections.push_back(name);
    } else if (size_t eq = line.find('='); eq != std::string::npos) {
      // Keys are kept without their section, so the operations also try pairs the file does not
      // hold.
      const std::string key = trimmed(line.substr(0, eq));
      if (plainName(key)) keys.push_back(key);
    }
  }
}

std::string readString(const std::string& section, const std::string& key, const char* def, size_t outSize,
                       const std::string& path) {
  // Eight spare bytes behind the stated size keep their 0x7F unless the reader writes too far.
  std::vector<char> out(outSize + 8, '\x7F');
  const size_t n = plat::iniGetString(section.c_str(), key.c_str(), def, out.data(), outSize, path.c_str());
  // The length excludes the closing zero, so it must stay below outSize: a buffer of 1 allows only
  // length 0. Testing n first also keeps out[n] inside the vector.
  if (n >= outSize || out[n] != 0) fuzz::fail("string read not ended in its buffer");
  for (size_t i = outSize; i < out.size(); ++i)
    if (out[i] != '\x7F') fuzz::fail("string read wrote past its buffer");
  return std::string(out.data(), n);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::installExitHook();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::Scratch& scratch = fuzz::Scratch::get();
  const auto parts = fuzz::splitParts(data, size, 2);
  scratch.write("fuzz.ini", parts[0]);
  const std::string path = scratch.path("fuzz.ini");
  std::vector<std::string> sections, keys;
  collectNames(parts[0], sections, keys);
  fuzz::Bytes ops(reinterpret_cast<const uint8_t*>(parts[1].data()), parts[1].size());
  for (int step = 0; step < 32 && !ops.empty(); ++step) {
    const uint8_t op = ops.next();
    const std::string& section = sections[ops.next() % sections.size()];
    const std::string& key = keys[ops.next() % keys.size()];
    switch (op % 4) {
      case 0: {
        const size_t outSize = 1 + ops.next() % 64;
        // The default "\x01" tells a missing key from one with an empty value.
        const std::string a = readString(section, key, "\x01", outSize, path);
        // Names are compared without regard to case.
        if (readString(upper(section), upper(key), "\x01", outSize, path) != a)
          fuzz::fail("a read depends on the case of the names", section + "/" + key);
        break;
      }
      case 1: {
        // Only the two spellings are compared with each other; the number itself is not judged.
        const uint32_t a = plat::iniGetInt(section.c_str(), key.c_str(), -7, path.c_str());
        if (plat::iniGetInt(upper(section).c_str(), upper(key).c_str(), -7, path.c_str()) != a)
          fuzz::fail("an integer read depends on the case of the names", section + "/" + key);
        break;
      }
      case 2: {
        std::string value;
        // Setting the lowest bit turns 0 into 1 and LF (10) into 11, so no zero cuts the value
        // short. CR (13) can still occur, and is the one line break a refusal may be due to.
        for (int n = ops.next() % 12; n > 0; --n) value += static_cast<char>(ops.next() | 1);
        if (!plat::iniWriteString(section.c_str(), key.c_str(), value.c_str(), path.c_str())) {
          if (value.find_first_of("\r\n") == std::string::npos) fuzz::fail("a plain write was refused", value);
          break;
        }
        // Tabs and CRs at the ends are not expected back, hence the trimmed comparison; 256 bytes
        // easily hold the at most 11 characters.
        if (readString(section, key, "\x01", 256, path) != trimmed(value))
          fuzz::fail("a written value does not read back", section + "/" + key + "=" + value);
        break;
      }
      default: {
        // A deletion removes the key's first line; a file may hold it more than once.
        int deletions = 0;
        // A null value deletes. The count rises only when the key still reads afterwards, so a key
        // on two lines ends with 1; the bound taken from the input size ends the loop if deletions
        // have no effect.
        do {
          if (!plat::iniWriteString(section.c_str(), key.c_str(), nullptr, path.c_str()))
            fuzz::fail("a deletion was refused", section + "/" + key);
        } while (readString(section, key, "\x01", 256, path) != "\x01" && ++deletions <= 1 + static_cast<int>(size));
        if (deletions > static_cast<int>(size)) fuzz::fail("a deleted key still reads", section + "/" + key);
        break;
      }
    }
  }
  return 0;
}
