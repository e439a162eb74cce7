// The class ids of the module's filters (the public header's).
#pragma once

#include "tesselmux/mp4filewriter.h"
