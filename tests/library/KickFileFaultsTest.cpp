// Kick files that made JUCE's readers fault, kept in fuzz/seeds/kicks by the kick-file fuzzer
// (or made by hand for a fault found in JUCE's source). Each goes through the two roads a kick
// takes: loadSample (a chosen kick) and the key cache (a listed one). Through JUCE's readers these
// hung (the test times out), divided by zero, or read and wrote past buffers (seen by the
// sanitizer builds); the two gigabyte allocations crash the test below that limits memory. Kicks
// are now read by libsndfile, which must read or refuse each of them alike.

#include "library/SampleLoader.h"
#include "plugin/DuvoAudioProcessor.h"
#include "session/KeyCache.h"
#include "LinuxOnly.h"

#include <gtest/gtest.h>

#if DUVO_LINUX_ONLY_TESTS
 #include <sys/resource.h>
 #include <unistd.h>
#endif

#include <fstream>

namespace
{
juce::File seed (const char* name)
{
    return juce::File (DUVO_KICK_SEEDS_DIR).getChildFile (name);
}

struct FaultCase
{
    const char* seed;
    const char* jucesFault;
    const char* refusedWith; // nullptr: the kick loads, its audio unharmed (a 55 Hz wave, A1)
};

const FaultCase faultCases[] = {
    { "wav-adtl-past-end-hang.wav", "a LIST adtl chunk running past the end is walked for ever", nullptr },
    { "wav-smpl-loops-hang.wav", "a smpl chunk's loops are walked by its claimed 256 MB size", nullptr },
    { "wav-bext-3gb-calloc.wav", "a bext chunk is allocated at its claimed 3 GB", "not a readable audio file" },
    { "wav-ixml-utf8-overread.wav", "the XML parser reads past iXML text that ends inside UTF-8", "holds no samples" },
    { "wav-extensible-23046-channels-enum.wav", "channels past the mask get channel types that do not exist", "not a readable audio file" },
    { "aiff-cate-overread.aif", "a cate chunk shorter than a tag is read past its end", nullptr },
    { "aiff-4bit-frame-division-by-zero.aif", "a frame of less than a byte divides by zero", "unsupported sample size: 4 bits" },
    { "mp3-intensity-stereo-overflow.mp3", "JUCE's MP3 decoder writes past its arrays", "not a readable audio file" },
};

#if DUVO_LINUX_ONLY_TESTS
/** The process's virtual memory now, from /proc. */
size_t virtualMemoryBytes()
{
    std::ifstream statm ("/proc/self/statm");
    size_t pages = 0;
    statm >> pages;
    return pages * (size_t)::sysconf (_SC_PAGESIZE);
}

/** Lets the process map only `headroom` bytes more than it has, as a host under `ulimit -v`
    or a machine without overcommit would; restores the old limit at the end of scope. */
struct AddressSpaceLimit
{
    explicit AddressSpaceLimit (size_t headroom)
    {
        ::getrlimit (RLIMIT_AS, &old);
        rlimit tight = old;
        tight.rlim_cur = (rlim_t) (virtualMemoryBytes() + headroom);
        ::setrlimit (RLIMIT_AS, &tight);
    }

    ~AddressSpaceLimit() { ::setrlimit (RLIMIT_AS, &old); }

    rlimit old {};
};
#endif

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool sanitized = true; // the sanitizers map terabytes of shadow memory as they go
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool sanitized = true;
 #else
constexpr bool sanitized = false;
 #endif
#else
constexpr bool sanitized = false;
#endif
} // namespace

TEST (SampleLoaderFaults, KicksThatMadeJuceFaultLoadOrAreRefusedAsOthers)
{
    DuvoAudioProcessor processor;
    KeyCache cache;

    for (const auto& c : faultCases)
    {
        const auto file = seed (c.seed);
        ASSERT_TRUE (file.existsAsFile()) << c.seed;
        SCOPED_TRACE (juce::String (c.seed) + ": " + c.jucesFault);

        juce::String why;
        const auto loaded = processor.session().loadSample (file, &why);
        const auto listed = cache.analyseFile (file.getFullPathName());

        if (c.refusedWith != nullptr)
        {
            EXPECT_FALSE (loaded);
            EXPECT_EQ (why, c.refusedWith);
            EXPECT_FALSE (listed.valid);
            continue;
        }

        ASSERT_TRUE (loaded) << why;
        EXPECT_EQ (processor.session().loadedSample().sampleRate, 8000.0);
        EXPECT_EQ (processor.session().loadedSample().buffer.getNumSamples(), 1600);
        EXPECT_EQ (pitchText (processor.session().kickPitch()), "A1");
        EXPECT_EQ (pitchText (listed), "A1");
    }
}

#if DUVO_LINUX_ONLY_TESTS
TEST (SampleLoaderFaults, HeadersPromisingGigabytesCostNoMemory)
{
    if (sanitized)
        GTEST_SKIP() << "an address-space limit starves the sanitizer's own mappings";

    // Without the guard, JUCE's calloc of the bext chunk's 3 GB fails under the limit and the
    // reader writes through the null pointer; the smpl chunk's loops throw std::bad_alloc.
    DuvoAudioProcessor processor;
    KeyCache cache;
    const AddressSpaceLimit limit ((size_t) 512 << 20);

    EXPECT_FALSE (processor.session().loadSample (seed ("wav-bext-3gb-calloc.wav")));
    EXPECT_FALSE (cache.analyseFile (seed ("wav-bext-3gb-calloc.wav").getFullPathName()).valid);
    EXPECT_TRUE (processor.session().loadSample (seed ("wav-smpl-loops-hang.wav")));
    EXPECT_TRUE (cache.analyseFile (seed ("wav-smpl-loops-hang.wav").getFullPathName()).valid);
}
#endif
