#pragma once

#include <juce_core/juce_core.h>

/*  Files handed to and taken from other programs by drag and drop, as the desktop's
    text/uri-list: one file URI per line, each line ended by CR LF. */

/** A local absolute path as a file URI: "file://" and the path with every byte of its UTF-8
    form outside the unreserved characters (letters, digits, '-', '.', '_', '~') and '/'
    written as %XX. Strict readers (Java's URI class, GLib) take it as it is. */
juce::String fileUriForPath (const juce::String& absolutePath);

/** The text/uri-list for some local absolute paths: one fileUriForPath line each, every line
    ended by CR LF. */
juce::String fileUriList (const juce::StringArray& absolutePaths);

/** What a dropped text names: the local files it lists and how many other lines it holds. */
struct DroppedText
{
    juce::StringArray paths;
    int otherLines = 0;
};

/** Reads a dropped text as a list of files: lines that are local file URIs (file:///p,
    file://localhost/p, file:/p, percent-encoded) or absolute paths become paths; empty lines
    and '#' comments are ignored; any other line, a URI of another host or scheme, or one with
    a broken or NUL escape counts as another line. */
DroppedText filesFromDroppedText (const juce::String& text);
