#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <string>

/*  Reading files that come from outside (kicks, our own XML files, states handed over as files)
    without trusting their names. A path may name a FIFO, whose open() blocks until a writer
    appears, a device such as /dev/zero that reports size 0 and never ends, a folder, or a link to
    any of these. So a file is opened without blocking, checked on the opened descriptor (a swap
    between a check and the open changes nothing), and read with a limit on the bytes actually
    read, never on the size the file reports. Any thread; nothing throws.
*/

/** Why a read gave no data. */
enum class RegularFileStatus
{
    ok,
    missing,        // nothing at that path
    notRegularFile, // a FIFO, device, socket or folder
    tooLarge,       // more bytes than the limit
    unreadable      // permissions or an I/O error; `errorNumber` tells which
};

/** Words for people: "no such file", "not a regular file", "too large", or the system's reason. */
juce::String describeRegularFileStatus (RegularFileStatus status, int errorNumber = 0);

/** A seekable input stream over a regular file opened as above. `openedRegularFile` gives
    nullptr when the path is not a regular file that can be opened for reading. */
class RegularFileInputStream final : public juce::InputStream
{
public:
    ~RegularFileInputStream() override;

    juce::int64 getTotalLength() override;
    bool isExhausted() override;
    int read (void* destBuffer, int maxBytesToRead) override;
    juce::int64 getPosition() override;
    bool setPosition (juce::int64 newPosition) override;

    /** The size when the file was opened. */
    juce::int64 sizeWhenOpened() const noexcept { return size; }

    /** True once a read reported an I/O error. */
    bool hadError() const noexcept { return failed; }

private:
    friend std::unique_ptr<RegularFileInputStream> openRegularFile (const juce::File&, RegularFileStatus*, int*);
    RegularFileInputStream (std::intptr_t openedFile, juce::int64 sizeWhenOpened);

    /** Reads up to `bytes` at `offset`: how many it read, 0 at the end, or -1 on an error. */
    int readAt (char* dest, int bytes, juce::int64 offset);

    std::intptr_t file; // the system's descriptor or handle
    juce::int64 size;
    juce::int64 position = 0;
    bool failed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RegularFileInputStream)
};

/** True when the path leads (links followed) to a regular file. For lists only: a file is read
    through openRegularFile, which checks again on the opened descriptor. Never blocks. */
bool isRegularFile (const juce::File& file);

/** Opens `file` only when it is a regular file (links followed), without blocking on FIFOs.
    On failure returns nullptr and sets `status` and the system's `errorNumber` when given. */
std::unique_ptr<RegularFileInputStream> openRegularFile (const juce::File& file, RegularFileStatus* status = nullptr,
                                                         int* errorNumber = nullptr);

/** The same for a path given as the system's raw bytes, which need not be UTF-8 (and so cannot
    be a juce::File): a name from the command line or a folder listing. */
std::unique_ptr<RegularFileInputStream> openRegularFileAtRawPath (const std::string& rawPath,
                                                                  RegularFileStatus* status = nullptr,
                                                                  int* errorNumber = nullptr);

/** The whole file, when it is a regular file of at most `maxBytes` bytes actually read. On any
    other status `data` is left empty. */
RegularFileStatus readRegularFile (const juce::File& file, size_t maxBytes, juce::MemoryBlock& data,
                                   int* errorNumber = nullptr);
