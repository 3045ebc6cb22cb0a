/*
 * Prepares a folder that only the current user can enter, returning an empty string on success or
 * the reason it cannot be used. The parent is created and its owner checked first, then the folder
 * is made or reused. The owner and mode checks go through one open descriptor, so they apply to
 * the same folder even if the path changes meanwhile.
 */
#include "platform/DragFolder.h"

#include "platform/FileErrors.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

juce::String prepareDragFolder (const juce::File& folder)
{
    if (const auto error = makeFolders (folder.getParentDirectory()); error != 0)
        return describeFileError (error);

    const auto pathText = folder.getFullPathName();
    const auto* path = pathText.toRawUTF8();

    // Whoever owns the folder above could swap ours for something else.
    if (struct stat above {}; ::stat (folder.getParentDirectory().getFullPathName().toRawUTF8(), &above) != 0)
        return describeFileError (errno);
    else if (above.st_uid != ::geteuid())
        return "the folder holding " + folder.getFileName() + " belongs to another user";

    // An existing entry is accepted here because its type, owner and mode are checked below.
    if (::mkdir (path, 0700) != 0 && errno != EEXIST)
        return describeFileError (errno);

    // Checked on the folder itself, opened without following a link: what is verified and
    // tightened is what the exports go into.
    const auto fd = ::open (path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);

    if (fd < 0)
    {
        // Saved before lstat, which may overwrite errno.
        const auto error = errno;
        struct stat info
        {};

        if (::lstat (path, &info) == 0 && S_ISLNK (info.st_mode))
            return folder.getFileName() + " is a link, not a folder";

        return error == ENOTDIR ? folder.getFileName() + " is not a folder" : describeFileError (error);
    }

    struct stat info
    {};
    juce::String whyNot;

    // Mode 0755 shares bits 055 with 077 and is tightened to 0700; a folder already at 0700 is
    // left alone.
    if (::fstat (fd, &info) != 0)
        whyNot = describeFileError (errno);
    else if (info.st_uid != ::geteuid())
        whyNot = folder.getFileName() + " belongs to another user";
    else if ((info.st_mode & 077) != 0 && ::fchmod (fd, 0700) != 0)
        whyNot = describeFileError (errno);

    ::close (fd);
    return whyNot;
}
