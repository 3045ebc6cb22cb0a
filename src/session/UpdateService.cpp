#include "session/UpdateService.h"

#include "persistence/OutsideXml.h"
#include "platform/AtomicFile.h"
#include "platform/StrictUtf8.h"

#include <juce_events/juce_events.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <utility>

namespace
{
constexpr int maxVersionLength = 40; // far beyond any real version; keeps the status text sane
constexpr int maxUrlLength = 2048;
constexpr int maxJsonDepth = 8; // the announcement is one flat object
constexpr int maxRedirects = 3;
constexpr int stopWaitMs = 5000; // a cancelled transfer returns within about a second

//==============================================================================
juce::int64 leadingInteger (const juce::String& token)
{
    constexpr juce::int64 cap = 1000000000000000; // big enough for any version part; no overflow

    auto p = token.getCharPointer();

    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\v' || *p == '\f' || *p == '\r')
        ++p;

    const auto negative = *p == '-';

    if (*p == '-' || *p == '+')
        ++p;

    juce::int64 value = 0;

    for (; *p >= '0' && *p <= '9'; ++p)
        value = std::min (value * 10 + (juce::int64) (*p - '0'), cap);

    return negative ? -value : value;
}

/** Every part between dots, empty parts included ("1..2" has three). */
juce::StringArray splitAtDots (const juce::String& version)
{
    juce::StringArray parts;
    int start = 0;

    for (;;)
    {
        const auto dot = version.indexOfChar (start, '.');

        if (dot < 0)
        {
            parts.add (version.substring (start));
            return parts;
        }

        parts.add (version.substring (start, dot));
        start = dot + 1;
    }
}

bool hasControlCharacters (const juce::String& text)
{
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p < 0x20 || *p == 0x7f)
            return true;

    return false;
}

//==============================================================================
/** What nlohmann's reader takes in but an announcement may not hold: containers nested deeper
    than a flat announcement needs, and integers beyond 64 bits, which it would turn into
    approximate floating-point values without a word. (A number beyond double's range it refuses
    itself.) Builds nothing; stops at the first such value. */
class AnnouncementLimits final : public nlohmann::json_sax<nlohmann::json>
{
public:
    bool null() override { return true; }
    bool boolean (bool) override { return true; }
    bool number_integer (number_integer_t) override { return true; }
    bool number_unsigned (number_unsigned_t) override { return true; }

    // An integer too long for 64 bits arrives here too, as written: without a '.' or an 'e'.
    bool number_float (number_float_t, const string_t& written) override
    {
        return written.find_first_of (".eE") != string_t::npos;
    }

    bool string (string_t&) override { return true; }
    bool binary (binary_t&) override { return false; }
    bool key (string_t&) override { return true; }
    bool start_object (std::size_t) override { return ++depth <= maxJsonDepth; }
    bool end_object() override
    {
        --depth;
        return true;
    }
    bool start_array (std::size_t) override { return ++depth <= maxJsonDepth; }
    bool end_array() override
    {
        --depth;
        return true;
    }
    bool parse_error (std::size_t, const std::string&, const nlohmann::json::exception&) override { return false; }

private:
    int depth = 0;
};

/** A string field as JUCE text; nothing when it holds a NUL (written \u0000), where a JUCE
    string would end early, or is not strict UTF-8 (nlohmann's reader already refuses such
    bytes and escapes; checked again, as for any text that becomes a juce::String). */
std::optional<juce::String> fieldText (const std::string& field)
{
    if (! isStrictUtf8 (field))
        return {};

    return juce::String::fromUTF8 (field.data(), (int) field.size());
}

bool isWebAddress (const juce::String& address)
{
    if (address.isEmpty() || address.length() > maxUrlLength || hasControlCharacters (address)
        || address.containsAnyOf (" \"<>\\^`{|}"))
        return false;

    const auto lower = address.toLowerCase();
    const auto schemeLength = lower.startsWith ("https://") ? 8 : (lower.startsWith ("http://") ? 7 : 0);

    if (schemeLength == 0)
        return false;

    // A host must follow the scheme: "https:///x" or "https://" alone name no server.
    const auto host = address.substring (schemeLength).upToFirstOccurrenceOf ("/", false, false).upToFirstOccurrenceOf ("?", false, false).upToFirstOccurrenceOf ("#", false, false).fromLastOccurrenceOf ("@", false, false).upToLastOccurrenceOf (":", false, false);
    return host.isNotEmpty();
}

std::optional<UpdateAnnouncement> readRemembered (const juce::File& file)
{
    const auto xml = parseOutsideXml (file);

    if (xml == nullptr)
        return {};

    // Outside input like any file: held to the same rules as an announcement from the network.
    return makeAnnouncement (xml->getStringAttribute ("version"), xml->getStringAttribute ("url"));
}

void writeRemembered (const juce::File& file, const UpdateAnnouncement& announcement)
{
    if (file.getFullPathName().isEmpty() || file.getParentDirectory().createDirectory().failed())
        return;

    juce::XmlElement root ("DUVO_UPDATE");
    root.setAttribute ("version", announcement.version);
    root.setAttribute ("url", announcement.url);

    // The text XmlElement::writeTo would write, written whole or not at all.
    juce::MemoryOutputStream text;
    root.writeTo (text);
    replaceFileWhole (file, text.getData(), text.getDataSize());
}
} // namespace

//==============================================================================
bool isNewerVersion (const juce::String& latest, const juce::String& current)
{
    const auto latestParts = splitAtDots (latest.trim());
    const auto currentParts = splitAtDots (current.trim());

    if (latest.trim().isEmpty() || current.trim().isEmpty())
        return false;

    for (int i = 0; i < std::max (latestParts.size(), currentParts.size()); ++i)
    {
        // A part that does not exist reads as 0, as one without digits does.
        const auto a = leadingInteger (latestParts[i]);
        const auto b = leadingInteger (currentParts[i]);

        if (a != b)
            return a > b;
    }

    return false;
}

bool isSafeDownloadUrl (const juce::String& address)
{
    return isWebAddress (address);
}

std::optional<UpdateAnnouncement> makeAnnouncement (const juce::String& version, const juce::String& url)
{
    UpdateAnnouncement announcement { version.trim(), url.trim() };

    if (announcement.version.isEmpty() || announcement.version.length() > maxVersionLength
        || hasControlCharacters (announcement.version))
        return {};

    if (announcement.url.isNotEmpty() && ! isSafeDownloadUrl (announcement.url))
        return {};

    return announcement;
}

std::optional<UpdateAnnouncement> parseAnnouncement (const void* data, size_t numBytes)
{
    if (data == nullptr || numBytes == 0 || numBytes > maxAnnouncementBytes)
        return {};

    const auto* begin = static_cast<const char*> (data);
    const auto* end = begin + numBytes;

    // nlohmann's reader takes a NUL byte for the end of the text: what follows would go unread.
    if (std::find (begin, end, '\0') != end)
        return {};

    // Strict JSON (and strict UTF-8, a byte-order mark allowed), read without exceptions: first
    // against our limits, then into a document.
    AnnouncementLimits limits;

    if (! nlohmann::json::sax_parse (begin, end, &limits))
        return {};

    const auto root = nlohmann::json::parse (begin, end, nullptr, false);

    if (root.is_discarded() || ! root.is_object())
        return {};

    const auto version = root.find ("version");
    const auto url = root.find ("url");
    const auto* versionString = version != root.end() ? version->get_ptr<const std::string*>() : nullptr;
    const auto* urlString = url != root.end() ? url->get_ptr<const std::string*>() : nullptr;

    // A page that is null or absent means there is none; anything but a string is malformed.
    if (versionString == nullptr || (urlString == nullptr && url != root.end() && ! url->is_null()))
        return {};

    const auto versionText = fieldText (*versionString);
    const auto urlText = urlString != nullptr ? fieldText (*urlString) : std::optional<juce::String> (juce::String());

    if (! versionText.has_value() || ! urlText.has_value())
        return {};

    return makeAnnouncement (*versionText, *urlText);
}

juce::File rememberedAnnouncementFile()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Quillfen")
        .getChildFile ("DUVO")
        .getChildFile ("update.xml");
}

//==============================================================================
/** Ties results posted by a fetch to the service while it lives; the service clears `owner`
    when it goes, so a result still queued on the message thread finds nobody and is dropped. */
struct UpdateService::Link
{
    juce::CriticalSection lock;
    UpdateService* owner = nullptr;
};

/** One check: the GET, its limits, and the hand-over of the result to the message thread. */
class UpdateService::Fetcher : public juce::Thread
{
public:
    Fetcher (const juce::String& addressToFetch, int timeout, int serialOfCheck, std::shared_ptr<Link> linkToService)
        : juce::Thread ("DUVO update check"),
          address (addressToFetch),
          timeoutMs (timeout),
          serial (serialOfCheck),
          link (std::move (linkToService))
    {
    }

    ~Fetcher() override
    {
        cancel();
        stopThread (stopWaitMs);
    }

    /** Any thread: aborts a transfer in progress; the result is then not delivered. */
    void cancel()
    {
        signalThreadShouldExit();

        const juce::ScopedLock sl (streamLock);

        if (activeStream != nullptr)
            activeStream->cancel();
    }

    void run() override
    {
        const auto result = fetch();

        if (threadShouldExit())
            return;

        juce::MessageManager::callAsync ([target = link, checkSerial = serial, result] {
            // Held while the service handles the result, so it cannot be destroyed midway.
            const juce::ScopedLock sl (target->lock);

            if (target->owner != nullptr)
                target->owner->finishCheck (checkSerial, result);
        });
    }

private:
    /** Clears the stream pointer that `cancel` uses before the stream itself goes. */
    struct ActiveStreamScope
    {
        ActiveStreamScope (Fetcher& f, juce::WebInputStream& stream) : fetcher (f)
        {
            const juce::ScopedLock sl (fetcher.streamLock);
            fetcher.activeStream = &stream;
        }

        ~ActiveStreamScope()
        {
            const juce::ScopedLock sl (fetcher.streamLock);
            fetcher.activeStream = nullptr;
        }

        Fetcher& fetcher;
    };

    bool pastDeadline (juce::uint32 started) const noexcept
    {
        return juce::Time::getMillisecondCounter() - started > (juce::uint32) timeoutMs;
    }

    std::optional<UpdateAnnouncement> fetch()
    {
        // Only the web: a mistaken file: or other address is never handed to the transport.
        if (! isWebAddress (address))
            return {};

        const auto started = juce::Time::getMillisecondCounter();

        // The transport applies the time-out to connecting and to a stalled transfer; the service
        // abandons the whole check at its deadline in any case.
        juce::WebInputStream stream (juce::URL (address), false);
        stream.withConnectionTimeout (timeoutMs)
            .withNumRedirectsToFollow (maxRedirects)
            .withExtraHeaders ("Accept: application/json");

        const ActiveStreamScope scope (*this, stream);

        if (threadShouldExit() || ! stream.connect (nullptr) || threadShouldExit() || pastDeadline (started))
            return {};

        const auto status = stream.getStatusCode();

        if (status < 200 || status > 299 || stream.getTotalLength() > (juce::int64) maxAnnouncementBytes)
            return {};

        juce::MemoryBlock body;
        char buffer[4096];

        for (;;)
        {
            const auto numRead = stream.read (buffer, (int) sizeof (buffer));

            if (threadShouldExit() || pastDeadline (started))
                return {};

            if (numRead <= 0)
                break;

            if (body.getSize() + (size_t) numRead > maxAnnouncementBytes)
                return {};

            body.append (buffer, (size_t) numRead);
        }

        // A transfer cut short reads as an error, not as a shorter announcement.
        if (stream.isError())
            return {};

        return parseAnnouncement (body.getData(), body.getSize());
    }

    const juce::String address;
    const int timeoutMs;
    const int serial;
    const std::shared_ptr<Link> link;

    juce::CriticalSection streamLock;
    juce::WebInputStream* activeStream = nullptr;
};

//==============================================================================
UpdateService::UpdateService (const juce::String& announcementAddress, const juce::File& rememberedAnnouncement,
                              int timeout)
    : address (announcementAddress.trim()),
      rememberedFile (rememberedAnnouncement),
      timeoutMs (std::max (timeout, 1)),
      link (std::make_shared<Link>())
{
    link->owner = this;

    if (const auto remembered = readRemembered (rememberedFile))
        latest = *remembered;
}

UpdateService::~UpdateService()
{
    stopTimer();

    {
        const juce::ScopedLock sl (link->lock);
        link->owner = nullptr;
    }

    fetcher.reset();
}

UpdateInfo UpdateService::getUpdateInfo() const
{
    return { isNewerVersion (latest.version), latest.version, latest.url };
}

void UpdateService::checkForUpdates (Callback callback)
{
    pendingCallbacks.push_back (std::move (callback));

    if (checking)
        return;

    checking = true;
    ++checkSerial;

    // The previous fetch has delivered its result or was cancelled at its deadline, so its
    // thread is at most about to return.
    fetcher.reset();
    fetcher = std::make_unique<Fetcher> (address, timeoutMs, checkSerial, link);
    fetcher->startThread (juce::Thread::Priority::low);
    startTimer (timeoutMs);
}

void UpdateService::timerCallback()
{
    stopTimer();

    if (! checking)
        return;

    fetcher->cancel(); // returns at once; the thread winds down on its own and reports nothing
    finishCheck (checkSerial, std::nullopt);
}

void UpdateService::finishCheck (int serial, const std::optional<UpdateAnnouncement>& result)
{
    if (! checking || serial != checkSerial)
        return;

    stopTimer();
    checking = false;

    if (result.has_value())
        remember (*result);

    const auto info = getUpdateInfo();
    const auto callbacks = std::exchange (pendingCallbacks, {});
    const auto target = link;

    for (const auto& callback : callbacks)
    {
        // A callback may destroy the service; the ones after it then belong to nobody.
        if (target->owner == nullptr)
            return;

        if (callback != nullptr)
            callback (info, result.has_value());
    }
}

void UpdateService::remember (const UpdateAnnouncement& announcement)
{
    if (announcement.version == latest.version && announcement.url == latest.url)
        return;

    latest = announcement;
    writeRemembered (rememberedFile, latest);
}
