// A fresh reader over a fresh variables subsystem: makefile text is read
// from a temporary file (so messages carry real line numbers) or evaluated
// as a string.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "../support/fresh_reader.h"
#include "graph/file.h"
#include "graph/rule_store.h"
#include "read/conditionals.h"
#include "read/read_makefiles.h"
#include "read/reader_state.h"
#include "read/rule_record.h"
#include "support/strcache.h"
#include "vars_fixture.h"

class reader_test : public vars_test {
 protected:
  void SetUp() override {
    vars_test::SetUp();
    define_startup_variables();
    strcache_setup();
    start_fresh_reader();
    char pattern[] = "/tmp/zuv_reader_XXXXXX";
    directory = mkdtemp(pattern);
    char here[4096];
    starting_directory = getcwd(here, sizeof here) ? here : "/";
  }
  void TearDown() override {
    if (chdir(starting_directory.c_str()) != 0) ADD_FAILURE() << "chdir";
    std::string command = "rm -rf " + directory;
    if (system(command.c_str()) != 0) ADD_FAILURE() << "cleanup failed";
  }

  // Writes `content` to `name` in the test directory; returns its path.
  std::string write_file(const std::string &name, const std::string &content) {
    std::string path = directory + "/" + name;
    FILE *stream = fopen(path.c_str(), "wb");
    fwrite(content.data(), 1, content.size(), stream);
    fclose(stream);
    return path;
  }

  // Reads `content` as the makefile "test.mk" (named relative to the test
  // directory, which becomes the working directory).
  void read_text(const std::string &content) {
    write_file("test.mk", content);
    if (chdir(directory.c_str()) != 0) FAIL() << "chdir";
    read_makefile("test.mk", 0);
  }

  static void eval(const std::string &text) {
    std::string copy = text;
    eval_text(copy.data(), nullptr);
  }

  // The file record of `name`, which must exist.
  static file *target(const char *name) {
    file *f = file_lookup(name);
    EXPECT_NE(f, nullptr) << name;
    return f;
  }
  // The prerequisites as the data-base dump writes them.
  static std::string prerequisites(file *f) {
    std::string text, order_only;
    for (prereq_link *d = f->prereqs; d; d = d->next)
      (d->order_only ? order_only : text) += std::string(" ") + prereq_name(d);
    if (!order_only.empty()) text += " |" + order_only;
    return text.empty() ? text : text.substr(1);
  }
  static std::string prerequisites(const char *name) {
    return prerequisites(target(name));
  }

  std::string directory;
  std::string starting_directory;
};
