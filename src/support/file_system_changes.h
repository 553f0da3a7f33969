// A count of what the program itself did that may have changed files on
// disk: job control counts every recipe line started and every child that
// ended, and $(shell), $(file) and touching under -t count too.  The
// directory cache compares counts to decide whether a directory it listed
// must be looked at again on a miss.
#pragma once

// One more thing happened that may have created or removed files.
void note_file_system_change();
// The count so far; equal counts mean nothing happened in between.
unsigned long file_system_changes();
