#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <string>

/*  Writing a file so that its final name only ever holds a whole file. The bytes go into a hidden
    temporary file of a short fixed-length name (".duvo-" and six random letters) in the folder
    of the final name, so every name the disk takes can be written, however long; it is flushed
    to disk and then renamed to the final name in one step. On every failure the temporary file
    is removed and the system's error number is kept, for describeFileError. Any thread;
    nothing throws.
*/
class AtomicFileWriter
{
public:
    /** Starts a file that will become `target`: creates the temporary file in its folder, which
        must exist. Check error() before writing, or simply write: calls after a failure do
        nothing and return false. */
    explicit AtomicFileWriter (const juce::File& target);

    /** Removes the temporary file unless it was given its final name. */
    ~AtomicFileWriter();

    /** 0 while everything worked, else the error number of the first step that failed. */
    int error() const noexcept { return failure; }

    /** Appends bytes. False (and error() set) when the write fails, a full disk for example. */
    bool write (const void* data, size_t numBytes);

    /** Appends exactly `numBytes` bytes read from `source`; a source that ends early or reports
        an error fails with EIO. */
    bool writeFrom (juce::InputStream& source, juce::int64 numBytes);

    /** The permission bits the file gets (0644, say). Without this it gets those of the file it
        replaces, or those of any new file (0666 less the umask). Windows has no such bits: there
        the file gets the folder's inherited access, and this changes nothing. */
    void setPermissions (int permissionBits) noexcept { permissions = permissionBits; }

    /** Flushes the file to disk and renames it over the target, replacing whatever is there. */
    bool replaceTarget();

    /** Flushes the file to disk and gives it the name `file`, which must lie in the target's
        folder, only when nothing has that name. When one has, error() is EEXIST and another
        name may be tried. */
    bool createAs (const juce::File& file);

private:
    static constexpr int maxNameAttempts = 100;
    static std::string temporaryName (juce::Random& random);

    bool finishWriting (bool replacing);
    bool fail (int error);
    /** Renames the flushed temporary file to `name`, replacing or not; 0 or the error number. */
    int giveName (const juce::File& name, bool replacing);

    juce::File target;
    std::string temporaryPath;
    std::intptr_t handle = -1; // the system's descriptor or handle of the temporary file; -1 when none
    int failure = 0;
    int permissions = -1;
    bool flushed = false;
    bool named = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AtomicFileWriter)
};

/** The whole of `data` as the new content of `target`, through an AtomicFileWriter: `target`
    holds either its old content or all of the new one, and keeps its permissions. Returns 0, or
    the error number of the step that failed. */
int replaceFileWhole (const juce::File& target, const void* data, size_t numBytes);
