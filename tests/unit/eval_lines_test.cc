// The evaluation loop on whole makefiles: line classification, recipe
// collection, rule lines and the default goal, directives, includes and
// MAKEFILE_LIST.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "read/reader_hooks.h"
#include "reader_fixture.h"
#include "vars/name_sequence.h"

namespace {

// Fixture over reader_test that adds lookups of the default goal and of a target's recipe, and
// undoes any read hooks a test installs.
class eval_lines_test : public reader_test {
 protected:
  void TearDown() override {
    // The default hooks go back before the base teardown, so a hook set by one test (suffix rule
    // names, vpath, load) does not stay in force for the next.
    read_hooks = reader_hooks{};
    reader_test::TearDown();
  }
  static std::string goal() { return value_of(".DEFAULT_GOAL"); }
  static std::string recipe(const char *name) {
    file *f = target(name);
    return f && f->recipe ? f->recipe->text : "<none>";
  }
};

// Backslash-newline joins "a" and "b" with one blank; a continued comment swallows the y line, so
// y stays undefined; a trailing comment leaves the blank before '#' in z; "\#" keeps the hash and
// loses the backslash.
TEST_F(eval_lines_test, continuations_and_comments) {
  read_text(
      "x = a\\\n   b\n"
      "# a comment \\\n y = continued comment\n"
      "z = 1 # trailing\n"
      "w = \\# literal\n");
  EXPECT_EQ(value_of("x"), "a b");
  EXPECT_EQ(value_of("y"), "<undefined>");
  EXPECT_EQ(value_of("z"), "1 ");
  EXPECT_EQ(value_of("w"), "# literal");
}

TEST_F(eval_lines_test, posix_target_keeps_blank_before_continuation) {
  // The same "x \<newline>y" reads as "x y" before .POSIX and as "x  y" after it: the blank before
  // the backslash is kept and the newline adds a second one. .POSIX also sets CC to c99.
  read_text("a = x \\\ny\n.POSIX:\n\nc = 1\nb = x \\\ny\n");
  EXPECT_EQ(value_of("a"), "x y");
  EXPECT_EQ(value_of("b"), "x  y");
  EXPECT_EQ(value_of("CC"), "c99");
}

TEST_F(eval_lines_test, recipes_are_collected_per_rule) {
  // Text after ';' starts the recipe with its leading blank. Blank and comment lines do not end
  // the rule. A continued recipe line keeps its backslash, its newline and the next line's tab. An
  // ifeq line that starts with the tab is recipe text, while the unprefixed ifeq and endif are
  // directives. "x = 1" ends dep's rule, and the rule with no target drops its recipe.
  read_text(
      "all: dep ; inline\n"
      "\tfirst\n"
      "\n"
      "# comment\n"
      "\tsecond # kept \\\n"
      "\tcontinued\n"
      "ifeq (a,a)\n"
      "\tifeq is recipe text\n"
      "endif\n"
      "dep:\n"
      "\tdep recipe\n"
      "x = 1\n"
      ": nothing\n"
      "\tdropped\n");
  EXPECT_EQ(recipe("all"),
            " inline\nfirst\nsecond # kept \\\n\tcontinued\n"
            "ifeq is recipe text\n");
  EXPECT_EQ(target("all")->recipe->location.line_number, 1u);
  EXPECT_EQ(prerequisites("all"), "dep");
  EXPECT_EQ(recipe("dep"), "dep recipe\n");
  EXPECT_EQ(target("dep")->recipe->location.line_number, 11u);
  EXPECT_STREQ(target("dep")->recipe->location.file_name, "test.mk");
  // Only all and dep are entered; the rule with an empty target list adds no file record.
  EXPECT_EQ(files.table.item_count, 2);
}

// Skipped lines have no effect at all: an assignment in a false branch does
// not end the rule whose recipe is being collected.
TEST_F(eval_lines_test, skipped_lines_do_not_end_the_rule) {
  read_text(
      "all:\n"
      "\tone\n"
      "ifdef UNDEFINED\n"
      "x = 1\n"
      "define y\n"
      "endef\n"
      "\tskipped\n"
      "endif\n"
      "\ttwo\n");
  // The tab line inside the false branch is dropped along with the assignment and the define.
  EXPECT_EQ(recipe("all"), "one\ntwo\n");
  EXPECT_EQ(value_of("x"), "<undefined>");
}

TEST_F(eval_lines_test, recipe_prefix_can_change) {
  // With '>' as the prefix, a tab line is an ordinary makefile line, so "\tx = ..." defines x.
  // ".RECIPEPREFIX :=" restores the tab, and each recipe keeps the prefix that was in force when
  // it was read.
  read_text(
      ".RECIPEPREFIX = >\n"
      "all:\n"
      ">echo one\n"
      "\tx = tab line is no recipe\n"
      ".RECIPEPREFIX :=\n"
      "b:\n"
      "\techo two\n");
  EXPECT_EQ(recipe("all"), "echo one\n");
  EXPECT_EQ(target("all")->recipe->recipe_prefix, '>');
  EXPECT_EQ(value_of("x"), "tab line is no recipe");
  EXPECT_EQ(recipe("b"), "echo two\n");
  EXPECT_EQ(target("b")->recipe->recipe_prefix, '\t');
}

TEST_F(eval_lines_test, rule_line_shapes) {
  set("OBJS", "a.o b.o");
  set("SEMI", ": dep;y");
  // $(OBJS) expands into the two targets of a static pattern rule, and "\:" keeps a colon inside a
  // prerequisite. A ';' that comes from an expansion still splits the line, and the text after the
  // reference joins the recipe ("y more"). A line that expands to nothing is ignored, and "./x.c"
  // is stored as "x.c".
  read_text(
      "$(OBJS): %.o: %.c\n"
      "t1 t2 :: p1 | p2\n"
      "t3: a\\:b ; cmd\n"
      "t5 $(SEMI) more\n"
      "$(EMPTY)\n"
      "t4: ./x.c\n");
  EXPECT_EQ(prerequisites("a.o"), "a.c");
  EXPECT_STREQ(target("b.o")->stem, "b");
  EXPECT_EQ(prerequisites("t1"), "p1 | p2");
  // Each target of a double-colon rule heads its own chain, so t2's head is itself.
  EXPECT_EQ(target("t2")->links().double_colon_head, target("t2"));
  EXPECT_EQ(prerequisites("t3"), "a:b");
  EXPECT_EQ(recipe("t3"), " cmd\n");
  EXPECT_EQ(prerequisites("t5"), "dep");
  EXPECT_EQ(recipe("t5"), "y more\n");
  EXPECT_EQ(prerequisites("t4"), "x.c");
}

TEST_F(eval_lines_test, default_goal_is_first_ordinary_target) {
  // Neither the special target .PHONY nor the pattern rule can be the goal, so "all" is chosen.
  // Between rounds the variables are rebuilt and .DEFAULT_GOAL is emptied, so the next read picks
  // its goal afresh.
  read_text(".PHONY: all\n%.o: %.c\nall: x\nother:\n");
  EXPECT_EQ(goal(), "all");
  variables_setup();
  define_variable(".DEFAULT_GOAL", "", origin_makefile, false);
  // A leading dot only in a later path component does not keep "dir/.hidden" from being the goal.
  read_text("dir/.hidden: x\nnext:\n");
  EXPECT_EQ(goal(), "dir/.hidden");
  variables_setup();
  define_variable(".DEFAULT_GOAL", "", origin_makefile, false);
  // An explicit assignment wins over the first target that follows it.
  read_text(".DEFAULT_GOAL = chosen\nfirst:\n");
  EXPECT_EQ(goal(), "chosen");
  variables_setup();
  define_variable(".DEFAULT_GOAL", "", origin_makefile, false);
  // Names the hook reports as suffix rules are passed over, so the next target "real" becomes the
  // goal.
  read_hooks.is_suffix_rule_name = [](const char *name) {
    return std::string(name) == "c.o";
  };
  read_text("c.o:\nreal:\n");
  EXPECT_EQ(goal(), "real");
}

TEST_F(eval_lines_test, line_errors_are_fatal_at_their_location) {
  struct {
    const char *text;
    const char *message;
  } cases[] = {
      {"x = 1\n\techo\n",
       "test.mk:2: \\*\\*\\* recipe commences before first target"},
      {"all:\nx = 1\n\techo\n",
       "test.mk:3: \\*\\*\\* recipe commences before first target"},
      {"\n; echo\n", "test.mk:2: \\*\\*\\* missing rule before recipe"},
      {"just words\n", "test.mk:1: \\*\\*\\* missing separator.  Stop."},
      {"all:\n        echo\n",
       "test.mk:2: \\*\\*\\* missing separator \\(did you mean TAB instead of "
       "8 spaces\\?\\)\\.  Stop\\."},
      {"a: b.o: x\n", "test.mk:1: \\*\\*\\* target pattern contains no '%'"},
      {"a: b c: x\n", "test.mk:1: \\*\\*\\* multiple target patterns"},
      {"a: : x\n", "test.mk:1: \\*\\*\\* missing target pattern"},
  };
  // EXPECT_EXIT reads each text in a child process, so one fatal case leaves no state behind for
  // the next.
  for (const auto &c : cases)
    EXPECT_EXIT(read_text(c.text), testing::ExitedWithCode(2), c.message)
        << c.text;
}

TEST_F(eval_lines_test, byte_order_mark_and_crlf) {
  // The three bytes at the very start are dropped, and each CRLF reads as a newline, also after a
  // continuation backslash, so y is "a b".
  read_text("\xEF\xBB\xBFx = 1\r\ny = a \\\r\n  b\r\n\xEF\xBB\xBFz = 2\r\n");
  EXPECT_EQ(value_of("x"), "1");
  EXPECT_EQ(value_of("y"), "a b");
  EXPECT_EQ(value_of("\xEF\xBB\xBFz"), "2");  // only the first line's mark
}

TEST_F(eval_lines_test, export_and_unexport) {
  set("E", "1", true, origin_environment);
  // An export with an assignment or with names marks those variables export_always, and unexport
  // on the environment variable E gives export_never. A bare export or unexport switches
  // export_all_variables on or off.
  read_text("export A = 1\nexport B C\nunexport E\nexport\n");
  EXPECT_EQ(find_variable("A", 1)->export_state, export_always);
  EXPECT_EQ(find_variable("B", 1)->export_state, export_always);
  EXPECT_EQ(find_variable("C", 1)->export_state, export_always);
  EXPECT_EQ(find_variable("E", 1)->export_state, export_never);
  EXPECT_TRUE(vars.export_all_variables);
  read_text("unexport\n");
  EXPECT_FALSE(vars.export_all_variables);
}

TEST_F(eval_lines_test, vpath_and_load_are_handed_on) {
  // Static so that the capture-free lambdas, which convert to plain function pointers, can reach
  // it.
  static std::vector<std::string> seen;
  seen.clear();
  // The hook owns the pattern and frees it. A missing pattern or directory list arrives as null,
  // as for "vpath %.h" and for a bare "vpath".
  read_hooks.vpath_directive = [](char *pattern, const char *directories) {
    seen.push_back(std::string(pattern ? pattern : "<none>") + "|" +
                   (directories ? directories : "<none>"));
    free(pattern);
  };
  // The load hook gets its text unexpanded ("-load $(D)" stays as written), gets the '-' form as
  // no_error, and gets the line of the directive (4 and 5).
  read_hooks.load_directive = [](const char *text, bool no_error,
                                 const makefile_location *where) {
    seen.push_back(std::string(no_error ? "-load " : "load ") + text + "@" +
                   std::to_string(where->line_number));
  };
  set("D", "src lib");
  read_text("vpath %.c $(D)\nvpath %.h\nvpath\nload a.so\n-load $(D)\n");
  std::vector<std::string> expected = {"%.c|src lib", "%.h|<none>",
                                       "<none>|<none>", "load a.so@4",
                                       "-load $(D)@5"};
  EXPECT_EQ(seen, expected);
  // Without a load hook, "-load" passes quietly but "load" is fatal at its line.
  read_hooks.load_directive = nullptr;
  read_text("-load quiet.so\n");
  EXPECT_EXIT(read_text("load ext.so\n"), testing::ExitedWithCode(2),
              "test.mk:1: \\*\\*\\* ext.so: failed to load");
}

TEST_F(eval_lines_test, includes_and_makefile_list) {
  write_file("one.mk", "in_one = 1\n");
  std::string sub = directory + "/sub";
  mkdir(sub.c_str(), 0755);
  write_file("sub/two.mk", "in_two := $(MAKEFILE_LIST)\n");
  string_list dirs{};
  string_list_append(&dirs, sub.c_str());
  string_list_append(&dirs, "/no/such/dir/");
  // The scratch directory becomes current, so relative makefile names resolve there and "." in the
  // include path means it.
  if (chdir(directory.c_str()) != 0) FAIL();
  build_include_path(&dirs);
  // sub comes first and "." next; .INCLUDE_DIRS starts with the same two names.
  EXPECT_STREQ(include_directories[0], sub.c_str());
  EXPECT_STREQ(include_directories[1], ".");
  EXPECT_EQ(value_of(".INCLUDE_DIRS").rfind(sub + " . ", 0), 0u);
  testing::internal::CaptureStderr();
  // $(FILES) expands into two includes, and two.mk is found through sub. -include and sinclude of
  // missing files stay silent, while the plain include reports absent.mk and reading still goes on
  // to "after".
  read_text(
      "FILES = one.mk two.mk\n"
      "include $(FILES)\n"
      "-include nothing.mk\n"
      "sinclude nothing2.mk\n"
      "include absent.mk\n"
      "after = yes\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "test.mk:5: absent.mk: No such file or directory\n");
  EXPECT_EQ(value_of("in_one"), "1");
  // MAKEFILE_LIST gains " name" for each makefile as it is read, so two.mk sees itself last, with
  // the directory it was found in.
  EXPECT_EQ(value_of("in_two"), " test.mk one.mk " + sub + "/two.mk");
  EXPECT_EQ(value_of("after"), "yes");
  variable *list = find_variable("MAKEFILE_LIST", 13);
  EXPECT_EQ(std::string(expand(list->value)),
            " test.mk one.mk " + sub + "/two.mk");
  std::vector<std::string> read;
  // makefiles_read lists the newest first, and the -include and sinclude records carry dont_care.
  for (makefile_record *m = makefiles_read; m; m = m->next)
    read.push_back(m->name + std::string(m->dont_care ? " (dont care)" : ""));
  std::vector<std::string> expected = {"absent.mk",
                                       "nothing2.mk (dont care)",
                                       "nothing.mk (dont care)",
                                       sub + "/two.mk",
                                       "one.mk",
                                       "test.mk"};
  EXPECT_EQ(read, expected);
}

TEST_F(eval_lines_test, without_makefiles_the_default_names_are_dont_care) {
  if (chdir(directory.c_str()) != 0) FAIL();
  // With no makefile present, the three default names are all recorded as dont_care, in search
  // order.
  makefile_record *read = read_all_makefiles(nullptr);
  std::vector<std::string> names;
  for (makefile_record *m = read; m; m = m->next) {
    names.push_back(m->name);
    EXPECT_TRUE(m->dont_care);
  }
  EXPECT_EQ(names,
            (std::vector<std::string>{"ZUVmakefile", "makefile", "Makefile"}));
  write_file("Makefile", "from_default = yes\n");
  // Cleared so that the second read's list holds only its own records.
  makefiles_read = nullptr;
  read = read_all_makefiles(nullptr);
  ASSERT_NE(read, nullptr);
  EXPECT_STREQ(read->name, "Makefile");
  // Only the default name that exists is recorded.
  EXPECT_EQ(read->next, nullptr);
  EXPECT_EQ(value_of("from_default"), "yes");
}

TEST_F(eval_lines_test, evaluated_text_reports_the_given_location) {
  std::string text = "x = 1\n\nbad line\n";
  makefile_location where{"caller.mk", 42};
  // The error takes the caller's line, 42, although the bad line is the third of the text. Plain
  // eval, which has no location, prefixes "make:" instead.
  EXPECT_EXIT(eval_text(text.data(), &where), testing::ExitedWithCode(2),
              "caller.mk:42: \\*\\*\\* missing separator");
  EXPECT_EXIT(eval("bad line"), testing::ExitedWithCode(2),
              "^make: \\*\\*\\* missing separator");
}

}  // namespace
