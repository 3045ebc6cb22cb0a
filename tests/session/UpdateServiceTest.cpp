/*
 * Checks the path of an update announcement from raw bytes to what a user of the service is told.
 * The first tests call the version comparison and the parser directly with tables of input. The
 * UpdateServiceTest cases then run whole checks against a local HTTP server, pumping messages
 * until the callback has written into an Outcome. State carries over between service instances
 * only through the remembered XML file, which the fixture places in a temporary folder. The last
 * test instead uses the real per-user file, because it goes through the plug-in processor.
 */
#include "session/UpdateService.h"

#include "support/LocalHttpServer.h"
#include "support/MessagePump.h"
#include "support/KickFixtures.h"
#include "support/StrictUtf8Cases.h"
#include "plugin/DuvoAudioProcessor.h"
#include "ui/ProductLinks.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <optional>

namespace
{
constexpr int waitForCheckMs = 30000; // generous: the machine may be busy compiling

/** What one check reported. */
struct Outcome
{
    // A count rather than a flag, so that a callback delivered twice fails the tests that expect
    // exactly one.
    int calls = 0;
    bool ok = false;
    bool onMessageThread = false;
    UpdateInfo info;
};

// The returned callback keeps a reference, not a copy, so the Outcome must stay alive for as long
// as the service may still call back. A second call would overwrite the result of the first and
// raise the count to 2.
UpdateService::Callback recordInto (Outcome& outcome)
{
    return [&outcome] (const UpdateInfo& info, bool ok) {
        ++outcome.calls;
        outcome.ok = ok;
        outcome.info = info;
        outcome.onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
    };
}

// Builds a valid announcement of exactly totalSize bytes, so that only its length can decide
// whether it is accepted. The size must be at least that of the fixed text plus two: anything
// smaller makes the unsigned subtraction below wrap to a huge count.
std::string paddedAnnouncement (size_t totalSize)
{
    std::string body = R"({"version": "1.3.0", "url": "https://quillfen.audio/duvo", "pad": ")";
    // The 2 leaves room for the closing quote and brace added on the next line, which bring the
    // total to totalSize exactly.
    body.append (totalSize - body.size() - 2, 'x');
    return body + "\"}";
}
} // namespace

//==============================================================================
TEST (UpdateVersionComparison, ComparesNumberByNumberAgainstTheCurrentVersion)
{
    // The first part that differs decides: "1.2.10" beats "1.2.1" because 10 > 1 in the third
    // part, and "1..3" loses to "1.2.1" at 0 against 2, before its 3 is looked at. An empty string
    // on either side gives false, so "1.3" is not newer than "" even though a missing part
    // otherwise reads as 0.
    const struct
    {
        const char* latest;
        const char* current;
        bool newer;
    } cases[] = {
        { "1.2.10", "1.2.1", true }, // numbers, not text
        { "1.3", "1.2.1", true },
        { "2", "1.2.1", true },
        { "1.2.1.1", "1.2.1", true },
        { "1.2.1", "1.2.1", false },
        { "1.2.1.0", "1.2.1", false }, // a missing part reads as 0
        { "1.2.0", "1.2.1", false },
        { "1.1.9", "1.2.1", false },
        { "v1.3", "1.2.1", false }, // "v1" has no leading digits: 0
        { "", "1.2.1", false },
        { "   ", "1.2.1", false },
        { "1.3", "", false },
        { " 1.2.2\t", "1.2.1", true }, // trimmed
        { "1. 3", "1.2.1", true },     // leading spaces of a part, as atoi skips them
        { "1.+3", "1.2.1", true },     // and a sign
        { "1.-3", "1.2.1", false },
        { "1.2.2-beta", "1.2.1", true }, // only the leading digits count
        { "1.2.1-rc9", "1.2.1", false },
        { "1..3", "1.2.1", false },                     // the empty part between the dots is 0
        { "99999999999999999999999.0", "1.2.1", true }, // no overflow
        { "1.2.1", "1.2.0", true },
    };

    for (const auto& c : cases)
        EXPECT_EQ (isNewerVersion (c.latest, c.current), c.newer) << '"' << c.latest << "\" vs \"" << c.current << '"';

    // Pins the version that the service tests below depend on: they expect 1.2.10 to be offered as
    // newer and 1.2.1 to be the same version. When the program's version changes, those rows have
    // to be looked at too.
    EXPECT_STREQ (programVersion, "1.2.1");
    EXPECT_TRUE (isNewerVersion ("1.2.10")); // against this program by default
    EXPECT_FALSE (isNewerVersion ("1.2.1.0"));
}

// One bad value refuses the whole announcement, even in a field that is otherwise ignored, such as
// "n". The outer object counts as a nesting level: seven arrays inside it make eight levels and
// pass, eight arrays make nine and are refused. Spaces around the version and the page are
// trimmed, while the page keeps its letter case.
TEST (UpdateAnnouncement, AcceptsOnlyStrictJsonWithAVersionAndAWebPage)
{
    // Expected version null: the announcement is refused.
    const struct
    {
        // A std::string because one row holds a NUL: the 20 characters of the object plus the NUL
        // make the 21 given there. As a plain C string it would end before the NUL and look like a
        // good announcement.
        std::string body;
        const char* version;
        // Empty means accepted without a page. In refused rows it is null and is not read.
        const char* url;
    } cases[] = {
        { R"({"version": "1.3.0", "url": "https://quillfen.audio/duvo"})", "1.3.0", "https://quillfen.audio/duvo" },
        { R"({"url": "http://quillfen.audio/d?x=1#y", "version": "1.3.0", "notes": ["a", {"b": -1.5e3}]})",
          "1.3.0", "http://quillfen.audio/d?x=1#y" },
        { R"({"version": "1.3.0"})", "1.3.0", "" },
        { R"({"version": "1.3.0", "url": null})", "1.3.0", "" },
        { R"({"version": "1.3.0", "url": ""})", "1.3.0", "" },
        { " \r\n{\"version\": \" 1.3.0 \", \"url\": \" HTTPS://QUILLFEN.AUDIO/D \"}\n", "1.3.0", "HTTPS://QUILLFEN.AUDIO/D" },
        { "\xef\xbb\xbf{\"version\": \"1.3.0\"}", "1.3.0", "" }, // byte-order mark
        { R"({"version": "1.3.0", "url": "https://user@quillfen.audio:8443/d"})", "1.3.0", "https://user@quillfen.audio:8443/d" },
        { R"({"version": "2.0 \u00e9"})", "2.0 \xc3\xa9", "" },
        { R"({"version": "1.3.0", "notes": "a\u0000b"})", "1.3.0", "" }, // a NUL only where it is never read

        // No usable version.
        { R"({"url": "https://quillfen.audio/duvo"})", nullptr, nullptr },
        { R"({"version": ""})", nullptr, nullptr },
        { R"({"version": "   "})", nullptr, nullptr },
        { R"({"version": 1.3})", nullptr, nullptr },
        { R"({"version": null})", nullptr, nullptr },
        { R"({"version": "1.\n3"})", nullptr, nullptr },
        { R"({"version": "1.3\u0000"})", nullptr, nullptr },
        { R"({"version": "1.3.0", "url": "https://quillfen.audio/d\u0000x"})", nullptr, nullptr },
        { R"({"version": "12345678901234567890123456789012345678901"})", nullptr, nullptr },

        // Pages that are not http or https pages.
        { R"({"version": "1.3.0", "url": "file:///etc/passwd"})", nullptr, nullptr },
        { R"({"version": "1.3.0", "url": "javascript:alert"})", nullptr, nullptr },
        { R"({"version": "1.3.0", "url": "ftp://quillfen.audio/duvo"})", nullptr, nullptr },
        { R"({"version": "1.3.0", "url": "mailto:someone@quillfen.audio"})", nullptr, nullptr },
        { R"({"version": "1.3.0", "url": "//quillfen.audio/duvo"})", nullptr, nullptr },
        { R"({"version": "1.3.0", "url": "https://"})", nullptr, nullptr },
        { R"({"version": "1.3.0", "url": "https:///duvo"})", nullptr, nullptr },
        { R"({"version": "1.3.0", "url": "https://quillfen.audio/a b"})", nullptr, nullptr },
        { R"({"version": "1.3.0", "url": "https://quillfen.audio/\td"})", nullptr, nullptr },
        { R"({"version": "1.3.0", "url": 7})", nullptr, nullptr },

        // Not strict JSON, or not an object.
        { "", nullptr, nullptr },
        { "not json", nullptr, nullptr },
        { R"({"version": "1.3.0")", nullptr, nullptr },
        { R"({"version": "1.3.0",})", nullptr, nullptr },
        { R"({"version": "1.3.0"} {"version": "9"})", nullptr, nullptr },
        { R"({"version": "1.3.0"} trailing)", nullptr, nullptr },
        { R"({'version': '1.3.0'})", nullptr, nullptr },
        { R"([{"version": "1.3.0"}])", nullptr, nullptr },
        { R"("1.3.0")", nullptr, nullptr },
        { R"({"version": "1.3.0", "n": 012})", nullptr, nullptr },
        { R"({"version": "1.3.0", "n": -})", nullptr, nullptr },
        // A number beyond double's range, even in a field the check does not use (found by the fuzzer).
        { R"({"version": "1.3.0", "n": 62e8066532183})", nullptr, nullptr },
        { R"({"version": "1.3.\x"})", nullptr, nullptr },
        { std::string ("{\"version\": \"1.3.0\"}\0", 21), nullptr, nullptr },
        { "{\"version\": \"1.3.0\xc3\"}", nullptr, nullptr },     // cut UTF-8 sequence
        { "{\"version\": \"1.3.0\xc0\xae\"}", nullptr, nullptr }, // overlong form

        // Nesting deeper than eight levels, and numbers that cannot be held as written: integers
        // beyond 64 bits and anything beyond double's range. Fractions round as usual.
        { R"({"version": "1.3.0", "a": [[[[[[[[[[[[[[[[1]]]]]]]]]]]]]]]]})", nullptr, nullptr },
        { R"({"version": "1.3.0", "a": [[[[[[[1]]]]]]]})", "1.3.0", "" },
        { R"({"version": "1.3.0", "a": [[[[[[[[1]]]]]]]]})", nullptr, nullptr },
        { R"({"version": "1.3.0", "n": 123456789012345678901234567890})", nullptr, nullptr },
        { R"({"version": "1.3.0", "n": )" + std::string (400, '9') + "}", nullptr, nullptr },
        { R"({"version": "1.3.0", "n": 18446744073709551616})", nullptr, nullptr },
        { R"({"version": "1.3.0", "n": -9223372036854775809})", nullptr, nullptr },
        { R"({"version": "1.3.0", "n": 1e999999})", nullptr, nullptr },
        { R"({"version": "1.3.0", "n": -1.5e309})", nullptr, nullptr },
        { R"({"version": "1.3.0", "a": [18446744073709551615, -9223372036854775808, 1e308, 1e-999999, 3.14159265358979323846]})",
          "1.3.0", "" },
    };

    for (const auto& c : cases)
    {
        // The size is passed along with the pointer, so bytes after an embedded NUL still reach
        // the parser.
        const auto parsed = parseAnnouncement (c.body.data(), c.body.size());

        if (c.version == nullptr)
        {
            EXPECT_FALSE (parsed.has_value()) << c.body;
        }
        else
        {
            // ASSERT rather than EXPECT, since the lines below dereference the optional, which is
            // undefined when it is empty.
            ASSERT_TRUE (parsed.has_value()) << c.body;
            // Decoded as UTF-8 because one expected version contains an accented letter as two
            // bytes. The expected pages are plain ASCII and need no decoding.
            EXPECT_EQ (parsed->version, juce::String::fromUTF8 (c.version)) << c.body;
            EXPECT_EQ (parsed->url, juce::String (c.url)) << c.body;
        }
    }

    // The limit is inclusive: a body of exactly maxAnnouncementBytes is accepted and one byte more
    // is refused.
    const auto atLimit = paddedAnnouncement (maxAnnouncementBytes);
    const auto overLimit = paddedAnnouncement (maxAnnouncementBytes + 1);
    EXPECT_TRUE (parseAnnouncement (atLimit.data(), atLimit.size()).has_value());
    EXPECT_FALSE (parseAnnouncement (overLimit.data(), overLimit.size()).has_value());
}

// Text that is not strict UTF-8 never becomes a version or a page, whether its bytes are raw or
// written as escapes of half a surrogate pair.
TEST (UpdateAnnouncement, RefusesTextThatIsNotStrictUtf8)
{
    for (const auto& c : utf8cases::cases())
    {
        // The bytes go in raw, inside a version that is otherwise fine, so a refusal can only come
        // from them.
        const auto body = R"({"version": "1.3.0 )" + c.bytes + "\"}";
        const auto parsed = parseAnnouncement (body.data(), body.size());
        // Checks both directions: strict sequences must be accepted as well as the others refused.
        // A parser that turned away everything beyond ASCII would fail here too.
        ASSERT_EQ (parsed.has_value(), c.strict) << c.what;

        if (parsed.has_value())
        {
            EXPECT_EQ (parsed->version, "1.3.0 " + utf8cases::readable (c)) << c.what;
        }
    }

    // In order: a high half alone, a low half alone, the two halves in the wrong order, a high
    // half followed by a plain letter, and a high half followed by an escape that is not a low
    // half. The raw strings keep the backslashes, so the parser itself has to decode the escapes.
    for (const std::string escaped : { R"(\ud800)", R"(\udfff)", R"(\udc00\ud800)", R"(\ud83dx)", R"(\ud83d\u0041)" })
    {
        const auto body = R"({"version": "1.3.0 )" + escaped + "\"}";
        EXPECT_FALSE (parseAnnouncement (body.data(), body.size()).has_value()) << escaped;
    }

    // The halves combine as 0x10000 + (0x3e << 10) + 0x141 = 0x1f941, which in UTF-8 is the four
    // bytes f0 9f a5 81 expected below.
    const std::string pair = R"({"version": "1.3.0 \ud83e\udd41"})"; // a whole pair is a character
    ASSERT_TRUE (parseAnnouncement (pair.data(), pair.size()).has_value());
    EXPECT_EQ (parseAnnouncement (pair.data(), pair.size())->version, juce::String::fromUTF8 ("1.3.0 \xf0\x9f\xa5\x81"));
}

//==============================================================================
class UpdateServiceTest : public ::testing::Test
{
protected:
    /** Runs one check to its end and returns what the callback saw. */
    static Outcome check (UpdateService& service)
    {
        Outcome outcome;
        service.checkForUpdates (recordInto (outcome));
        // No message has been pumped since the request, so a count above 0 here means the callback
        // ran inside checkForUpdates. These are EXPECTs because a fatal ASSERT cannot be used in a
        // function that returns a value.
        EXPECT_EQ (outcome.calls, 0) << "the callback must come later, not from inside the call";
        // Waits for the service to become idle as well as for the callback. A caller can then
        // start another check on the same service and get a new request instead of joining this
        // one.
        EXPECT_TRUE (testpump::until ([&] { return outcome.calls > 0 && ! service.isChecking(); }, waitForCheckMs));
        return outcome;
    }

    // Must be declared before `remembered`, whose initialiser reads it: members are initialised in
    // order of declaration.
    KickFixtures::TemporaryFolder folder;
    // The fixture does not create the parent folders, so a service that remembers an announcement
    // has to create them itself.
    const juce::File remembered { folder.folder.getChildFile ("Quillfen/DUVO/update.xml") };
};

TEST_F (UpdateServiceTest, ReportsEachOutcomeOnceOnTheMessageThread)
{
    enum class Server
    {
        answers,
        // Without a length the client cannot tell in advance how large the body is, so the size
        // limit has to hold while reading.
        answersWithoutLength,
        down,
        silent
    };

    const auto oversize = paddedAnnouncement (maxAnnouncementBytes + 1);

    const struct
    {
        const char* name;
        Server server;
        int status;
        std::string body;
        // Whether the check succeeded, which is separate from `available`: the "same version" row
        // succeeds and still offers nothing.
        bool ok;
        bool available;
        const char* version;
        const char* url;
    } cases[] = {
        { "newer, with page", Server::answers, 200, R"({"version": "1.3.0", "url": "https://quillfen.audio/get"})",
          true, true, "1.3.0", "https://quillfen.audio/get" },
        { "newer, no page", Server::answers, 200, R"({"version": "1.2.10"})", true, true, "1.2.10", "" },
        { "same version", Server::answers, 200, R"({"version": "1.2.1", "url": "https://quillfen.audio/get"})",
          true, false, "1.2.1", "https://quillfen.audio/get" },
        { "no length", Server::answersWithoutLength, 200, R"({"version": "1.3.0"})", true, true, "1.3.0", "" },
        { "malformed JSON", Server::answers, 200, R"({"version": "1.3.0")", false, false, "", "" },
        { "no version", Server::answers, 200, R"({"url": "https://quillfen.audio/get"})", false, false, "", "" },
        { "wrong scheme", Server::answers, 200, R"({"version": "1.3.0", "url": "file:///etc/passwd"})", false, false, "", "" },
        { "oversize", Server::answers, 200, oversize, false, false, "", "" },
        { "oversize, no length", Server::answersWithoutLength, 200, oversize, false, false, "", "" },
        { "server error", Server::answers, 500, R"({"version": "1.3.0"})", false, false, "", "" },
        { "not found", Server::answers, 404, R"({"version": "1.3.0"})", false, false, "", "" },
        { "server down", Server::down, 0, {}, false, false, "", "" },
        { "never answers", Server::silent, 0, {}, false, false, "", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A failed check still reports what was remembered earlier, so a file left by the previous
        // case would fill in the version and page that failing rows expect to be empty. It would
        // also spoil the existence check below.
        remembered.deleteFile();

        LocalHttpServer server;
        ASSERT_TRUE (server.isListening());
        server.respondWith (c.status, c.body, c.server != Server::answersWithoutLength);

        if (c.server == Server::silent)
            server.neverAnswer();

        // The local server runs in the "down" case too, but the service is given another address,
        // so the request count at the end must stay 0.
        const auto address = c.server == Server::down ? LocalHttpServer::unreachableAddress() : server.address();

        // A short time-out, so the service that never answers does not take ten seconds.
        UpdateService service (address, remembered, c.server == Server::silent ? 1000 : UpdateService::defaultTimeoutMs);
        const auto outcome = check (service);

        // Exactly one call, for failures and the time-out as much as for good answers.
        EXPECT_EQ (outcome.calls, 1);
        EXPECT_TRUE (outcome.onMessageThread);
        EXPECT_EQ (outcome.ok, c.ok);
        EXPECT_EQ (outcome.info.available, c.available);
        EXPECT_EQ (outcome.info.latestVersion, juce::String (c.version));
        EXPECT_EQ (outcome.info.updateUrl, juce::String (c.url));

        // The callback's info is what the service now reports.
        const auto info = service.getUpdateInfo();
        EXPECT_EQ (info.available, c.available);
        EXPECT_EQ (info.latestVersion, juce::String (c.version));

        // Only a good announcement is remembered.
        EXPECT_EQ (remembered.existsAsFile(), c.ok);

        // One request per check also means that an error status, a refused body or a time-out is
        // not retried.
        EXPECT_EQ (server.requestsSeen(), c.server == Server::down ? 0 : 1);
    }
}

TEST_F (UpdateServiceTest, RemembersTheLastAnnouncementForLaterInstances)
{
    {
        // The inner scope destroys the service and its server before the next instance is built,
        // so only the file can carry the announcement over.
        LocalHttpServer server;
        server.respondWith (200, R"({"version": "1.3.0", "url": "https://quillfen.audio/get"})");
        UpdateService service (server.address(), remembered);
        EXPECT_TRUE (check (service).ok);
    }

    // Offline today, the newer version found yesterday is still offered.
    UpdateService offline (LocalHttpServer::unreachableAddress(), remembered);
    // No check has run on this instance yet, so everything reported here was read from the file.
    auto info = offline.getUpdateInfo();
    EXPECT_TRUE (info.available);
    EXPECT_EQ (info.latestVersion, "1.3.0");
    EXPECT_EQ (info.updateUrl, "https://quillfen.audio/get");

    // The failure shows only in `ok`; the info passed to the callback is still the remembered one.
    const auto failed = check (offline);
    EXPECT_FALSE (failed.ok);
    EXPECT_TRUE (failed.info.available);
    EXPECT_EQ (failed.info.latestVersion, "1.3.0");
    EXPECT_EQ (failed.info.updateUrl, "https://quillfen.audio/get");

    // A newer announcement replaces it, also one that withdraws the release.
    {
        LocalHttpServer server;
        // The new announcement has no page, and the old page must not survive: the record is
        // replaced as a whole, not merged field by field.
        server.respondWith (200, R"({"version": "1.2.1"})");
        UpdateService service (server.address(), remembered);
        EXPECT_TRUE (check (service).ok);
    }

    info = UpdateService (LocalHttpServer::unreachableAddress(), remembered).getUpdateInfo();
    EXPECT_FALSE (info.available);
    EXPECT_EQ (info.latestVersion, "1.2.1");
    EXPECT_EQ (info.updateUrl, "");
}

TEST_F (UpdateServiceTest, ARememberedFileIsHeldToTheSameRules)
{
    // An empty expected version means that the file is ignored. The name of the root element does
    // not matter, but a page with a wrong scheme discards the version along with it.
    const struct
    {
        const char* content;
        const char* version;
    } cases[] = {
        { R"(<DUVO_UPDATE version="1.4" url="https://quillfen.audio/get"/>)", "1.4" },
        { R"(<OTHER version="1.4"/>)", "1.4" },
        { R"(<DUVO_UPDATE version="1.4" url="javascript:alert"/>)", "" },
        { R"(<DUVO_UPDATE url="https://quillfen.audio/get"/>)", "" },
        { R"(<DUVO_UPDATE version="1.4")", "" },
        { "", "" },
    };

    for (const auto& c : cases)
    {
        // The test writes the file itself here, before any service has had a reason to create the
        // folders.
        remembered.getParentDirectory().createDirectory();
        ASSERT_TRUE (remembered.replaceWithText (c.content));
        // The address is empty and no check is started, so the version can only come from the
        // file.
        EXPECT_EQ (UpdateService ({}, remembered).getUpdateInfo().latestVersion, juce::String (c.version)) << c.content;
    }

    for (const auto& c : utf8cases::cases())
    {
        const auto text = R"(<DUVO_UPDATE url="https://quillfen.audio/get" version="1.4 )" + c.bytes + "\"/>";
        // Written as raw bytes, because replaceWithText takes a juce::String and the malformed
        // sequences have to reach the file unchanged.
        ASSERT_TRUE (remembered.replaceWithData (text.data(), text.size()));
        EXPECT_EQ (UpdateService ({}, remembered).getUpdateInfo().latestVersion,
                   c.strict ? "1.4 " + utf8cases::readable (c) : juce::String())
            << c.what;
    }

    // Compares only the path of the real per-user file; nothing is read from it or written to it
    // here.
    EXPECT_EQ (rememberedAnnouncementFile(),
               juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Quillfen/DUVO/update.xml"));
}

TEST_F (UpdateServiceTest, AnAddressThatIsNotTheWebFailsWithoutATransfer)
{
    const auto local = folder.file ("announcement.json");
    // A valid announcement of a much newer version, so if the file were ever opened through its
    // path or file URL, the check would succeed and report 9.0.
    local.replaceWithText (R"({"version": "9.0"})");

    for (const auto& address : { juce::String(), local.getFullPathName(), juce::URL (local).toString (false), juce::String ("ftp://127.0.0.1/x") })
    {
        UpdateService service (address, remembered);
        // check() also verifies that the callback comes later and not from inside the call, which
        // holds even when there is nothing to transfer.
        const auto outcome = check (service);
        EXPECT_EQ (outcome.calls, 1) << address;
        EXPECT_FALSE (outcome.ok) << address;
        EXPECT_EQ (outcome.info.latestVersion, "") << address;
    }
}

TEST_F (UpdateServiceTest, ASecondRequestJoinsTheCheckInFlight)
{
    LocalHttpServer server;
    server.respondWith (200, R"({"version": "1.3.0"})");
    // Holding the answer back keeps the first check in flight for as long as the test needs,
    // however fast the machine is.
    server.holdRequests();

    UpdateService service (server.address(), remembered);
    Outcome first, second;
    service.checkForUpdates (recordInto (first));
    service.checkForUpdates (recordInto (second));
    EXPECT_TRUE (service.isChecking());

    // Released only once the request has arrived, so the server is known to be holding it.
    ASSERT_TRUE (testpump::until ([&] { return server.requestsSeen() == 1; }, waitForCheckMs));
    server.releaseHeldRequests();
    ASSERT_TRUE (testpump::until ([&] { return ! service.isChecking(); }, waitForCheckMs));
    // Pumps a little longer so that a surplus callback or a second request would still show up in
    // the counts below.
    testpump::forMs (50);

    EXPECT_EQ (server.requestsSeen(), 1);
    EXPECT_EQ (first.calls, 1);
    EXPECT_EQ (second.calls, 1);
    EXPECT_TRUE (second.ok);

    // A new check afterwards asks again.
    EXPECT_TRUE (check (service).ok);
    // Two requests in total: joining applies only while a check is running, and a finished result
    // is not reused for the next one.
    EXPECT_EQ (server.requestsSeen(), 2);
}

TEST_F (UpdateServiceTest, NeverCallsBackOnceDestroyed)
{
    // One server serves both rounds, so its counters keep growing and each round compares them
    // with the value at its start.
    LocalHttpServer server;
    server.respondWith (200, R"({"version": "1.3.0", "url": "https://quillfen.audio/get"})");

    // Destroyed while the request waits for its answer, and destroyed with the answer already
    // posted to the message thread but not yet delivered.
    for (const auto answered : { false, true })
    {
        SCOPED_TRACE (answered ? "answer queued" : "request in flight");
        // Needed in each round, because the previous one ended by releasing the held requests.
        server.holdRequests();
        const auto requestsBefore = server.requestsSeen();

        // Outlives both the service and the last pump of the round, so a callback that came too
        // late would be counted here.
        Outcome outcome;
        auto service = std::make_unique<UpdateService> (server.address(), remembered);
        service->checkForUpdates (recordInto (outcome));
        ASSERT_TRUE (testpump::until ([&] { return server.requestsSeen() > requestsBefore; }, waitForCheckMs));

        if (answered)
        {
            // The answer is read and posted on the fetch's own thread; nothing is delivered
            // here because no message is pumped. (Should the fetch still be running after the
            // pause, this case merely repeats the first one.)
            server.releaseHeldRequests();
            // With one request per round, requestsBefore is 0 and then 1. The second round
            // therefore waits for a second response, which means that the answer released after
            // the first round's service was destroyed counts as well.
            ASSERT_TRUE (testpump::until ([&] { return server.responsesSent() > requestsBefore; }, waitForCheckMs));
            juce::Thread::sleep (200);
        }

        service.reset();
        // In the first round the answer is let go only now, when the service that asked for it no
        // longer exists.
        server.releaseHeldRequests();
        // Delivers whatever is still queued; without pumping, the count would be 0 whether or not
        // a stale callback was waiting.
        testpump::forMs (300);

        EXPECT_EQ (outcome.calls, 0);
    }
}

TEST (UpdateServiceInProcessor, AsksTheConfiguredAddressAndKnowsWhatAnEarlierRunFound)
{
    // Stricter than the rule for the page inside an announcement, which may also be plain http.
    EXPECT_TRUE (qfx::links::updateAnnouncementAddress().startsWithIgnoreCase ("https://"));
    EXPECT_TRUE (isSafeDownloadUrl (qfx::links::updateAnnouncementAddress()));

    // The processor is built without a path, so the file has to be put in the real per-user place
    // instead of a temporary folder.
    const auto file = rememberedAnnouncementFile();
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    juce::XmlElement root ("DUVO_UPDATE");
    root.setAttribute ("version", "1.5");
    root.setAttribute ("url", "https://quillfen.audio/duvo/1.5");
    ASSERT_TRUE (root.writeTo (file));

    {
        DuvoAudioProcessor processor;
        // The test starts no check and pumps no messages, so this is what the processor's service
        // took from the file; 1.5 counts as available because it is newer than 1.2.1.
        const auto info = processor.session().updates().getUpdateInfo();
        EXPECT_TRUE (info.available);
        EXPECT_EQ (info.latestVersion, "1.5");
        EXPECT_EQ (info.updateUrl, "https://quillfen.audio/duvo/1.5");
    }

    // Left behind, the file would make later processors in the same user account start with 1.5 on
    // offer. The checks above are EXPECTs, so this line is reached even when one of them fails.
    file.deleteFile();
}
