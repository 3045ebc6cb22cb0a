#include "Commands.h"

#include "platform/CommandLine.h"
#include "platform/FileSystem.h"
#include "platform/StrictUtf8.h"

#include <juce_core/juce_core.h>

#include <iostream>
#include <string>
#include <string_view>

namespace
{
void printUsage (std::ostream& out)
{
    out << "Usage: duvo-cli COMMAND [OPTIONS]\n"
           "\n"
           "Commands:\n"
           "  analyse [--recursive] [--json] PATH...  measure the pitch of kick files and folders\n"
           "  render KICK... -o OUT [OPTIONS]         render kicks through DUVO offline, or tune them\n"
           "                                          to a note (--tune-to)\n"
           "  help [COMMAND]                          show this help, or a command's own\n"
           "\n"
           "  --help     show this help\n"
           "  --version  show the version\n"
           "\n"
           "Run 'duvo-cli help COMMAND' or 'duvo-cli COMMAND --help' for the options of a command.\n";
}

/** `bytes` for a message: its UTF-8 characters as they are, every other byte as "\xNN". */
std::string escapedForMessage (std::string_view bytes)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string shown;

    for (size_t i = 0; i < bytes.size();)
    {
        if (const auto length = strictUtf8SequenceLength (bytes, i); length > 0 && bytes[i] != 0)
        {
            shown.append (bytes.substr (i, length));
            i += length;
        }
        else
        {
            const auto byte = (unsigned char) bytes[i++];
            shown += "\\x";
            shown += hex[byte >> 4];
            shown += hex[byte & 15];
        }
    }

    return shown;
}

/** True when the working folder's path is strict UTF-8, so relative paths may be resolved
    against it; says why not otherwise. */
bool workingFolderIsUtf8()
{
    // No working folder at all: JUCE finds none either, and resolves against nothing.
    const auto path = workingFolderPath();

    if (isStrictUtf8 (path))
        return true;

    std::cerr << "duvo-cli: the working folder's path is not UTF-8 text: '" << escapedForMessage (path)
              << "'; run duvo-cli from another folder\n";
    return false;
}
} // namespace

int main (int argc, char* argv[])
{
    useUtf8CommandLine (argc, argv);
    juce::StringArray args;

    // Bytes that are not strict UTF-8 must not become a juce::String, which would misread them
    // and write past its own memory.
    for (int i = 1; i < argc; ++i)
    {
        if (! isStrictUtf8 (argv[i]))
        {
            std::cerr << "duvo-cli: argument " << i << " is not UTF-8 text: '" << escapedForMessage (argv[i])
                      << "' (a file name in another encoding?)\n";
            return 2;
        }

        args.add (juce::String::fromUTF8 (argv[i]));
    }

    if (args.isEmpty())
    {
        printUsage (std::cerr);
        return 2;
    }

    const auto command = args[0];
    args.remove (0);

    if ((command == "analyse" || command == "render") && ! workingFolderIsUtf8())
        return 2;

    if (command == "analyse")
        return runAnalyse (args);

    if (command == "render")
        return runRender (args);

    if (command == "help" && args.size() == 1 && (args[0] == "analyse" || args[0] == "render"))
        return args[0] == "analyse" ? runAnalyse ({ "--help" }) : runRender ({ "--help" });

    if (command == "help" && ! args.isEmpty())
    {
        std::cerr << "duvo-cli help: no command '" << args.joinIntoString (" ").toStdString() << "'\n\n";
        printUsage (std::cerr);
        return 2;
    }

    if (command == "--help" || command == "-h" || command == "help")
    {
        printUsage (std::cout);
        return 0;
    }

    if (command == "--version")
    {
        std::cout << "duvo-cli " << DUVO_VERSION_STRING << std::endl;
        return 0;
    }

    std::cerr << "duvo-cli: unknown command '" << command.toStdString() << "'\n\n";
    printUsage (std::cerr);
    return 2;
}
