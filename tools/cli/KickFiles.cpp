#include "KickFiles.h"

#include "platform/FileErrors.h"
#include "platform/FileNames.h"
#include "platform/FileSystem.h"
#include "library/KickLibrary.h"
#include "library/SampleLoader.h"
#include "platform/RegularFile.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace
{
namespace fs = std::filesystem;

// The system's own separator joins names; Windows reads '/' as one too.
const char separator = (char) juce::File::getSeparatorChar();
const char* const separators = separator == '/' ? "/" : "/\\";

std::string joined (const std::string& folder, const std::string& name)
{
    return folder.empty() || std::strchr (separators, folder.back()) != nullptr ? folder + name : folder + separator + name;
}

struct Entry
{
    std::string name;
    juce::String readable;
};

/** The names in `folder` that `keep` accepts, in natural order of their readable forms. A
    folder that cannot be read (or read to its end) is appended to `unread` when given. */
template <typename Keep>
std::vector<Entry> sortedEntries (const std::string& folder, Keep&& keep, std::vector<UnreadFolder>* unread = nullptr)
{
    std::vector<Entry> entries;
    std::error_code error;

    // u8path and u8string: the system's bytes as they are on Linux, UTF-16 names as UTF-8 on
    // Windows (a plain std::string would go through the ANSI code page there).
    for (fs::directory_iterator it (fs::u8path (folder), error), end; ! error && it != end; it.increment (error))
    {
        const auto name = it->path().filename().u8string();

        if (keep (joined (folder, name), readableFileName (name)))
            entries.push_back ({ name, readableFileName (name) });
    }

    if (error && unread != nullptr)
        unread->push_back ({ readableFileName (folder), describeFileError (error.default_error_condition().value()) });

    std::stable_sort (entries.begin(), entries.end(),
                      [] (const Entry& a, const Entry& b) { return a.readable.compareNatural (b.readable, false) < 0; });
    return entries;
}

std::vector<Entry> subFolders (const std::string& folder)
{
    return sortedEntries (folder, [] (const std::string& path, const juce::String&) {
        std::error_code error;
        return fs::is_directory (fs::u8path (path), error) && ! fs::is_symlink (fs::u8path (path), error);
    });
}

void collect (const std::string& folder, const juce::String& below, bool recursive, std::vector<KickPath>& kicks,
              std::vector<UnreadFolder>* unread)
{
    const auto extensions = kickFileExtensions();

    // Only regular files: a FIFO, a device or a socket named like a kick is no kick.
    const auto isKick = [&extensions] (const std::string& path, const juce::String& readable) {
        const auto dot = readable.lastIndexOfChar ('.');
        return dot >= 0 && extensions.contains (readable.substring (dot).toLowerCase())
               && fileKind (path, true) == FileKind::regular;
    };
    const auto files = sortedEntries (folder, isKick, unread);

    for (const auto& file : files)
    {
        const auto path = joined (folder, file.name);
        kicks.push_back ({ path, readableFileName (path), below, file.readable });
    }

    if (recursive)
        for (const auto& sub : subFolders (folder))
            collect (joined (folder, sub.name), below.isEmpty() ? sub.readable : below + "/" + sub.readable, true, kicks, unread);
}
} // namespace

bool isFolder (const std::string& path)
{
    return fileKind (path, true) == FileKind::folder;
}

KickPath namedKick (const std::string& path)
{
    const auto slash = path.find_last_of (separators);
    return { path, readableFileName (path), {}, readableFileName (slash == std::string::npos ? path : path.substr (slash + 1)) };
}

void collectKicks (const std::string& folder, bool recursive, std::vector<KickPath>& kicks, std::vector<UnreadFolder>& unread)
{
    collect (folder, {}, recursive, kicks, &unread);
}

int kicksInSubFolders (const std::string& folder)
{
    std::vector<KickPath> kicks;

    for (const auto& sub : subFolders (folder))
        collect (joined (folder, sub.name), sub.readable, true, kicks, nullptr);

    return (int) kicks.size();
}

std::unique_ptr<LoadedSample> decodeKick (juce::AudioFormatManager& formats, const KickPath& kick, juce::String* whyNot)
{
    // Always by the path as given: read as text, "link/.." would lead somewhere other than
    // where the system (and the check that no output is an input) follows it.
    auto status = RegularFileStatus::ok;
    int error = 0;
    auto stream = openRegularFileAtRawPath (kick.path, &status, &error);

    if (stream == nullptr)
    {
        *whyNot = status == RegularFileStatus::notRegularFile && isFolder (kick.path) ? juce::String ("is a folder")
                                                                                      : describeRegularFileStatus (status, error);
        return nullptr;
    }

    return decodeKickStream (formats, std::move (stream), kick.fileName, whyNot);
}
