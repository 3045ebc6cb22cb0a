#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

/** This program's version; the update check compares announcements with it. */
inline constexpr const char* programVersion = DUVO_VERSION_STRING;

/** What the update service knows about the newest version. */
struct UpdateInfo
{
    bool available = false;     // latestVersion is newer than programVersion
    juce::String latestVersion; // empty when no announcement is known
    juce::String updateUrl;     // the download page; empty when none is known
};

/** True when `latest` is a newer version than `current`: both are compared number by number
    along their dot-separated parts, each read as its leading decimal integer (0 when it has
    none or is missing). Blank versions are never newer. */
bool isNewerVersion (const juce::String& latest, const juce::String& current = programVersion);

/** The newest version and its download page, as published by the update service. */
struct UpdateAnnouncement
{
    juce::String version;
    juce::String url; // empty: the announcement names no download page
};

/** A download page we are willing to open: an absolute http or https address with a host and
    nothing but printable characters. Anything else (file:, javascript:, a relative path) is not. */
bool isSafeDownloadUrl (const juce::String& address);

/** The version and page as an announcement, trimmed; nothing when the version is blank, too long
    or holds control characters, or the page is given but not a safe download page. */
std::optional<UpdateAnnouncement> makeAnnouncement (const juce::String& version, const juce::String& url);

/** Reads an announcement `{"version": "1.3.0", "url": "https://..."}` from raw bytes. Nothing
    when the bytes are not strict, well-formed UTF-8 JSON with an object at the top, exceed
    `maxAnnouncementBytes`, nest deeper than a few levels, hold a number that cannot be kept as
    written (an integer beyond 64 bits, anything beyond double's range), lack a version, or carry
    an unsafe page. */
std::optional<UpdateAnnouncement> parseAnnouncement (const void* data, size_t numBytes);

inline constexpr size_t maxAnnouncementBytes = 64 * 1024;

/** Where the last announcement is remembered between runs:
    <application data>/Quillfen/DUVO/update.xml. */
juce::File rememberedAnnouncementFile();

//==============================================================================
/** Asks the product's web service for the newest version and its download page.

    One per processor. A check is an HTTP(S) GET of a small JSON announcement, run on a
    background thread and abandoned as failed when it has not ended within the time-out; its
    result comes back once, on the message thread. The
    last good announcement is written to a file and read back at construction, so a newer version
    found earlier is still offered when the service cannot be reached.

    Message thread only, apart from the fetch itself.
*/
class UpdateService : private juce::Timer
{
public:
    /** Called once per check on the message thread; `ok` is false when the service could not be
        reached or sent something unusable, and the info then still carries what was known. */
    using Callback = std::function<void (const UpdateInfo& info, bool ok)>;

    static constexpr int defaultTimeoutMs = 10000;

    /** `announcementAddress` is fetched on each check; `rememberedFile` keeps the last
        announcement (read here, written after each check that brought a new one). */
    explicit UpdateService (const juce::String& announcementAddress,
                            const juce::File& rememberedFile = rememberedAnnouncementFile(),
                            int timeoutMs = defaultTimeoutMs);

    /** Cancels a check in flight and waits for its thread; its callbacks are never called. */
    ~UpdateService() override;

    /** The most recent announcement known, from this or an earlier check. */
    UpdateInfo getUpdateInfo() const;

    /** Starts a check, or joins the one already running; `callback` runs once when it ends. */
    void checkForUpdates (Callback callback);

    /** True from a check's start until its callbacks have run. */
    bool isChecking() const noexcept { return checking; }

private:
    class Fetcher;
    struct Link;

    void finishCheck (int serial, const std::optional<UpdateAnnouncement>& result);
    void remember (const UpdateAnnouncement& announcement);

    /** The check's deadline: whatever the transport is doing, the check fails now. */
    void timerCallback() override;

    const juce::String address;
    const juce::File rememberedFile;
    const int timeoutMs;

    UpdateAnnouncement latest;
    bool checking = false;
    int checkSerial = 0; // tells a late result of an abandoned check from the current one
    std::vector<Callback> pendingCallbacks;

    std::shared_ptr<Link> link;
    std::unique_ptr<Fetcher> fetcher;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateService)
};
