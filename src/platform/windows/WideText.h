#pragma once

#include <juce_core/juce_core.h>

#include <string>

/*  For the floor's own Windows files only. Windows names files in UTF-16 and its narrow ("A")
    calls and C runtime read bytes in the ANSI code page, so every name goes to the system
    through the wide calls; and the callers above ask for POSIX error numbers, so Windows' own
    codes are turned into the nearest one. */

/** The path as the wide calls take it (juce::File holds it as UTF-16 on Windows already). */
std::wstring widePath (const juce::File& file);

/** UTF-8 bytes (a raw name from above) as UTF-16; bytes that are not UTF-8 become U+FFFD. */
std::wstring wideFromUtf8 (const std::string& text);

/** UTF-16 as UTF-8; an unpaired surrogate becomes U+FFFD. `length` -1: up to the zero. */
std::string utf8FromWide (const wchar_t* text, int length = -1);

/** The POSIX error number nearest a Windows error code (GetLastError()): ENOSPC for a full
    disk, EACCES for a denied or shared file, EEXIST for a taken name, ...; EIO for the rest. */
int errnoFromWindowsError (unsigned long windowsError);

/** errnoFromWindowsError (GetLastError()). */
int lastErrorAsErrno();
