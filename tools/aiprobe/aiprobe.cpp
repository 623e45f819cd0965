// The AI test harness: hands control to the AI debug library (arrives with it).
#include <cstdio>

int main() {
  std::fprintf(stderr, "aiprobe: no debug library entry yet\n");
  return 0;
}
