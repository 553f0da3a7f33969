/*
 * Prints a greeting for the given text on standard output.
 */
#include <stdio.h>

#include "greet.h"

void greet(const char *name)
{
    printf("Hello, %s!\n", name);
}
