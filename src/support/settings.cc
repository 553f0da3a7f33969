// The one switch settings record and its list helper.
#include "support/settings.h"

#include "support/memory.h"

constinit switch_settings settings = initial_switch_settings();

void reset_settings() { settings = initial_switch_settings(); }

void string_list_append(string_list *list, const char *text) {
  const unsigned step = 5;
  // A null list, as in the initial settings, gets its first array here.
  if (!list->list) {
    list->capacity = step;
    list->count = 0;
    list->list =
        static_cast<const char **>(xmalloc(step * sizeof(const char *)));
  } else if (list->count + 1 >= list->capacity) {
    list->capacity += step;
    list->list = static_cast<const char **>(
        xrealloc(list->list, list->capacity * sizeof(const char *)));
  }
  list->list[list->count++] = text;
  list->list[list->count] = nullptr;
}
