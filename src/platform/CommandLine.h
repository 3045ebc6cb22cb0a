#pragma once

/** Makes `argc` and `argv` the program's arguments as UTF-8 text, first thing in main. Linux
    hands them over as the bytes they were typed as, which are kept. Windows holds them as UTF-16
    and gives main() a copy in the ANSI code page, which loses most names ("Kick 北.wav"): there
    they are read again from the UTF-16 command line, and the console is told to show UTF-8.
    The strings live until the process ends. */
void useUtf8CommandLine (int& argc, char**& argv);
