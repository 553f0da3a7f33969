/* A loadable object for the tests: functions with fixed and open argument
   counts, unexpanded arguments, text evaluated as makefile lines and text
   expanded in the caller's scope.  $(HELLO_SETUP) chooses what setup
   returns (1 when empty). */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "yvo.h"

/* The text, as a result the program frees. */
static char *result(const char *text) {
  char *copy = yvo_alloc((unsigned int)strlen(text) + 1);
  strcpy(copy, text);
  return copy;
}

/* $(hello NAME) */
static char *hello(const char *name, unsigned int argc, char **argv) {
  char text[256];
  (void)name;
  (void)argc;
  snprintf(text, sizeof text, "hello, %s", argv[0]);
  return result(text);
}

/* $(args A,B,...): the count and the arguments as received, unexpanded. */
static char *args(const char *name, unsigned int argc, char **argv) {
  char text[512];
  size_t used = (size_t)snprintf(text, sizeof text, "%s/%u", name, argc);
  unsigned int i;
  for (i = 0; i < argc && used < sizeof text; ++i)
    used += (size_t)snprintf(text + used, sizeof text - used, "[%s]", argv[i]);
  return result(text);
}

/* $(expand-here TEXT): TEXT (unexpanded) expanded by the program now. */
static char *expand_here(const char *name, unsigned int argc, char **argv) {
  (void)name;
  (void)argc;
  return yvo_expand(argv[0]);
}

/* $(nothing): no output at all. */
static char *nothing(const char *name, unsigned int argc, char **argv) {
  (void)name;
  (void)argc;
  (void)argv;
  return NULL;
}

int hello_yvo_setup(const yvo_location *where) {
  char *choice = yvo_expand("$(HELLO_SETUP)");
  int answer = *choice ? atoi(choice) : 1;
  yvo_free(choice);
  yvo_add_function("hello", hello, 1, 1, 0);
  yvo_add_function("args", args, 0, 3, YVO_NOEXPAND);
  yvo_add_function("expand-here", expand_here, 1, 1, YVO_NOEXPAND);
  yvo_add_function("nothing", nothing, 0, 0, 0);
  yvo_eval("hello-loaded-at := $(lastword $(MAKEFILE_LIST))", where);
  yvo_eval("hello-setups += 1", NULL);
  yvo_eval("from-hello: ; @echo made by a rule from hello", NULL);
  return answer;
}

/* Another entry point, named in the directive as hello.so(other_setup). */
int other_setup(const yvo_location *where) {
  (void)where;
  yvo_eval("OTHER := other setup ran", NULL);
  return 1;
}
