#include "ui/UpdateService.h"

#include "persistence/BoundedXml.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <string_view>
#include <utility>

namespace qfx
{
namespace
{
constexpr int maxVersionLength = 40;     // far beyond any real version; keeps the status text sane
constexpr int maxUrlLength = 2048;
constexpr int maxJsonDepth = 8;          // the announcement is one flat object
constexpr int maxNumberLength = 15;      // JUCE's JSON reader sums integer digits into an int64 unchecked
constexpr int maxExponentDigits = 3;     // ... and exponent digits into an int, unchecked too
constexpr int maxRedirects = 3;
constexpr int stopWaitMs = 5000;         // a cancelled transfer returns within about a second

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
/** A strict JSON reader that only checks the grammar (RFC 8259), with bounded nesting and
    number length, so that JUCE's lenient parser only ever sees text it handles safely. */
class JsonChecker
{
public:
    explicit JsonChecker (std::string_view textToCheck) : text (textToCheck) {}

    /** True when the whole text is one JSON object, with white space around it at most. */
    bool isSingleObject()
    {
        skipWhitespace();

        if (peek() != '{' || ! value (0))
            return false;

        skipWhitespace();
        return pos == text.size();
    }

private:
    char peek() const noexcept { return pos < text.size() ? text[pos] : '\0'; }

    bool consume (char c) noexcept
    {
        if (peek() != c || pos >= text.size())
            return false;

        ++pos;
        return true;
    }

    bool consumeWord (std::string_view word) noexcept
    {
        if (text.substr (pos, word.size()) != word)
            return false;

        pos += word.size();
        return true;
    }

    void skipWhitespace() noexcept
    {
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\n' || text[pos] == '\r'))
            ++pos;
    }

    bool value (int depth)
    {
        skipWhitespace();

        switch (peek())
        {
            case '{': return depth < maxJsonDepth && object (depth + 1);
            case '[': return depth < maxJsonDepth && array (depth + 1);
            case '"': return string();
            case 't': return consumeWord ("true");
            case 'f': return consumeWord ("false");
            case 'n': return consumeWord ("null");
            default:  return number();
        }
    }

    bool object (int depth)
    {
        consume ('{');
        skipWhitespace();

        if (consume ('}'))
            return true;

        for (;;)
        {
            skipWhitespace();

            if (! string())
                return false;

            skipWhitespace();

            if (! consume (':') || ! value (depth))
                return false;

            skipWhitespace();

            if (consume ('}'))
                return true;

            if (! consume (','))
                return false;
        }
    }

    bool array (int depth)
    {
        consume ('[');
        skipWhitespace();

        if (consume (']'))
            return true;

        for (;;)
        {
            if (! value (depth))
                return false;

            skipWhitespace();

            if (consume (']'))
                return true;

            if (! consume (','))
                return false;
        }
    }

    bool string()
    {
        if (! consume ('"'))
            return false;

        while (pos < text.size())
        {
            const auto c = (juce::uint8) text[pos++];

            if (c == '"')
                return true;

            if (c < 0x20)
                return false;

            if (c == '\\' && ! escape())
                return false;
        }

        return false;
    }

    /** The rest of an escape sequence, after its backslash. */
    bool escape()
    {
        const auto escaped = peek();

        if (escaped == 'u')
        {
            ++pos;
            const auto hex = text.substr (pos, 4);

            if (hex.size() != 4 || hex == "0000") // \u0000 would end the text early in JUCE's reader
                return false;

            for (const auto h : hex)
                if (juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (juce::uint8) h) < 0)
                    return false;

            pos += 4;
            return true;
        }

        if (escaped == '\0' || std::string_view ("\"\\/bfnrt").find (escaped) == std::string_view::npos)
            return false;

        ++pos;
        return true;
    }

    bool number()
    {
        const auto start = pos;
        consume ('-');

        const auto digits = [this] {
            const auto first = pos;
            while (peek() >= '0' && peek() <= '9')
                ++pos;
            return pos - first;
        };

        const auto integerDigits = digits();

        if (integerDigits == 0 || (integerDigits > 1 && text[pos - integerDigits] == '0'))
            return false;

        if (consume ('.') && digits() == 0)
            return false;

        if (consume ('e') || consume ('E'))
        {
            if (! consume ('+'))
                consume ('-');

            const auto exponentDigits = digits();

            if (exponentDigits == 0 || (int) exponentDigits > maxExponentDigits)
                return false;
        }

        return (int) (pos - start) <= maxNumberLength;
    }

    std::string_view text;
    size_t pos = 0;
};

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
    const auto host = address.substring (schemeLength).upToFirstOccurrenceOf ("/", false, false)
                          .upToFirstOccurrenceOf ("?", false, false)
                          .upToFirstOccurrenceOf ("#", false, false)
                          .fromLastOccurrenceOf ("@", false, false)
                          .upToLastOccurrenceOf (":", false, false);
    return host.isNotEmpty();
}

std::optional<UpdateAnnouncement> readRemembered (const juce::File& file)
{
    const auto xml = parseBoundedXml (file);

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

    // XmlElement writes a temporary file beside the target and then moves it into place.
    root.writeTo (file);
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

    std::string_view text (static_cast<const char*> (data), numBytes);

    if (text.substr (0, 3) == "\xef\xbb\xbf") // a byte-order mark, as some editors write
        text.remove_prefix (3);

    if (text.find ('\0') != std::string_view::npos || ! isWellFormedUtf8 (text)
        || ! JsonChecker (text).isSingleObject())
        return {};

    juce::var root;

    if (juce::JSON::parse (juce::String::fromUTF8 (text.data(), (int) text.size()), root).failed())
        return {};

    const auto* object = root.getDynamicObject();

    if (object == nullptr)
        return {};

    const auto& version = object->getProperty ("version");
    const auto& url = object->getProperty ("url");

    // A page that is null or absent means there is none; anything but a string is malformed.
    if (! version.isString() || ! (url.isString() || url.isVoid()))
        return {};

    return makeAnnouncement (version.toString(), url.toString());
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
} // namespace qfx
