// A fresh variables subsystem for each test: empty global scope, the
// built-in function table, default switches and no hooks installed.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "output/messages.h"
#include "support/char_class.h"
#include "support/settings.h"
#include "vars/expand.h"
#include "vars/function.h"
#include "vars/hooks.h"
#include "vars/variable.h"

class vars_test : public ::testing::Test {
 protected:
  void SetUp() override {
    fill_char_class_table();
    reset_settings();
    messages.reset();
    vars.reset();
    expansion.reset();
    function_table_setup();
    vars_hooks = variable_hooks{};
  }

  // A global makefile variable.
  static variable *set(const char *name, const char *value,
                       bool recursive = true,
                       variable_origin origin = origin_makefile) {
    return define_variable(name, value, origin, recursive);
  }
  static std::string value_of(const char *name) {
    variable *v = find_variable(name, strlen(name));
    return v ? v->value : "<undefined>";
  }
  static std::string expanded(const char *text) { return expand(text); }
};

// A stand-in for a file record: tests hand its address to the file hooks.
struct fake_file {
  scope_node *chain;
  makefile_location recipe_at;
  const char *name;
};

inline file *as_file(fake_file *f) { return reinterpret_cast<file *>(f); }

inline void install_fake_file_hooks() {
  vars_hooks.file_variables = [](file *f) {
    return reinterpret_cast<fake_file *>(f)->chain;
  };
  vars_hooks.file_recipe_location = [](file *f) -> const makefile_location * {
    return &reinterpret_cast<fake_file *>(f)->recipe_at;
  };
  vars_hooks.file_name = [](file *f) {
    return reinterpret_cast<fake_file *>(f)->name;
  };
}
