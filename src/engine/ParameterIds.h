#pragma once

/** The five parameter IDs, shared by the processor, the editor, the history and the state code. */
namespace ParameterIds
{
inline constexpr const char* transientAmount = "transientAmount";
inline constexpr const char* punchAmount = "punchAmount";
inline constexpr const char* lengthAmount = "lengthAmount";
inline constexpr const char* toneAmount = "toneAmount";
inline constexpr const char* outputGainDb = "outputGainDb";
} // namespace ParameterIds
