// State of the makefile reader that outlives one makefile: the switches that
// special targets turn on while reading, and the conditional nesting of the
// file or string being read now.
#pragma once
#include <cstddef>
#include <string>

#include "vars/variable.h"

struct conditional_stack;

// Flags given to the reading of one makefile.
enum read_flags : unsigned {
  read_no_default_goal = 1,  // its rules may not set the default goal
  read_included = 2,         // a relative name may be searched on -I dirs
  read_dont_care = 4,        // a missing file is not an error
  read_no_tilde = 8,         // a leading '~' is not expanded
};

struct reader_state {
  bool posix_mode = false;         // .POSIX seen: continuations keep blanks
  bool second_expansion = false;   // .SECONDEXPANSION seen
  bool one_shell = false;          // .ONESHELL seen
  bool database_complete = false;  // reading is over; rules are refused
  // The nesting of the source being read; every file or string read with
  // its own stack installs it here for the duration.
  conditional_stack *conditionals = nullptr;
  // Buffers of makefiles whose lines were all read, kept for the next
  // makefile (line_source.cc): includes nest, so each makefile being read
  // holds its own.  A plain array: the buffers stay reachable to the end.
  struct spare_buffer {
    char *start;
    size_t size;
  };
  spare_buffer spare_buffers[8] = {};
  unsigned spare_count = 0;
  // The room of a rule's prerequisite text, handed from one makefile to
  // the next, so that reading many small makefiles allocates none per file.
  std::string spare_text = {};
  // MAKEFILE_LIST as the last makefile read found it.
  append_memo makefile_list = {};
};

extern reader_state reader;
