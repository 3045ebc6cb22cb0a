/*
 * Turns a command's raw byte arguments into the variables bound to its parser, or into one message
 * saying why they are bad usage. A command calls makeParser, adds its options, then calls
 * parseArguments; a non-empty result goes to usageError, whose 2 becomes the exit code. Bytes
 * quoted in a message go through escapedForMessage before textOf, which requires UTF-8.
 */
#include "CommandLine.h"

#include "platform/StrictUtf8.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <iostream>

std::unique_ptr<CLI::App> makeParser (const std::string& command)
{
    auto parser = std::make_unique<CLI::App> ("", command);

    parser->set_help_flag();                                                           // each command prints its own help for -h
    parser->allow_extras();                                                            // unknown options are collected and named in our own words
    // Options copy these defaults as they are added, so this has to be set before the command adds
    // its own.
    parser->option_defaults()->multi_option_policy (CLI::MultiOptionPolicy::TakeLast); // the last one wins, as in most tools
    return parser;
}

juce::String parseArguments (CLI::App& parser, const Arguments& args)
{
    Arguments spelled;
    bool optionsEnded = false;

    for (const auto& arg : args)
    {
        // CLI11 would take the argument after "--punch=" as its value: an empty one is meant.
        if (! optionsEnded && arg.size() > 3 && arg.compare (0, 2, "--") == 0 && arg.find ('=') == arg.size() - 1)
        {
            // "--jobs=" becomes "--jobs" and an empty string; "--name=a=" stays whole, because its
            // first '=' is not its last character.
            spelled.push_back (arg.substr (0, arg.size() - 1));
            spelled.emplace_back();
            continue;
        }

        // Once "--" is seen, a path such as "--odd=" is no longer split.
        optionsEnded = optionsEnded || arg == "--";
        spelled.push_back (arg);
    }

    std::reverse (spelled.begin(), spelled.end()); // CLI11 takes them last first

    try
    {
        parser.parse (spelled);
    }
    catch (const CLI::ArgumentMismatch& e)
    {
        // "--jobs: 1 required TEXT missing": the option is named before the colon.
        const std::string what = e.what();
        const auto colon = what.find (':');
        return colon != std::string::npos && what.compare (0, 1, "-") == 0
                   ? textOf (escapedForMessage (what.substr (0, colon))) + " needs a value"
                   : textOf (escapedForMessage (what));
    }
    catch (const CLI::ConversionError& e)
    {
        // Only a flag converts what it is given: "Could not convert: --quiet = maybe".
        const std::string what = e.what();
        // In the example, name is 19 and equals 26: the option is the 7 characters between them,
        // and the value starts 3 further on, past " = ".
        const auto name = what.find ("-"), equals = what.find (" = ");

        if (name != std::string::npos && equals != std::string::npos && name < equals)
            return textOf (escapedForMessage (what.substr (name, equals - name))) + " takes no value (or true or false), not '"
                   + textOf (escapedForMessage (what.substr (equals + 3))) + "'";

        return textOf (escapedForMessage (what));
    }
    catch (const CLI::ParseError& e)
    {
        return textOf (escapedForMessage (e.what()));
    }

    // Extras do not make the parse throw, so they are refused here, cut at the '=': "--bogus=3" is
    // named as '--bogus'.
    for (const auto& extra : parser.remaining())
        if (extra != "--")
            return "unknown option '" + textOf (escapedForMessage (extra.substr (0, extra.find ('=')))) + "'";

    for (const auto* option : parser.get_options())
    {
        // Paths may hold any bytes.
        if (option->get_positional())
            continue;

        for (const auto& value : option->results())
            if (! isStrictUtf8 (value))
                return textOf (option->get_name()) + " is not UTF-8 text: '" + textOf (escapedForMessage (value)) + "'";
    }

    return {};
}

int usageError (const std::string& command, const juce::String& message)
{
    std::cerr << "duvo-cli " << command << ": " << message.toStdString() << "; see 'duvo-cli help " << command << "'" << std::endl;
    return 2;
}

juce::String textOf (const std::string& value)
{
    jassert (isStrictUtf8 (value));
    return juce::String::fromUTF8 (value.data(), (int) value.size());
}

std::string escapedForMessage (std::string_view bytes)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string shown;

    for (size_t i = 0; i < bytes.size();)
    {
        // A null byte is escaped too, as "\x00", although it is valid UTF-8.
        if (const auto length = strictUtf8SequenceLength (bytes, i); length > 0 && bytes[i] != 0)
        {
            shown.append (bytes.substr (i, length));
            i += length;
        }
        else
        {
            // Unsigned, so that a high byte cannot become a negative index: 0xE9 gives digits 14
            // and 9, "\xE9".
            const auto byte = (unsigned char) bytes[i++];
            shown += "\\x";
            shown += hex[byte >> 4];
            shown += hex[byte & 15];
        }
    }

    return shown;
}
