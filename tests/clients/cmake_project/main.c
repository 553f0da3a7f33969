/*
 * Prints GREETING and the count from greet_times, such as "hello, N times".
 */
#include <stdio.h>
#include "greet.h"
#include "words.h"
int main(void) {
  printf("%s, %d times\n", GREETING, greet_times());
  return 0;
}
