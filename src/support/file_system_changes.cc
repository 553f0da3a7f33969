/*
 * Keeps a running count that note_file_system_change raises and file_system_changes reads.
 */
#include "support/file_system_changes.h"

namespace {

unsigned long change_count = 0;

}  // namespace

void note_file_system_change() { ++change_count; }

unsigned long file_system_changes() { return change_count; }
