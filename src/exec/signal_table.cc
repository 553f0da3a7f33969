// Signal descriptions where the system has none of its own: the numbers a
// Windows C library uses, each with its text.
#include <string>

#include "exec/job.h"

namespace {

struct signal_entry {
  int number;
  const char *short_name;
  const char *description;
};

const signal_entry signal_table[] = {
    {2, "INT", "Interrupt"},
    {4, "ILL", "Illegal Instruction"},
    {8, "FPE", "Floating point exception"},
    {11, "SEGV", "Segmentation fault"},
    {15, "TERM", "Terminated"},
    {22, "ABRT", "Aborted"},
};

}  // namespace

std::string signal_table_description(int signal_number) {
  if (signal_number < 1 || signal_number > 22)
    return "Signal " + std::to_string(signal_number);
  for (const signal_entry &entry : signal_table)
    if (entry.number == signal_number) return entry.description;
  return "unknown signal";
}
