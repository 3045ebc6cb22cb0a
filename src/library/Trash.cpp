#include "library/Trash.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qfx::trash
{
juce::File homeTrashFolder()
{
    const auto dataHome = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});

    if (juce::File::isAbsolutePath (dataHome))
        return juce::File (dataHome).getChildFile ("Trash");

    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share/Trash");
}

juce::String escapedPath (const juce::String& absolutePath)
{
    static const char* const hex = "0123456789ABCDEF";
    juce::String result;

    for (auto* p = absolutePath.toRawUTF8(); *p != 0; ++p)
    {
        const auto byte = (unsigned char) *p;

        if (juce::CharacterFunctions::isLetterOrDigit ((char) byte) && byte < 0x80)
            result << (char) byte;
        else if (byte == '-' || byte == '_' || byte == '.' || byte == '~' || byte == '/')
            result << (char) byte;
        else
            result << '%' << hex[byte >> 4] << hex[byte & 15];
    }

    return result;
}

namespace
{
/** The trash's folders are private to the user: other users must not see what was removed. */
bool makePrivateFolder (const juce::File& folder)
{
    if (folder.isDirectory())
        return true;

    if (! folder.getParentDirectory().createDirectory())
        return false;

    return ::mkdir (folder.getFullPathName().toRawUTF8(), 0700) == 0 || folder.isDirectory();
}

/** Creates info/<name>.trashinfo exclusively; the first name whose info file did not exist yet
    and whose files/ entry is free is ours. Returns the chosen name, empty when none could be made. */
juce::String reserveName (const juce::File& files, const juce::File& info, const juce::File& original,
                          const juce::String& contents)
{
    const auto stem = original.getFileNameWithoutExtension();
    const auto extension = original.getFileExtension();

    for (int n = 1; n < 10000; ++n)
    {
        const auto name = n == 1 ? original.getFileName() : stem + "." + juce::String (n) + extension;
        const auto infoFile = info.getChildFile (name + ".trashinfo");

        // O_EXCL makes the reservation atomic against other processes trashing at the same time.
        const int fd = ::open (infoFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL, 0600);

        if (fd < 0)
        {
            if (errno == EEXIST)
                continue;

            return {};
        }

        if (files.getChildFile (name).existsAsFile() || files.getChildFile (name).isDirectory()
            || files.getChildFile (name).isSymbolicLink())
        {
            // A stray entry without its info file: leave it and take another name.
            ::close (fd);
            continue;
        }

        const auto* bytes = contents.toRawUTF8();
        const auto size = contents.getNumBytesAsUTF8();
        const bool written = ::write (fd, bytes, size) == (ssize_t) size;
        const bool closed = ::close (fd) == 0;

        if (written && closed)
            return name;

        infoFile.deleteFile();
        return {};
    }

    return {};
}
} // namespace

bool moveToTrash (const juce::File& file, const juce::File& trashFolder)
{
    if (! file.existsAsFile() || file.isSymbolicLink())
        return false;

    const auto files = trashFolder.getChildFile ("files");
    const auto info = trashFolder.getChildFile ("info");

    if (! makePrivateFolder (trashFolder) || ! makePrivateFolder (files) || ! makePrivateFolder (info))
        return false;

    const auto contents = juce::String ("[Trash Info]\n")
                        + "Path=" + escapedPath (file.getFullPathName()) + "\n"
                        + "DeletionDate=" + juce::Time::getCurrentTime().formatted ("%Y-%m-%dT%H:%M:%S") + "\n";

    const auto name = reserveName (files, info, file, contents);

    if (name.isEmpty())
        return false;

    const auto target = files.getChildFile (name);

    // rename() keeps the file's data and attributes; across file systems it fails and we copy.
    if (::rename (file.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0)
        return true;

    if (errno == EXDEV && file.copyFileTo (target) && file.deleteFile())
        return true;

    target.deleteFile();
    info.getChildFile (name + ".trashinfo").deleteFile();
    return false;
}

bool moveToTrash (const juce::File& file)
{
    return moveToTrash (file, homeTrashFolder());
}
} // namespace qfx::trash
