// The common object: start-up, the frame, printing, errors and shutdown.
#include "framework/Common.h"

vxCommon* common = nullptr;
