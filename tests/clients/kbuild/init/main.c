/*
 * Prints "LOUD " first only when LOUD is defined, then the four values.
 */
#include <stdio.h>
#include "parts.h"
int main(void) {
#ifdef LOUD
  printf("LOUD ");
#endif
  printf("%s %d %d %d\n", lib_word(), net_speed(), disk_count(), driver_count());
  return 0;
}
