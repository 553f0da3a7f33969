// The expansion engine: references of every form, substitution references,
// computed names, the shared buffer, and its fatal errors.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "vars_fixture.h"

namespace {

class expand_test : public vars_test {
 protected:
  void SetUp() override {
    vars_test::SetUp();
    set("x", "X", false);
    set("y", "$(x)y");
    set("files", "a.c  b.c c.h");
    set("aa", "aa.a");
    set("empty", "");
    set("name", "x");
    set("x_flags", "-O");
    set("a:b", "colon");
    set(" ", "blank");
    set("@", "target");
    set("$(x", "odd");
    set("pct", "a%b c");
    set("deep", "$($(name)_flags) $(y)");
  }
};

struct expansion_case {
  const char *text;
  const char *result;
};

TEST_F(expand_test, expands_each_form_of_reference) {
  const expansion_case cases[] = {
      {"plain text", "plain text"},
      {"", ""},
      {"$(x)", "X"},
      {"${x}", "X"},
      {"$x", "X"},
      {"$@", "target"},
      {"$ ", "blank"},
      {"$$", "$"},
      {"$$(x)", "$(x)"},
      {"a$", "a"},
      {"[$(undefined)]", "[]"},
      {"$(y)", "Xy"},
      {"$(deep)", "-O Xy"},
      {"$($(name)_flags)", "-O"},
      {"${$(name)_flags}", "-O"},
      {"$($(name))", "X"},
      // An unbalanced computed name ends at the first ')' and is not expanded.
      {"$($(x)", "odd"},
      // A colon without '=' is part of the name.
      {"$(a:b)", "colon"},
      {"$(files:.c=.o)", "a.o b.o c.h"},
      {"${files:.c=.o}", "a.o b.o c.h"},
      {"$(files:%.c=%.o)", "a.o b.o c.h"},
      {"$(files:%=[%])", "[a.c] [b.c] [c.h]"},
      {"$(files:%.c=)", "c.h"},
      {"$(files:c.%=%)", "a.c b.c h"},
      // Without '%' only a suffix of each word is replaced.
      {"$(aa:a=b)", "aa.b"},
      {"$(empty:%=%)", ""},
      {"$(undefined:a=b)", ""},
      // An escaped '%' in the pattern is literal.
      {"$(pct:\\%b=Q)", "aQ c"},
      {"$(y:y=z)", "Xz"},
      {"$($(name):X=Y)", "Y"},
  };
  for (const auto &c : cases) EXPECT_EQ(expanded(c.text), c.result) << c.text;
}

// Text nested deep inside function arguments is read in place (those of
// if, foreach, or and and are ended by NULs written over the text and put
// back afterwards), with the closers of its brackets looked up once
// counting them has read more than the whole text: each case must expand
// as it does alone, its brackets ending where they would in a copy of it,
// however it is wrapped.
TEST_F(expand_test, deeply_nested_text_expands_as_it_does_alone) {
  set("X", "x");
  const expansion_case cases[] = {
      {"$(x)}", "X}"},
      {"$($(name)_flags) ${$(name)}", "-O X"},
      {"$(subst a,b,(a,a))", "(b,b)"},
      {"$(subst a,b,{a,a})", "{b,b}"},
      {"${subst a,b,(a,a)}", "(b,b)"},
      {"$(if $(x),(yes,no),no)", "(yes,no)"},
      {"$(x:X=(a,b))", "(a,b)"},
      {"$(subst $(x),[$(y)],$(x)${x})", "[Xy][Xy]"},
      {"$(word 2,$(files))", "b.c"},
      // Each level closes: «$(», «$(strip », «${» in turn.
      {"$($(strip ${$($(strip ${x}))}))", "x"},
      // A body expanded again and again finds its pieces whole each time.
      {"$(foreach v,a b,$(if $(v) ,<$(v)>,n)$(or , $(v) ))", "<a>a <b>b"},
      {"$(and $(or ,$(if ,,Q)),$(if ,n,z))", "z"},
      {"$(foreach v,a b,$(foreach w,1 2,$v$(and $v,$w)))", "a1 a2 b1 b2"},
      // Called by name, a function gets its arguments expanded.
      {"$(call if,$(x),y$(x),n)", "yX"},
  };
  // Each case is the last argument, which takes the rest of the text.
  const char *const wrappers[] = {"$(subst Q,Q,", "$(if ,Q,", "$(foreach v,Q,"};
  for (const char *wrapper : wrappers) {
    std::string open, close;
    for (int i = 0; i < 64; ++i) {
      open += wrapper;
      close += ")";
    }
    for (const auto &c : cases) {
      EXPECT_EQ(expanded(c.text), c.result) << c.text;
      EXPECT_EQ(expanded((open + c.text + close).c_str()), c.result)
          << wrapper << c.text;
    }
    // The brace that closes «${» lies outside the argument it starts in.
    const std::string outside = open + "$(strip ${$(x))}" + close;
    EXPECT_EXIT(expand(outside.c_str()), testing::ExitedWithCode(2),
                "unterminated variable reference")
        << wrapper;
  }
}

TEST_F(expand_test, nested_expansion_shares_and_grows_the_buffer) {
  std::string big(5000, 'b');
  set("big", big.c_str());
  set("twice", "$(big)-$(big)");
  EXPECT_EQ(expanded("<$(twice)>"), "<" + big + "-" + big + ">");
  // Results of expand_to_new and expand_range are independent of the buffer.
  char *copy = expand_to_new("$(x)$(x)", nullptr);
  char *range = expand_range("$(x)-tail", nullptr);
  const char *text = "$(x)$(y)";
  char *part = expand_range(text, text + 4);
  expanded("$(twice)");
  EXPECT_STREQ(copy, "XX");
  EXPECT_STREQ(range, "X-tail");
  EXPECT_STREQ(part, "X");
  free(copy);
  free(range);
  free(part);
}

TEST_F(expand_test, value_redefined_during_its_expansion_is_read_whole) {
  // The expansion works on a copy, so changing the variable midway is safe.
  add_function(nullptr, "redefine", 0, 1, 0,
               [](const char *, unsigned, char **) -> char * {
                 define_variable("self", "changed", origin_makefile, true);
                 return nullptr;
               });
  set("self", "$(x)$(redefine now)-$(x)");
  EXPECT_EQ(expanded("$(self)"), "X-X");
  EXPECT_EQ(expanded("$(self)"), "changed");
}

TEST_F(expand_test, recursive_self_reference_is_fatal) {
  set("loop", "a $(loop)");
  EXPECT_EXIT(expand("$(loop)"), testing::ExitedWithCode(2),
              "\\*\\*\\* Recursive variable 'loop' references itself "
              "\\(eventually\\)\\.  Stop\\.");
}

TEST_F(expand_test, indirect_recursion_names_the_reentered_variable) {
  makefile_location y_at{"Makefile", 3};
  makefile_location z_at{"Makefile", 7};
  define_in_set("yy", 2, "$(zz)", origin_makefile, true, nullptr, &y_at);
  define_in_set("zz", 2, "$(yy)", origin_makefile, true, nullptr, &z_at);
  EXPECT_EXIT(expand("$(yy)"), testing::ExitedWithCode(2),
              "^Makefile:7: \\*\\*\\* Recursive variable 'yy' references "
              "itself \\(eventually\\)\\.  Stop\\.");
}

TEST_F(expand_test, unterminated_reference_is_fatal_at_the_location) {
  makefile_location at{"rules.mk", 12};
  expansion.current_location = &at;
  EXPECT_EXIT(expand("a $(foo"), testing::ExitedWithCode(2),
              "^rules.mk:12: \\*\\*\\* unterminated variable reference\\.  "
              "Stop\\.");
  EXPECT_EXIT(expand("${foo)"), testing::ExitedWithCode(2),
              "unterminated variable reference");
}

TEST_F(expand_test, undefined_variables_warn_only_when_asked) {
  makefile_location at{"Makefile", 4};
  expansion.current_location = &at;
  testing::internal::CaptureStderr();
  expand("$(nope) $(empty) $(undefined:%=%)");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  settings.warn_undefined_variables = 1;
  testing::internal::CaptureStderr();
  EXPECT_EQ(expanded("[$(nope)][$(empty)][$(undefined:%=%)][$(x)]"),
            "[][][][X]");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Makefile:4: warning: undefined variable 'nope'\n"
            "Makefile:4: warning: undefined variable 'undefined'\n");
}

TEST_F(expand_test, recipe_expansion_uses_the_file_scope_and_location) {
  install_fake_file_hooks();
  scope_node own{&vars.global_set_list, new_variable_set(file_set_size), true};
  define_in_set("x", 1, "target-x", origin_makefile, false, own.set, nullptr);
  fake_file target{&own, {"Makefile", 20}, "t"};
  settings.warn_undefined_variables = 1;
  testing::internal::CaptureStderr();
  EXPECT_EQ(std::string(expand_for_file("$(x) $(missing)", as_file(&target))),
            "target-x ");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Makefile:20: warning: undefined variable 'missing'\n");
  EXPECT_EQ(vars.current_set_list, &vars.global_set_list);
  EXPECT_EQ(expansion.current_location, nullptr);
  EXPECT_EQ(expanded("$(x)"), "X");
  free_variable_set(own.set);
}

}  // namespace
