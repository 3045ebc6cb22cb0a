#include "platform/DragFolder.h"

#include "platform/FileErrors.h"
#include "platform/SystemSteps.h"
#include "platform/windows/WideText.h"

#include <cerrno>
#include <windows.h>

juce::String prepareDragFolder (const juce::File& folder)
{
    if (const auto error = makeFolders (folder.getParentDirectory()); error != 0)
        return describeFileError (error);

    // The folder lies in the user's own profile (%APPDATA%), whose access list already keeps it
    // to the user and the system; the folder inherits that list. Windows has no mode bits, so
    // nothing is tightened here as Linux's chmod 0700 does.
    if (const auto error = makeOneFolder (folder); error != 0 && error != EEXIST)
        return describeFileError (error);

    const auto attributes = ::GetFileAttributesW (widePath (folder).c_str());

    if (attributes == INVALID_FILE_ATTRIBUTES)
        return describeFileError (lastErrorAsErrno());

    // A symbolic link or junction is refused, never followed.
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return folder.getFileName() + " is a link, not a folder";

    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return folder.getFileName() + " is not a folder";

    return {};
}
