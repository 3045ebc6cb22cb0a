/*
 * Turns the command line into one call: the first argument is the command, the rest goes to
 * runAnalyse or runRender, and what they return becomes the exit code. General help and the
 * version are answered here on stdout with 0; a missing or unknown command is explained on stderr
 * with 2. Before either command runs, the working folder's path has to pass as strict UTF-8,
 * because relative paths are resolved against it.
 */
#include "CommandLine.h"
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

/** True when the working folder's path is strict UTF-8, so relative paths may be resolved
    against it; says why not otherwise. */
bool workingFolderIsUtf8()
{
    // No working folder at all: JUCE finds none either, and resolves against nothing.
    const auto path = workingFolderPath();

    if (isStrictUtf8 (path))
        return true;

    // The path has just failed the UTF-8 test, so it is escaped before it goes into a message.
    std::cerr << "duvo-cli: the working folder's path is not UTF-8 text: '" << escapedForMessage (path)
              << "'; run duvo-cli from another folder\n";
    return false;
}
} // namespace

int main (int argc, char* argv[])
{
    useUtf8CommandLine (argc, argv);
    // Bytes as the system gives them: a kick's name need not be UTF-8 (CommandLine.h).
    Arguments args (argv + juce::jmin (argc, 1), argv + argc);

    if (args.empty())
    {
        printUsage (std::cerr);
        return 2;
    }

    const auto command = args.front();
    args.erase (args.begin());

    // Only these two commands take paths; help and --version still answer from a folder that fails
    // this check.
    if ((command == "analyse" || command == "render") && ! workingFolderIsUtf8())
        return 2;

    if (command == "analyse")
        return runAnalyse (args);

    if (command == "render")
        return runRender (args);

    // Each command prints its own options, so 'help render' runs as 'render --help'. The folder
    // check above saw the word 'help' and let it pass.
    if (command == "help" && args.size() == 1 && (args[0] == "analyse" || args[0] == "render"))
        return args[0] == "analyse" ? runAnalyse ({ "--help" }) : runRender ({ "--help" });

    // A bare 'help' has no arguments left and falls through to the general usage below.
    if (command == "help" && ! args.empty())
    {
        std::cerr << "duvo-cli help: no command '" << escapedForMessage (args[0]) << "'; see 'duvo-cli help'\n";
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

    std::cerr << "duvo-cli: unknown command '" << escapedForMessage (command) << "'; see 'duvo-cli help'\n";
    return 2;
}
