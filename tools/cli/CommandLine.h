#pragma once

#include <juce_core/juce_core.h>

#include <CLI/App.hpp>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

/* How analyse and render read their arguments: one parser (CLI11) with one set of rules, so the
   two commands never disagree. Short options bundle (-rj4), a value follows a space or an '='
   (-j 4, -j4, --jobs=4), and after "--" every argument is a path. */

/** A command's arguments as the system hands them over: bytes, which need not be UTF-8 (a kick
    may be named in another encoding). Only option values are required to be UTF-8 text. */
using Arguments = std::vector<std::string>;

/** A parser for `command` with duvo-cli's conventions; the command adds its options to it. */
std::unique_ptr<CLI::App> makeParser (const std::string& command);

/** Reads `args` into `parser`. Returns why they are bad usage, or an empty string: an unknown
    option, an option without its value, or an option value that is not UTF-8 text. */
juce::String parseArguments (CLI::App& parser, const Arguments& args);

/** Says what is wrong with the command line on one line of stderr, and where the help is:
    "duvo-cli render: unknown option '--bogus'; see 'duvo-cli help render'". Returns exit code 2. */
int usageError (const std::string& command, const juce::String& message);

/** An option's value, which parseArguments found to be UTF-8 text. */
juce::String textOf (const std::string& value);

/** `bytes` for a message: its UTF-8 characters as they are, every other byte as "\xNN". */
std::string escapedForMessage (std::string_view bytes);
