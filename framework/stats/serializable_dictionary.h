#pragma once
// Moved to framework/runtime; this name stays for includes outside the
// framework until they follow.
#include "framework/runtime/serializable_dictionary.h"
