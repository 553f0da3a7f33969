// Temporary script files for commands that go through a batch file
// (cmd.exe, or no POSIX shell found).  Names are
// "<temporary directory><separator>make<pid>-<counter in hex>.<sh|bat>",
// created exclusively so that parallel jobs and sub-makes never share one.
#pragma once
#include <cstdio>
#include <string>

// Creates a new, empty file named from `base` ("make<pid>") with the
// extension "sh" when `posix`, else "bat", in the temporary directory, or in
// the current directory when there is none or it fails.  Returns the path
// (a heap text; backslashes turned into slashes when `posix`) and the open
// stream in *stream.  Ends the program (fatal) when no file can be made.
char *make_temp_batch_file(const char *base, bool posix, FILE **stream);

// ---- Host service (temp_file_posix.cc / temp_file_windows.cc) -------------

enum create_outcome { create_made, create_exists, create_failed };
// Creates `path` exclusively for reading and writing.  On create_made
// *stream is open; on create_failed *error_text holds the system's text
// (possibly empty).
create_outcome create_new_file(const char *path, FILE **stream,
                               std::string *error_text);
