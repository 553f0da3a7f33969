// The arguments and environment a restart hands to the next run.
#include "driver/restart.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using texts = std::vector<std::string>;

// A null-terminated vector over `items` (which must outlive it).
std::vector<char *> vector_of(texts &items) {
  std::vector<char *> result;
  for (std::string &item : items) result.push_back(item.data());
  result.push_back(nullptr);
  return result;
}

struct arguments_case {
  texts given;
  texts expected;  // with a standard-input copy named /t/Zv1
};

TEST(restart, arguments_name_the_copy_of_standard_input) {
  const arguments_case cases[] = {
      {{"make", "-f", "-", "all"},
       {"make", "-f", "/t/Zv1", "all", "-o/t/Zv1", "--stdin-copy=/t/Zv1"}},
      {{"make", "-f-", "-k"},
       {"make", "-f/t/Zv1", "-k", "-o/t/Zv1", "--stdin-copy=/t/Zv1"}},
      // Other makefiles are read again as they were written.
      {{"make", "-f", "a.mk", "--file=-", "-fb.mk"},
       {"make", "-f", "a.mk", "--file=-", "-fb.mk", "-o/t/Zv1",
        "--stdin-copy=/t/Zv1"}},
      // A "-" that is not the value of -f is left alone.
      {{"make", "-C", "-", "-f"},
       {"make", "-C", "-", "-f", "-o/t/Zv1", "--stdin-copy=/t/Zv1"}},
  };
  for (const arguments_case &c : cases) {
    texts given = c.given;
    std::vector<char *> argv = vector_of(given);
    EXPECT_EQ(restart_arguments(static_cast<int>(given.size()), argv.data(),
                                "/t/Zv1"),
              c.expected)
        << c.given[1];
    EXPECT_EQ(
        restart_arguments(static_cast<int>(given.size()), argv.data(), nullptr),
        c.given);
  }
}

struct environment_case {
  texts given;
  bool announced;
  texts expected;  // MAKELEVEL 2, third restart
};

TEST(restart, environment_keeps_the_level_and_counts_restarts) {
  const environment_case cases[] = {
      {{"A=1", "MAKELEVEL=7"},
       false,
       {"A=1", "MAKELEVEL=2", "MAKE_RESTARTS=3"}},
      {{"MAKE_RESTARTS=-2", "B=x"}, true, {"MAKE_RESTARTS=-3", "B=x"}},
      {{"MAKE_RESTARTS=2", "MAKE_RESTARTS=9"}, false, {"MAKE_RESTARTS=3"}},
      // Names that only begin like the two are other variables.
      {{"MAKELEVELS=1", "MAKE_RESTARTSX=1"},
       true,
       {"MAKELEVELS=1", "MAKE_RESTARTSX=1", "MAKE_RESTARTS=-3"}},
      {{}, false, {"MAKE_RESTARTS=3"}},
  };
  for (const environment_case &c : cases) {
    texts given = c.given;
    std::vector<char *> environment = vector_of(given);
    EXPECT_EQ(restart_environment(environment.data(), 2, 3, c.announced),
              c.expected);
  }
}

}  // namespace
