#pragma once
// The instance lock lives in common/ (the mail sender uses it too).
#include "common/InstanceLock.h"
