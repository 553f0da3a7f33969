// The automatic variables of a target's own set, held in eight fixed
// records beside the set's table.  Every recipe defines all eight anew, and
// most are never looked at ("touch $@" reads one): filling the records
// costs one allocation for the texts, where entries in the table cost a
// hash, a probe and an allocation each.
#include <cstdlib>
#include <cstring>

#include "support/memory.h"
#include "support/settings.h"
#include "vars/variable.h"
#include "vars/variable_set_internal.h"

struct automatic_block {
  variable records[automatic_variable_count];
  char *texts;  // every value the records were last given, one after another
};

namespace {

// Each name as a terminated text, for the records to point at.
constexpr const char *record_names[automatic_variable_count] = {
    "<", "*", "@", "%", "+", "^", "?", "|"};

automatic_block *new_block() {
  auto *block =
      static_cast<automatic_block *>(xmalloc(sizeof(automatic_block)));
  for (unsigned i = 0; i < automatic_variable_count; ++i) {
    variable &v = block->records[i];
    v = variable{};
    v.name = const_cast<char *>(record_names[i]);
    v.name_length = 1;
    v.origin = origin_automatic;
    v.export_state = export_default;
    // The value is part of `texts`, never freed on its own.
    v.value_inline = 1;
  }
  block->texts = nullptr;
  return block;
}

// Whether the table already holds one of the names: it then keeps them all,
// so that each name has one record.
bool table_holds_a_name(variable_set *set) {
  if (set->table.item_count == 0) return false;
  for (unsigned i = 0; i < automatic_variable_count; ++i)
    if (find_in_set(record_names[i], 1, set)) return true;
  return false;
}

}  // namespace

variable *find_automatic_record(const variable_set *set, const char *name) {
  const void *at =
      memchr(automatic_variable_names, name[0], automatic_variable_count);
  if (!at) return nullptr;
  return &set->automatic->records[static_cast<const char *>(at) -
                                  automatic_variable_names];
}

variable *automatic_records(const variable_set *set) {
  return set->automatic ? set->automatic->records : nullptr;
}

void free_automatic_block(automatic_block *block) {
  if (!block) return;
  for (variable &v : block->records)
    if (!v.value_inline) free(v.value);
  free(block->texts);
  free(block);
}

void define_automatic_variables(variable_set *set, const char *const values[]) {
  if (!set->automatic &&
      (settings.print_data_base || table_holds_a_name(set))) {
    for (unsigned i = 0; i < automatic_variable_count; ++i)
      define_in_set(record_names[i], 1, values[i], origin_automatic, false, set,
                    nullptr);
    return;
  }
  size_t lengths[automatic_variable_count];
  size_t total = 0;
  for (unsigned i = 0; i < automatic_variable_count; ++i)
    total += (lengths[i] = strlen(values[i])) + 1;
  // A value may be the text of a record: every value is copied before any
  // old text goes.
  char *texts = static_cast<char *>(xmalloc(total));
  char *starts[automatic_variable_count];
  char *cursor = texts;
  for (unsigned i = 0; i < automatic_variable_count; ++i) {
    starts[i] = cursor;
    memcpy(cursor, values[i], lengths[i] + 1);
    cursor += lengths[i] + 1;
  }
  if (!set->automatic) set->automatic = new_block();
  automatic_block *block = set->automatic;
  for (unsigned i = 0; i < automatic_variable_count; ++i) {
    variable &v = block->records[i];
    if (!v.value_inline) free(v.value);
    v.value = starts[i];
    v.value_length = lengths[i];
    v.value_inline = 1;
    v.value_rounded = 0;
    v.recursive = 0;
    v.defined_at = makefile_location{nullptr, 0};
  }
  free(block->texts);
  block->texts = texts;
}
