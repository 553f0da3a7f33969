// The automatic variables of a target ($@ $% $* $< $^ $+ $? $|), computed
// from its record and defined in its own variable set, where every
// expansion of its recipe (and second expansion) finds them first.
#pragma once
#include <string>

struct file;

// The eight values, as set_automatic_variables defines them.
struct automatic_values {
  std::string at;        // $@
  std::string percent;   // $%
  std::string star;      // $*
  std::string less;      // $<
  std::string caret;     // $^
  std::string plus;      // $+
  std::string question;  // $?
  std::string bar;       // $|
};

// Computes the values for `f` (and stores the stem in f->stem when it had
// none), without defining anything.
automatic_values compute_automatic_values(file *f);
// Defines $< $* $@ $% $+ $^ $? $| (origin automatic) in f's own variable
// set; f->links().variables must exist.
void set_automatic_variables(file *f);
// Gives `f` its variable scope chain when it has none.
void ensure_file_scope(file *f);
