#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>

/*  A tiny HTTP server on 127.0.0.1 for the update tests, so no test ever reaches the internet.
    One thread accepts connections one at a time, reads the request head and answers with the
    response it was given; it can also hold a request unanswered (a service that never answers,
    or one that answers only when the test says so).
*/
class LocalHttpServer : private juce::Thread
{
public:
    LocalHttpServer() : juce::Thread ("test HTTP server")
    {
        // A proxy configured on the machine must not see our loopback requests.
#if defined(_WIN32)
        _putenv_s ("no_proxy", "127.0.0.1,localhost");
        _putenv_s ("NO_PROXY", "127.0.0.1,localhost");
#else
        setenv ("no_proxy", "127.0.0.1,localhost", 1);
        setenv ("NO_PROXY", "127.0.0.1,localhost", 1);

        // A client that gives up mid-answer (time-out, size limit) must not kill the test
        // process when the server writes to the closed connection.
        std::signal (SIGPIPE, SIG_IGN);
#endif

        listening = listener.createListener (0, "127.0.0.1");
        startThread();
    }

    ~LocalHttpServer() override
    {
        signalThreadShouldExit();
        release.signal();

        // Wakes the thread from accept() with a connection of our own.
        juce::StreamingSocket wake;
        wake.connect ("127.0.0.1", port(), 1000);

        stopThread (10000);
        listener.close();
    }

    bool isListening() const noexcept { return listening; }
    int port() const noexcept { return listener.getBoundPort(); }

    juce::String address (const juce::String& path = "/update.json") const
    {
        return "http://127.0.0.1:" + juce::String (port()) + path;
    }

    /** Answers every request with this status and body. */
    void respondWith (int status, const std::string& body, bool sendContentLength = true)
    {
        const juce::ScopedLock sl (lock);
        responseStatus = status;
        responseBody = body;
        withContentLength = sendContentLength;
    }

    /** Requests are read but never answered; the connection stays open until the server goes. */
    void neverAnswer() { silent = true; }

    /** Requests wait for `releaseHeldRequests` before they are answered. */
    void holdRequests() { holding = true; }

    void releaseHeldRequests()
    {
        holding = false;
        release.signal();
    }

    /** Requests whose head has been read so far. */
    int requestsSeen() const noexcept { return requests.load(); }

    /** Answers written out completely so far. */
    int responsesSent() const noexcept { return responses.load(); }

    /** The address of a port nobody listens on: connecting is refused at once. */
    static juce::String unreachableAddress()
    {
        juce::StreamingSocket probe;
        probe.createListener (0, "127.0.0.1");
        const auto freePort = probe.getBoundPort();
        probe.close();
        return "http://127.0.0.1:" + juce::String (freePort) + "/update.json";
    }

private:
    void run() override
    {
        while (! threadShouldExit())
        {
            std::unique_ptr<juce::StreamingSocket> client (listener.waitForNextConnection());

            if (client == nullptr || threadShouldExit())
                return;

            serve (*client);
        }
    }

    void serve (juce::StreamingSocket& client)
    {
        std::string request;
        char buffer[1024];

        while (request.find ("\r\n\r\n") == std::string::npos && request.size() < 16384)
        {
            if (threadShouldExit())
                return;

            const auto ready = client.waitUntilReady (true, 50);

            if (ready < 0)
                return;

            if (ready == 0)
                continue;

            const auto numRead = client.read (buffer, (int) sizeof (buffer), false);

            if (numRead <= 0)
                return;

            request.append (buffer, (size_t) numRead);
        }

        ++requests;

        while (silent || holding)
        {
            if (threadShouldExit())
                return;

            release.wait (20);
        }

        std::string response;
        {
            const juce::ScopedLock sl (lock);
            response = "HTTP/1.1 " + std::to_string (responseStatus) + " Test\r\n"
                       + "Content-Type: application/json\r\nConnection: close\r\n";

            if (withContentLength)
                response += "Content-Length: " + std::to_string (responseBody.size()) + "\r\n";

            response += "\r\n" + responseBody;
        }

        for (size_t sent = 0; sent < response.size() && ! threadShouldExit();)
        {
            const auto numWritten = client.write (response.data() + sent, (int) (response.size() - sent));

            if (numWritten <= 0)
                return;

            sent += (size_t) numWritten;
        }

        ++responses;
    }

    juce::StreamingSocket listener;
    bool listening = false;

    juce::CriticalSection lock;
    int responseStatus = 404;
    std::string responseBody;
    bool withContentLength = true;

    std::atomic<bool> silent { false };
    std::atomic<bool> holding { false };
    juce::WaitableEvent release;
    std::atomic<int> requests { 0 };
    std::atomic<int> responses { 0 };
};
