// Pieces the directory-cache files share.
#pragma once
#include "graph/dir_cache.h"

// Slots of a directory's names table when it is created.
constexpr unsigned long names_table_size = 107;

// Creates the names table of `contents` (107 slots).
void init_names_table(directory_contents *contents);
// The entry for `name` in the names table (which must have slots), or null.
dir_name_entry *find_name_entry(directory_contents *contents, const char *name);
// Adds an entry for `name`, replacing any entry of the same name.
dir_name_entry *add_name_entry(directory_contents *contents, const char *name,
                               bool impossible);
// Examines the directory of `d` (file status, shared contents, opening its
// stream) and sets d->contents; left null when it cannot be examined.
void examine_directory(directory *d);
// Sets contents->racy from the directory's time and the clock now.
void note_listing_time(directory_contents *contents);
// Adds the shape of a listed name to contents->shapes (which must exist).
void note_listed_shape(directory_contents *contents, const char *name);
// Whether `name` belongs to a group of names recorded as not existing.
bool deferred_missing(const directory_contents *contents, const char *name);
