#pragma once

// Prints the whole data base under -p: variables, directories, rules, files,
// search paths and string-cache figures, between two time-stamped lines.
void dump_data_base();
