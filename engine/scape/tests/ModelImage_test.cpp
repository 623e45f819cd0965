#include "ScapeTestEnv.h"
