/* Defines GREETING, the string literal that main prints first, as "hello". */
#define GREETING "hello"
