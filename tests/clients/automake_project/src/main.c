/*
 * Prints sum(2, 3) followed by a newline and exits with status 0.
 */
#include <stdio.h>
#include "sum.h"
int main(void) { printf("%d\n", sum(2, 3)); return 0; }
