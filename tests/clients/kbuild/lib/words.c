/*
 * Defines lib_word, which returns the string literal "word", never null.
 */
#include "parts.h"
const char *lib_word(void) { return "word"; }
