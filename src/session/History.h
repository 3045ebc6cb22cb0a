#pragma once

#include "persistence/StateSnapshot.h"

#include <cstddef>

/** How many steps undo can go back. */
inline constexpr size_t maxUndoSteps = 64;
