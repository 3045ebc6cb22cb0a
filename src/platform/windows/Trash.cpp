#include "platform/Trash.h"

#include "platform/FileErrors.h"
#include "platform/FileSystem.h"

#include <cerrno>

namespace trash
{
// The Recycle Bin, through the shell (JUCE's File::moveToTrash), from which Explorer restores.
// The shell gives no reason when it refuses, so only that is said; the file then stays.
Result moveToTrash (const juce::File& file)
{
    Result result;

    if (const auto kind = fileKind (file, false); kind != FileKind::regular)
    {
        result.reason = kind == FileKind::missing ? describeFileError (ENOENT) : juce::String ("not a regular file");
        return result;
    }

    if (! file.moveToTrash() || existsAtAll (file))
    {
        result.reason = "the Recycle Bin did not take it";
        return result;
    }

    result.moved = true;
    return result;
}
} // namespace trash
