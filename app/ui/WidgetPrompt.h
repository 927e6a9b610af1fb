#pragma once
// Shared with the mail sender: lives in common/ui/.
#include "common/ui/WidgetPrompt.h"
