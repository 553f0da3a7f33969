// Recording rules: several targets, prerequisite order, static patterns,
// pattern rules, the special targets acted on while reading, the recipe
// warnings and the fatal rule errors.
#include <string>
#include <vector>

#include "graph/file.h"
#include "graph/goals.h"
#include "graph/rule_store.h"
#include "reader_fixture.h"

namespace {

class rule_record_test : public reader_test {
 protected:
  // Reads `text` and returns what went to standard error.
  std::string read_with_errors(const std::string &text) {
    // Capture starts before reading so every message written while the makefile is read is
    // collected; taking the captured text also ends the capture.
    testing::internal::CaptureStderr();
    read_text(text);
    return testing::internal::GetCapturedStderr();
  }
};

TEST_F(rule_record_test, several_targets_share_the_prerequisites) {
  read_text("a b: c d\n");
  EXPECT_EQ(prerequisites("a"), "c d");
  EXPECT_EQ(prerequisites("b"), "c d");
  // Each target gets its own chain of links, yet both chains lead to the same file record for c,
  // so each prerequisite name is entered once.
  EXPECT_NE(target("a")->prereqs, target("b")->prereqs);  // a has a copy
  EXPECT_EQ(target("a")->prereqs->file, target("b")->prereqs->file);
  EXPECT_TRUE(target("a")->is_target && target("b")->is_target);
  // c is named only as a prerequisite, so it is never marked as a target.
  EXPECT_FALSE(target("c")->is_target);
}

TEST_F(rule_record_test, prerequisites_of_the_rule_with_the_recipe_go_first) {
  read_text(
      "a: x\na: y ; cmd\n"
      "b: y\nb: x\n"
      "c: 1 | o1\nc: 2 | o2\n"
      "d: ; cmd\nd: late\n");
  // The rule carrying the recipe puts its prerequisites before those read earlier: a gets y then
  // x, while b, with no recipe, keeps reading order.
  EXPECT_EQ(prerequisites("a"), "y x");
  EXPECT_EQ(prerequisites("b"), "y x");
  // Normal and order-only prerequisites are merged separately across rules, so the order-only ones
  // all follow the bar.
  EXPECT_EQ(prerequisites("c"), "1 2 | o1 o2");
  EXPECT_EQ(prerequisites("d"), "late");
  // A recipe given after ';' keeps the blank that followed the semicolon and gains a newline.
  EXPECT_STREQ(target("d")->recipe->text, " cmd\n");
}

TEST_F(rule_record_test, static_pattern_rules) {
  std::string errors = read_with_errors(
      "OBJS = a.o sub/b.o c.x\n"
      "$(OBJS): %.o: %.c | dir/%\n"
      "\tcc $<\n"
      "plain.o: %.o:\n");
  // The mismatch is reported without "***", and reading goes on with the remaining targets.
  EXPECT_EQ(errors,
            "test.mk:2: target 'c.x' doesn't match the target pattern\n");
  EXPECT_EQ(prerequisites("a.o"), "a.c | dir/a");
  EXPECT_EQ(prerequisites("sub/b.o"), "sub/b.c | dir/sub/b");
  // The stem is what '%' matched, directory part included, so sub/b.o has stem sub/b.
  EXPECT_STREQ(target("sub/b.o")->stem, "sub/b");
  EXPECT_EQ(prerequisites("c.x"), "");
  EXPECT_TRUE(target("c.x")->is_target);
  EXPECT_EQ(target("c.x")->stem, nullptr);
  // The target that did not match still shares the one recipe record given to the static pattern
  // rule.
  EXPECT_EQ(target("a.o")->recipe, target("c.x")->recipe);
  // Even with no prerequisites after the pattern, the stem is still set.
  EXPECT_STREQ(target("plain.o")->stem, "plain");
}

TEST_F(rule_record_test, pattern_rules_are_handed_on) {
  // Three pattern rules are read, kept in reading order on the store's list.
  read_text("%.o: %.c x.h | dir\n\tcc\n%.tab.c %.tab.h:: %.y\nstem\\%%.q:\n");
  rule *first = rule_store.pattern_rules;
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(first->target_count, 1u);
  EXPECT_STREQ(first->targets[0], "%.o");
  // The suffix points into the target text just after its '%', here ".o" inside "%.o".
  EXPECT_EQ(first->target_suffixes[0], first->targets[0] + 1);
  EXPECT_FALSE(first->terminal);
  EXPECT_STREQ(first->recipe->text, "cc\n");
  std::vector<std::string> names;
  for (prereq_link *d = first->prereqs; d; d = d->next) {
    EXPECT_EQ(d->file, nullptr);  // patterns stay names
    names.push_back(std::string(d->order_only ? "|" : "") + d->name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"%.c", "x.h", "|dir"}));
  rule *second = first->next;
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->target_count, 2u);
  // The "::" form makes the rule terminal; it has no recipe, so none is recorded.
  EXPECT_TRUE(second->terminal);
  EXPECT_EQ(second->recipe, nullptr);
  EXPECT_STREQ(second->target_suffixes[1], ".tab.h");
  rule *third = second->next;
  ASSERT_NE(third, nullptr);
  // The backslash before the first '%' is dropped and that '%' is literal; the second '%' is the
  // pattern's, leaving ".q" as suffix.
  EXPECT_STREQ(third->targets[0], "stem%%.q");  // the escape is gone
  EXPECT_STREQ(third->target_suffixes[0], ".q");
  // Neither pattern targets nor their prerequisites get file records.
  EXPECT_EQ(file_lookup("%.o"), nullptr);
  EXPECT_EQ(file_lookup("x.h"), nullptr);
}

TEST_F(rule_record_test, fatal_rule_errors) {
  struct {
    const char *text;
    const char *message;
  } cases[] = {
      {"%.o foo: x\n", "test.mk:1: \\*\\*\\* mixed implicit and normal rules"},
      {"foo %.o: x\n", "test.mk:1: \\*\\*\\* mixed implicit and normal rules"},
      {"a.o %.o: %.o: %.c\n",
       "test.mk:1: \\*\\*\\* mixed implicit and normal rules"},
      {"%.x: %.o: %.c\n",
       "test.mk:1: \\*\\*\\* mixed implicit and static pattern rules"},
      {"t:\nx = 1\nt::\n",
       "test.mk:3: \\*\\*\\* target file 't' has both : and :: entries"},
      {"t::\nt:\n",
       "test.mk:2: \\*\\*\\* target file 't' has both : and :: entries"},
  };
  // Each case is read in a child process, which must exit with status 2; the messages are matched
  // as regular expressions, hence the escaped asterisks.
  for (const auto &c : cases)
    EXPECT_EXIT(read_text(c.text), testing::ExitedWithCode(2), c.message)
        << c.text;
  // A name only seen as a prerequisite may still get "::" rules.
  read_text("x: t\nt:: ; one\n");
  // The "::" rule's head record is t itself.
  EXPECT_EQ(target("t")->links().double_colon_head, target("t"));
}

TEST_F(rule_record_test, recipe_warnings) {
  // The override is reported at the new recipe's line, then the old recipe's line.
  EXPECT_EQ(read_with_errors("a:\n\tone\n\na: ; two\n"),
            "test.mk:4: warning: overriding recipe for target 'a'\n"
            "test.mk:2: warning: ignoring old recipe for target 'a'\n");
  EXPECT_STREQ(target("a")->recipe->text, " two\n");
  // Two messages for three names: one for each repeat after the first.
  EXPECT_EQ(read_with_errors("b b b: ; x\n"),
            "test.mk:1: target 'b' given more than once in the same rule\n"
            "test.mk:1: target 'b' given more than once in the same rule\n");
  // A recipe for a name that is no target yet replaces it silently.
  file *c = file_enter_text("c");
  c->recipe = new_commands(nullptr, "old", 3, '\t');
  EXPECT_EQ(read_with_errors("c: ; new\n"), "");
  EXPECT_STREQ(c->recipe->text, " new\n");
}

TEST_F(rule_record_test, clearing_forms_of_default_and_suffixes) {
  read_text(
      ".SUFFIXES: .c .o\n"
      ".DEFAULT:\n\tdefault recipe\n"
      ".SUFFIXES: .x\n");
  EXPECT_EQ(prerequisites(".SUFFIXES"), ".c .o .x");
  EXPECT_NE(target(".DEFAULT")->recipe, nullptr);
  // The same reader state is read again: an empty .SUFFIXES drops the earlier list, and .DEFAULT
  // with no recipe loses its recipe.
  read_text(".SUFFIXES:\n.DEFAULT:\n.SUFFIXES: .y\n");
  EXPECT_EQ(prerequisites(".SUFFIXES"), ".y");
  EXPECT_EQ(target(".DEFAULT")->recipe, nullptr);
}

TEST_F(rule_record_test, immediate_special_targets) {
  // Both special targets on one rule line take effect at once, while reading.
  read_text("x: a\n.SECONDEXPANSION .ONESHELL:\n");
  EXPECT_TRUE(reader.second_expansion);
  EXPECT_TRUE(reader.one_shell);
  EXPECT_FALSE(reader.posix_mode);
  // Only a '$' after .SECONDEXPANSION waits for the second expansion.
  read_text("y: $$(late) plain\n");
  // The whole text stays one unsplit link, with "$$" already reduced to "$" for the later
  // expansion.
  prereq_link *d = target("y")->prereqs;
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->needs_second_expansion);
  EXPECT_STREQ(d->name, "$(late) plain");
  EXPECT_EQ(d->next, nullptr);
}

TEST_F(rule_record_test, suffix_rules_never_become_the_default_goal) {
  // With c and .o declared as suffixes, c, c.o and .c.o are passed over, so the first other
  // target, real, becomes the default goal.
  read_text(".SUFFIXES: c .o\nc:\nc.o:\n.c.o:\nreal: c\n");
  EXPECT_EQ(value_of(".DEFAULT_GOAL"), "real");
}

TEST_F(rule_record_test, escaped_colons_in_prerequisites) {
  // An even run before a ':' would make it a static pattern's colon.
  read_text("t: a\\:b e\\\\\\:f\n");
  // A lone backslash before ':' is dropped; in e\\\:f the pair becomes one backslash and the third
  // escapes the colon.
  EXPECT_EQ(prerequisites("t"), "a:b e\\:f");
}

TEST_F(rule_record_test, goals_from_the_command_line_and_the_default) {
  read_text("first: x\nt:: ; one\nt:: ; two\n");
  string_list names{};
  string_list_append(&names, strcache_intern("t"));
  string_list_append(&names, strcache_intern("new"));
  prereq_link *goals = enter_command_line_goals(&names);
  ASSERT_NE(goals, nullptr);
  // Both goals are found by name; t's "::" chain keeps its two records, with no third added.
  EXPECT_EQ(goals->file, target("t"));  // the head, no new chain record
  EXPECT_EQ(target("t")->links().chain_next->links().chain_next, nullptr);
  EXPECT_TRUE(target("t")->command_line_target);
  ASSERT_NE(goals->next, nullptr);
  EXPECT_TRUE(target("new")->command_line_target);
  // A non-empty list is returned unchanged.
  EXPECT_EQ(choose_goal_list(goals, true), goals);

  // With no command-line goals the default goal is used, without marking it as from the command
  // line.
  prereq_link *chosen = choose_goal_list(nullptr, true);
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(chosen->file, target("first"));
  EXPECT_FALSE(target("first")->command_line_target);
  set(".DEFAULT_GOAL", "$(NAME)");
  set("NAME", " other ");
  file *goal = default_goal_list()->file;
  // A recursive .DEFAULT_GOAL is expanded and its blanks trimmed before the name is looked up.
  EXPECT_EQ(goal, target("other"));
  set(".DEFAULT_GOAL", "$(NAME)", false);  // simple: taken literally
  goal = default_goal_list()->file;
  EXPECT_EQ(goal, target("$(NAME)"));
  set(".DEFAULT_GOAL", "two names");
  EXPECT_EXIT(default_goal_list(), testing::ExitedWithCode(2),
              "^make: \\*\\*\\* .DEFAULT_GOAL contains more than one target");
  set(".DEFAULT_GOAL", "  ");
  // A value of only blanks gives no goal rather than an error.
  EXPECT_EQ(default_goal_list(), nullptr);
  EXPECT_EXIT(choose_goal_list(nullptr, true), testing::ExitedWithCode(2),
              "^make: \\*\\*\\* No targets\\.  Stop\\.");
  // The second argument only changes which fatal message is given when no goal exists.
  EXPECT_EXIT(choose_goal_list(nullptr, false), testing::ExitedWithCode(2),
              "^make: \\*\\*\\* No targets specified and no makefile found\\.");
}

TEST_F(rule_record_test, files_the_driver_enters) {
  string_list old_files{};
  string_list new_files{};
  string_list_append(&old_files, "old");
  string_list_append(&new_files, "new");
  mark_old_files(&old_files);
  mark_new_files(&new_files);
  file *old_file = target("old");
  // An old file counts as already updated successfully, with a time older than anything, before
  // and after update.
  EXPECT_TRUE(old_file->updated);
  EXPECT_EQ(old_file->mtime, timestamp_very_old);
  EXPECT_EQ(old_file->mtime_before_update, timestamp_very_old);
  EXPECT_EQ(old_file->update_result, result_success);
  EXPECT_EQ(old_file->command_state, state_finished);
  // A new file gets the newest possible time but is left to be updated.
  EXPECT_EQ(target("new")->mtime, timestamp_newest);
  EXPECT_FALSE(target("new")->updated);
  // The standard-input copy is entered as finished and successful, so it is never remade.
  file *stdin_copy = enter_finished_file("/tmp/ZvABCDEF");
  EXPECT_TRUE(stdin_copy->updated);
  EXPECT_EQ(stdin_copy->command_state, state_finished);
  EXPECT_EQ(stdin_copy->update_result, result_success);
  EXPECT_EQ(enter_default_file(), files.default_file);
  EXPECT_STREQ(files.default_file->name, ".DEFAULT");
}

}  // namespace
