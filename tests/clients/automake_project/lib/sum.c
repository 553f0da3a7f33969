/*
 * Defines sum, which returns the sum of its two int arguments.
 */
#include "sum.h"
int sum(int a, int b) { return a + b; }
