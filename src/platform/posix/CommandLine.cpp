#include "platform/CommandLine.h"

void useUtf8CommandLine (int&, char**&)
{
    // The bytes as given; the program checks that they are UTF-8 before it reads them as text.
}
