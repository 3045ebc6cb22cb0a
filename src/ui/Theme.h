#pragma once

namespace qfx
{
/** True for the dark palette. Process-wide; read and written on the message thread only. */
inline bool darkTheme = false;
} // namespace qfx
