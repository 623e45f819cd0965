// The build's programs read the demo install through the registry file that
// make demo writes beside the demo build's programs. Run from another build
// folder (build/bench/bin, build/test/bin) they take that one.
#pragma once

#include <string>

// The registry file to use: BRANNOCH_REGISTRY when it names one, else the
// file beside the program, else the demo build's (build/demo/bin beside this
// build folder), which BRANNOCH_REGISTRY is then set to. Empty when there is
// none; `program` has then printed one line saying how to make it.
std::string useDemoRegistry(const char* program);
