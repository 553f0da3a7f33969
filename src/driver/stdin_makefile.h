// A makefile given as "-f -" is copied from standard input into a temporary
// file, which is read like any other makefile and deleted afterwards.
#pragma once

// Copies standard input for the "-" entry of the -f list (fatal when there
// are two) and puts the temporary name in its place; returns that name, or
// null when no makefile comes from standard input.
const char *copy_stdin_makefile();
// Deletes the temporary copy, if there is one; `report` says whether a
// failure other than a missing file is reported.
void remove_stdin_makefile(bool report);
