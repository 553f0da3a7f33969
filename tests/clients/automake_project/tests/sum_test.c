/*
 * Exits with 0 when sum(2, 3) equals 5 and with 1 otherwise.
 */
#include "sum.h"
int main(void) { return sum(2, 3) == 5 ? 0 : 1; }
