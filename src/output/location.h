#pragma once

// Where a makefile text came from.  A null file_name means "no location".
struct makefile_location {
  const char *file_name;
  unsigned long line_number;
};
