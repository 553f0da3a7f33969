// Shared pieces of the recipe-execution tests: a scratch directory that is
// removed afterwards, and a fresh shell state on top of the variables
// fixture.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "exec/command_line.h"
#include "read/reader_state.h"
#include "support/settings.h"
#include "vars_fixture.h"

// A directory under /tmp for one test; removed with its files at the end.
struct scratch_directory {
  std::string path;
  scratch_directory() {
    char pattern[] = "/tmp/zuv_exec_XXXXXX";
    path = mkdtemp(pattern);
  }
  ~scratch_directory() {
    std::string command = "rm -rf '" + path + "'";
    EXPECT_EQ(system(command.c_str()), 0);
  }
  // Writes a file (executable when asked) and returns its path.
  std::string write(const std::string &name, const std::string &text,
                    bool executable = false) const {
    std::string file = path + "/" + name;
    std::ofstream(file) << text;
    if (executable) chmod(file.c_str(), 0755);
    return file;
  }
};

inline std::string read_file(const std::string &name) {
  std::ifstream in(name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The words of an argument vector; {"<null>"} for none.
inline std::vector<std::string> words_of(char **argv) {
  if (!argv) return {"<null>"};
  std::vector<std::string> words;
  for (char **word = argv; *word; ++word) words.push_back(*word);
  return words;
}

class exec_test : public vars_test {
 protected:
  void SetUp() override {
    vars_test::SetUp();
    reader.one_shell = false;
    reader.posix_mode = false;
    settings.just_print = 0;
    settings.debug_level = 0;
    reset_shell_state(posix_shell_conventions());
    find_default_shell();
  }
  void TearDown() override {
    reader.one_shell = false;
    reader.posix_mode = false;
    settings.just_print = 0;
    reset_shell_state(host_shell_conventions());
  }
};
