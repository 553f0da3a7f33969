// The pattern-rule store and implicit search: matching names against
// target patterns (with and without their directory part), the order in
// which candidates are tried, applying a rule, chains of intermediate
// files, and the store's replacing and cancelling of identical rules.
#include "graph/implicit_search.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "graph/dir_cache.h"
#include "graph/implicit_search_internal.h"
#include "graph/rule_store.h"
#include "graph/vpath.h"
#include "reader_fixture.h"
#include "support/memory.h"
#include "support/settings.h"

namespace {

// A one-target rule for matching tests (never installed).
rule *pattern_rule(const char *target) {
  // The one-element target array goes to new_rule, and the test later releases the rule with
  // free_rule.
  auto **targets = static_cast<const char **>(xmalloc(sizeof(const char *)));
  targets[0] = target;
  rule *r = new_rule(targets, 1, nullptr, nullptr);
  // The suffix is everything after the first '%': for "%.%.x" it is ".%.x", so a second '%' is
  // matched literally. Each target passed here must contain a '%'.
  r->target_suffixes[0] = strchr(target, '%') + 1;
  return r;
}

// The expected length runs up to and including the last separator: "a/b/x.o" gives 4 and "/x.o"
// gives 1. A name ending in a slash gives 0. A backslash or a drive colon counts only under the
// Windows conventions, so "C:x.o" gives 2 there and 0 on POSIX.
TEST(implicit_match, directory_part) {
  struct {
    const char *name;
    bool windows;
    size_t expected;
  } cases[] = {
      {"x.o", false, 0},   {"src/x.o", false, 4}, {"a/b/x.o", false, 4},
      {"src/", false, 0},  {"/x.o", false, 1},    {"a\\x.o", false, 0},
      {"a\\x.o", true, 2}, {"a/b\\x.o", true, 4}, {"C:x.o", true, 2},
      {"C:x.o", false, 0},
  };
  for (const auto &c : cases) {
    const host_conventions &rules =
        c.windows ? windows_conventions() : posix_conventions();
    EXPECT_EQ(directory_part_length(c.name, strlen(c.name), rules), c.expected)
        << c.name << (c.windows ? " (windows)" : "");
  }
}

// A target with no directory of its own is matched against the name with its directory set aside.
// So "src/x.o" matches "%.o" with stem "x", but "src/xy.o" fails "s%.o" because the prefix is
// compared after the directory.
TEST(implicit_match, stems_with_and_without_the_directory) {
  struct {
    const char *name;
    const char *target;
    const char *stem;  // null: no match
    bool aside;
  } cases[] = {
      {"x.o", "%.o", "x", false},
      {"src/x.o", "%.o", "x", true},
      {"src/x.o", "src/%.o", "x", false},
      {"lib/src/x.o", "src/%.o", nullptr, false},
      {"xy.o", "x%.o", "y", false},
      {"src/xy.o", "x%.o", "y", true},
      {"src/xy.o", "s%.o", nullptr, false},  // the prefix follows the directory
      {"x.o", "%.c", nullptr, false},
      {".o", "%.o", nullptr, false},   // a stem is never empty...
      {"src/.o", "%.o", "", true},     // ...but the directory's
      {"a.%.x", "%.%.x", "a", false},  // only the first '%' is one
      {"a.b.x", "%.%.x", nullptr, false},
      {"anything", "%", "anything", false},
      {"d/anything", "%", "anything", true},
  };
  for (const auto &c : cases) {
    rule *r = pattern_rule(c.target);
    target_match match{};
    size_t length = strlen(c.name);
    size_t directory =
        directory_part_length(c.name, length, posix_conventions());
    // The directory length from directory_part_length is what lets the matcher set the directory
    // aside.
    bool matched = match_target_pattern(c.name, length, directory, r, 0,
                                        posix_conventions(), &match);
    EXPECT_EQ(matched, c.stem != nullptr) << c.name << " / " << c.target;
    // Stems are compared only for matches the table expects. A match where a miss was expected is
    // already reported by the line above.
    if (matched && c.stem) {
      EXPECT_EQ(std::string(match.stem, match.stem_length), c.stem) << c.name;
      EXPECT_EQ(match.directory_set_aside, c.aside) << c.name;
    }
    free_rule(r);
  }
}

class implicit_search_test : public reader_test {
 protected:
  // The change of directory comes first, so the cache reset afterwards makes relative names in
  // make() and the searches refer to this test's directory.
  void SetUp() override {
    reader_test::SetUp();
    ASSERT_EQ(chdir(directory.c_str()), 0);
    directory_cache_reset();  // relative names now mean this directory
    search_paths = search_path_state{};
    settings.debug_level = 0;
    settings.no_builtin_rules = 1;  // only the rules a test writes
  }
  // Built-in rules are switched back on before the base teardown, because some tests clear the
  // flag themselves.
  void TearDown() override {
    settings.no_builtin_rules = 0;
    reader_test::TearDown();
    directory_cache_reset();
  }

  // Creates `name` (and its directories) in the test directory.
  void make(const std::string &name) {
    // Each parent directory is made in order before the file is written, for example "src" for
    // "src/x.c". An existing directory makes mkdir fail harmlessly.
    for (size_t slash = name.find('/'); slash != std::string::npos;
         slash = name.find('/', slash + 1))
      mkdir((directory + "/" + name.substr(0, slash)).c_str(), 0777);
    write_file(name, "");
  }

  // Reads the rules, then completes the store as the start-up does.
  void rules(const std::string &text) {
    // The test's rules are read first and built-in rules are entered after them, so an identical
    // rule in the test text replaces or cancels the built-in one. Counting comes last so the
    // limits include every rule.
    read_text(text);
    suffix_rules_to_patterns();
    enter_builtin_pattern_rules();
    count_rule_limits();
  }

  // A terminal rule prints with "::" and a rule with no prerequisites ends at the colon, as in
  // "%.a:".
  static std::string rule_text(const rule *r) {
    std::string text;
    for (unsigned i = 0; i < r->target_count; ++i)
      text += std::string(i ? " " : "") + r->targets[i];
    text += r->terminal ? "::" : ":";
    for (const prereq_link *d = r->prereqs; d; d = d->next)
      text += std::string(" ") + prereq_name(d);
    return text;
  }

  // The candidates for `name` as "rule text / stem length", "-" for those
  // ruled out.
  static std::vector<std::string> candidates(const char *name,
                                             unsigned level = 0) {
    // The search is built as the real search builds it, with the host's conventions for the
    // directory part. A false result from collect_candidates yields an empty list. A candidate
    // whose rule pointer is null was ruled out and prints as "-".
    implicit_search search;
    search.level = level;
    search.name = name;
    search.length = strlen(name);
    search.directory_length =
        directory_part_length(name, search.length, host());
    std::vector<std::string> result;
    if (!collect_candidates(search)) return result;
    for (const rule_candidate &c : search.candidates)
      result.push_back(
          c.r ? rule_text(c.r) + " / " + std::to_string(c.stem_length) : "-");
    return result;
  }

  // Order-only prerequisites get a leading '|', giving for example "x.c x.h |x.dir extra.h".
  static std::string prerequisites(const file *f) {
    std::string text;
    for (const prereq_link *d = f->prereqs; d; d = d->next)
      text += std::string(text.empty() ? "" : " ") +
              (d->order_only ? "|" : "") + prereq_name(d);
    return text;
  }

  static std::string rules_section() {
    testing::internal::CaptureStdout();
    print_rules_section();
    return testing::internal::GetCapturedStdout();
  }
};

TEST_F(implicit_search_test, shorter_stems_first_then_installation_order) {
  rules(
      "%.o: %.c\n\tgeneral\n"
      "x%.o: %.c\n\tspecific\n"
      "%: %.c\n\tanything\n"
      "%:: %,v\n\tterminal\n"
      "%.o: %.s\n\tsecond of equal stems\n");
  // For "xy.o", "x%.o" has stem "y" (length 1) and goes first. The two "%.o" rules follow with
  // stem length 2 in the order they were read. The match-anything "%: %.c" is ruled out because a
  // specific rule matched. The terminal rule keeps stem "xy.o" (length 4).
  EXPECT_EQ(candidates("xy.o"),
            (std::vector<std::string>{"x%.o: %.c / 1", "%.o: %.c / 2",
                                      "%.o: %.s / 2", "-", "%:: %,v / 4"}));
  // With no specific match the match-anything rule stays.
  EXPECT_EQ(candidates("xy"),
            (std::vector<std::string>{"%: %.c / 2", "%:: %,v / 2"}));
  // Below the top level only terminal rules make anything.
  EXPECT_EQ(candidates("xy", 1), (std::vector<std::string>{"%:: %,v / 2"}));
  // The stem length counts the directory that was set aside.
  EXPECT_EQ(candidates("d/xy.o")[0], "x%.o: %.c / 3");
}

// "%.o" has no directory, so the stem becomes "src/x" and the prerequisite is "src/x.c". "lib/%.a"
// names its directory, so the stem is just "x" and the prerequisite is "x.c".
TEST_F(implicit_search_test, the_directory_goes_back_in_front_of_the_stem) {
  rules("%.o: %.c\n\tcc\nlib/%.a: %.c\n\tar\n");
  make("src/x.c");
  make("x.c");
  file *o = file_enter_text("src/x.o");
  ASSERT_TRUE(find_implicit_rule(o, 0));
  EXPECT_EQ(prerequisites(o), "src/x.c");
  EXPECT_STREQ(o->stem, "src/x");
  EXPECT_STREQ(o->recipe->text, "cc\n");
  EXPECT_TRUE(o->is_target);
  file *a = file_enter_text("lib/x.a");
  ASSERT_TRUE(find_implicit_rule(a, 0));
  EXPECT_EQ(prerequisites(a), "x.c");
  EXPECT_STREQ(a->stem, "x");
}

// The rule's prerequisites, order-only ones included, come before "extra.h" from the explicit
// line.
TEST_F(implicit_search_test, rule_prerequisites_go_before_the_files_own) {
  rules("%.o: %.c %.h | %.dir\n\tcc\nx.o: extra.h\n");
  make("x.c");
  make("x.h");
  make("x.dir");
  file *o = file_lookup("x.o");
  ASSERT_TRUE(find_implicit_rule(o, 0));
  EXPECT_EQ(prerequisites(o), "x.c x.h |x.dir extra.h");
}

// "%.o: %.q" is tried first and fails because "x.q" cannot be made. "%.o: %.c" then succeeds by
// way of "x.c", made from the existing "x.y".
TEST_F(implicit_search_test, an_intermediate_file_enters_on_success_only) {
  rules("%.c: %.y\n\tyacc\n%.o: %.q\n\tq\n%.o: %.c\n\tcc\n");
  make("x.y");
  file *o = file_enter_text("x.o");
  ASSERT_TRUE(find_implicit_rule(o, 0));
  EXPECT_EQ(prerequisites(o), "x.c");
  file *c = file_lookup("x.c");
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(c->intermediate);
  EXPECT_TRUE(c->implicit_searched);
  EXPECT_FALSE(c->precious);
  EXPECT_STREQ(c->recipe->text, "yacc\n");
  EXPECT_EQ(prerequisites(c), "x.y");
  // «x.q» could not be made: remembered, and never entered.
  EXPECT_TRUE(name_known_missing("x.q"));
  EXPECT_EQ(file_lookup("x.q"), nullptr);
}

TEST_F(implicit_search_test, rules_that_make_each_other_end) {
  rules("%.a: %.b\n\tab\n%.b: %.a\n\tba\n");
  // A name no makefile mentions: nothing can make it.
  file loose{};
  loose.name = strcache_intern("x.a");
  EXPECT_FALSE(find_implicit_rule(&loose, 0));
  EXPECT_EQ(loose.prereqs, nullptr);
  EXPECT_EQ(file_lookup("x.b"), nullptr);
  EXPECT_TRUE(name_known_missing("x.b"));
  for (const rule *r = rule_store.pattern_rules; r; r = r->next)
    EXPECT_FALSE(r->in_use);
  // A mentioned name is accepted as it is, which closes the loop; the
  // update engine drops the link that closes it.
  file *a = file_enter_text("y.a");
  ASSERT_TRUE(find_implicit_rule(a, 0));
  file *b = file_lookup("y.b");
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(b->intermediate);
  EXPECT_EQ(prerequisites(b), "y.a");
}

// The stem "d/p" is applied to the rule's other target as well. That file is listed once under
// also_makes and is marked as a target.
TEST_F(implicit_search_test, several_targets_make_also_makes) {
  rules("%.tab.c %.tab.h: %.y\n\tbison\n");
  make("d/p.y");
  file *h = file_enter_text("d/p.tab.h");
  ASSERT_TRUE(find_implicit_rule(h, 0));
  EXPECT_STREQ(h->stem, "d/p");
  ASSERT_NE(h->links().also_makes, nullptr);
  EXPECT_STREQ(h->links().also_makes->file->name, "d/p.tab.c");
  EXPECT_TRUE(h->links().also_makes->file->is_target);
  EXPECT_EQ(h->links().also_makes->next, nullptr);
}

TEST_F(implicit_search_test, stems_up_to_1023_characters) {
  rules("%.o: %.c\n\tcc\n");
  // A 1023-character stem succeeds and a 1024-character one fails, even though the ".c" file is
  // mentioned in both cases.
  for (size_t stem : {1023, 1024}) {
    std::string name(stem, 's');
    file_enter_text((name + ".c").c_str());  // mentioned: it would do
    file *o = file_enter_text((name + ".o").c_str());
    EXPECT_EQ(find_implicit_rule(o, 0), stem == 1023) << stem;
  }
}

TEST_F(implicit_search_test, archive_members_by_their_member_name) {
  // Built-in rules are needed here, because the member "m.o" is matched through them and its stem
  // is the member name.
  settings.no_builtin_rules = 0;
  rules("");
  make("m.o");
  file *member = file_enter_text("lib.a(m.o)");
  ASSERT_TRUE(find_implicit_rule(member, 0));
  EXPECT_EQ(prerequisites(member), "m.o");
  EXPECT_STREQ(member->stem, "m.o");
  EXPECT_STREQ(member->recipe->text, "$(AR) $(ARFLAGS) $@ $<");
}

TEST_F(implicit_search_test, later_identical_rules_replace_and_cancel) {
  settings.no_builtin_rules = 0;
  enter_default_suffixes();
  enter_builtin_suffix_rules();
  // The second "%.o: %.c" replaces the first. The recipe-less "%.x: %.y" and "%: %.c" cancel the
  // rules with the same target and prerequisites. No "first" recipe may therefore appear in the
  // printed section.
  rules(
      "%.o: %.c\n\tfirst\n"
      "%.x: %.y\n\tfirst\n"
      "%.o: %.c\n\tsecond\n"
      "%.x: %.y\n"
      "%: %.c\n");
  make("x.c");
  std::string section = rules_section();
  EXPECT_EQ(section.find("first"), std::string::npos) << section;
  EXPECT_NE(section.find("\n%.o: %.c\n#  recipe to execute (from 'test.mk', "
                         "line 6):\n\tsecond\n"),
            std::string::npos);
  // The cancelling «%: %.c» keeps the built-in one out too: «x» is made
  // from «x.o», made in turn from «x.c».
  file *x = file_enter_text("x");
  ASSERT_TRUE(find_implicit_rule(x, 0));
  EXPECT_EQ(prerequisites(x), "x.o");
  EXPECT_TRUE(file_lookup("x.o")->intermediate);
  // 5 terminal rules out of 93 is 5.376%, printed to one decimal as 5.4%.
  EXPECT_NE(section.find("\n# 93 implicit rules, 5 (5.4%) terminal.\n"),
            std::string::npos)
      << section;
}

TEST_F(implicit_search_test, suffix_rules_become_patterns) {
  rules(
      ".SUFFIXES: .c .a .o\n"
      ".c.a:\n\tar\n"
      ".c:\n\tlink\n"
      ".c.o:\n\tcc\n"
      ".o.c:\n");  // no recipe: nothing
  std::vector<std::string> texts;
  // The rules are listed in the store's own order, which this expectation fixes. The recipe-less
  // ".o.c" adds no "%.c: %.o".
  for (const rule *r = rule_store.pattern_rules; r; r = r->next)
    texts.push_back(rule_text(r));
  EXPECT_EQ(texts,
            (std::vector<std::string>{"%.c:", "%: %.c", "(%.o): %.c",
                                      "%.a: %.c", "%.o: %.c", "%.a:", "%.o:"}));
}

TEST_F(implicit_search_test, counts_in_the_rules_section) {
  // The first call enters nothing, because built-in rules are off. The second call's ten rules are
  // therefore the whole store.
  rules("");
  EXPECT_EQ(rules_section(), "\n# Implicit Rules\n\n# No implicit rules.\n");
  rules(
      "%.a: %.b\n\tx\n%.c: %.d\n\tx\n%.e: %.f\n\tx\n"
      "%.g: %.h\n\tx\n%.i: %.j\n\tx\n%.k: %.l\n\tx\n"
      "%.m:: %.n\n\tx\n%.o:: %.p\n\tx\n%.q:: %.r\n\tx\n"
      "a%.s b%.s:: RCS/%.t long/dir/%.u\n\tx\n");
  // "a%.s b%.s" gives the largest target count, 2. Its two prerequisites give the largest
  // prerequisite count. "long/dir/%.u", at 12 characters, is the longest prerequisite pattern.
  // Four of the ten rules are terminal, which prints as 40.0%.
  EXPECT_EQ(rule_store.num_pattern_rules, 10u);
  EXPECT_EQ(rule_store.max_rule_targets, 2u);
  EXPECT_EQ(rule_store.max_rule_prereqs, 2u);
  EXPECT_EQ(rule_store.max_prereq_pattern_length, strlen("long/dir/%.u"));
  std::string section = rules_section();
  EXPECT_NE(section.find("\na%.s b%.s:: RCS/%.t long/dir/%.u\n"),
            std::string::npos);
  EXPECT_NE(section.find("\n# 10 implicit rules, 4 (40.0%) terminal.\n"),
            std::string::npos)
      << section;
}

}  // namespace
