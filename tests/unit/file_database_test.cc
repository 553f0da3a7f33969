// The file database: names and lookups, double-colon chains, renaming and
// merging, prerequisite lists, second expansion, the special targets, the
// removal of intermediate files, the -p section and the timestamps.
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "graph/file.h"
#include "reader_fixture.h"
#include "support/host/host.h"
#include "support/settings.h"
#include "support/strcache.h"

namespace {

// Fixture over reader_test that saves the whole settings struct before a test and puts it back
// after it, because tests here switch flags such as debug_level, just_print and silent. It also
// starts each test with export_all_variables off.
class file_database_test : public reader_test {
 protected:
  void SetUp() override {
    reader_test::SetUp();
    saved_settings = settings;
    vars.export_all_variables = false;
  }
  void TearDown() override {
    settings = saved_settings;
    reader_test::TearDown();
  }

  static file *enter(const char *name) { return file_enter_text(name); }
  // Enters the prerequisites of text with the given stem and lists their names joined by blanks,
  // with '|' before each order-only one; for example, "a b | c d" gives "a b |c |d".
  static std::string parsed(const char *text, const char *stem) {
    // split_prerequisites is handed a writable buffer, so it gets a copy rather than the literal.
    std::string copy = text;
    prereq_link *links =
        enter_prerequisites(split_prerequisites(copy.data()), stem);
    std::string names;
    for (prereq_link *d = links; d; d = d->next)
      names += std::string(names.empty() ? "" : " ") +
               (d->order_only ? "|" : "") + prereq_name(d);
    return names;
  }
  bool exists(const std::string &name) {
    struct stat st;
    return stat((directory + "/" + name).c_str(), &st) == 0;
  }

  switch_settings saved_settings;
};

TEST_F(file_database_test, lookup_forms_find_one_record) {
  // "./" prefixes and doubled slashes all reduce to the one record.
  file *foo = enter("foo");
  const char *same[] = {"foo", "./foo", ".//foo", "././foo", "././/foo"};
  for (const char *name : same) EXPECT_EQ(file_lookup(name), foo) << name;
  // On this host a backslash is part of the name.
  EXPECT_EQ(file_lookup(".\\foo"), host().backslash_separates ? foo : nullptr);
  // Lookups are case-sensitive, and "./" on its own is a separate name, found only once it has
  // been entered.
  EXPECT_EQ(file_lookup("Foo"), nullptr);
  EXPECT_EQ(file_lookup("./"), nullptr);
  file *dot = enter("./");
  EXPECT_EQ(file_lookup("./"), dot);
  EXPECT_EQ(file_lookup(".//"), dot);
  // Entering a known name returns the existing record. A fresh record has no update result and is
  // the end of its own chain.
  EXPECT_EQ(enter("foo"), foo);
  EXPECT_EQ(foo->update_result, result_none);
  EXPECT_EQ(chain_last(foo), foo);
}

// Checks that the shape index is filled in for a table made by file_database_setup, not only in
// the first table. a1.c and b22.c both answer to "#.c" under "src/", but a ".h" shape and the
// empty directory do not match.
TEST_F(file_database_test, the_shape_index_holds_every_name_of_a_new_table) {
  // The second round enters the same names into a fresh table.
  for (int round = 0; round < 2; ++round) {
    file_database_setup();
    enter("src/a1.c");
    enter("src/b22.c");
    EXPECT_TRUE(file_table_has_shape("src/", "#.c")) << round;
    EXPECT_FALSE(file_table_has_shape("src/", "#.h")) << round;
    EXPECT_FALSE(file_table_has_shape("", "#.c")) << round;
  }
}

TEST_F(file_database_test, double_colon_names_grow_a_chain) {
  // Three double-colon lines for t give a chain of three records, each pointing at the head. The
  // last line has no recipe, so the third record's recipe is null.
  read_text("t:: a\n\tone\nt:: b\n\ttwo\nt::\n");
  file *head = target("t");
  ASSERT_NE(head->links().chain_next, nullptr);
  file *second = head->links().chain_next;
  file *third = second->links().chain_next;
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(third->links().chain_next, nullptr);
  EXPECT_EQ(chain_last(head), third);
  for (file *r : {head, second, third}) {
    EXPECT_EQ(r->links().double_colon_head, head);
    EXPECT_TRUE(r->is_target);
  }
  EXPECT_EQ(prerequisites(head), "a");
  EXPECT_EQ(prerequisites(second), "b");
  EXPECT_STREQ(second->recipe->text, "two\n");
  EXPECT_EQ(third->recipe, nullptr);
  EXPECT_EQ(files.table.item_count, 3);  // t, a and b: one slot for t
}

TEST_F(file_database_test, renaming_merges_into_the_record_of_the_new_name) {
  read_text("old: x\n\told recipe\nnew: y\n.PRECIOUS: old\n");
  complete_file_database();
  file *old_file = target("old");
  file *new_file = target("new");
  old_file->mtime = 100;
  new_file->mtime = 50;
  testing::internal::CaptureStderr();
  // The rename prints nothing, because only one of the two records has a recipe.
  file_rename(old_file, strcache_intern("new"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(old_file->links().merged_into, new_file);
  EXPECT_EQ(follow_merged(old_file), new_file);
  EXPECT_EQ(file_lookup("old"), nullptr);
  // The merged record keeps its own prerequisites first and appends old's ("y x"). Old's recipe
  // and its .PRECIOUS mark carry over, and mtime ends at 100, old's value, not new's 50.
  EXPECT_EQ(prerequisites(new_file), "y x");
  EXPECT_STREQ(new_file->recipe->text, "old recipe\n");
  EXPECT_TRUE(new_file->precious);
  EXPECT_EQ(new_file->mtime, 100u);
  // A record renamed to a free name just moves.
  file *lone = enter("lone");
  file_rename(lone, strcache_intern("moved"));
  EXPECT_EQ(file_lookup("moved"), lone);
  EXPECT_STREQ(lone->name, "moved");
  EXPECT_EQ(lone->links().merged_into, nullptr);
}

TEST_F(file_database_test, merging_two_recipes_keeps_the_surviving_one) {
  read_text("a:\n\tfrom a\nb:\n\tfrom b\n");
  file *a = target("a");
  file *b = target("b");
  // b's recipe is given an empty location before the merge.
  b->recipe->location = makefile_location{nullptr, 0};
  testing::internal::CaptureStderr();
  // Renaming a to the free name c only moves it and prints nothing; the second rehash, onto b,
  // finds two records that both have recipes.
  file_rehash(a, strcache_intern("c"));  // no conflict: c is free
  file_rehash(a, strcache_intern("b"));
  // All three lines carry a's recipe location, test.mk:2.
  EXPECT_EQ(
      testing::internal::GetCapturedStderr(),
      "test.mk:2: Recipe for file 'a' was found by implicit rule search,\n"
      "test.mk:2: but 'a' is now considered the same file as 'b'.\n"
      "test.mk:2: Recipe for 'b' will be ignored in favor of the one for "
      "'a'.\n");
  // After the merge, b's record still holds "from b".
  EXPECT_STREQ(b->recipe->text, "from b\n");
}

TEST_F(file_database_test, renaming_across_colon_kinds_is_fatal) {
  read_text("single: ; x\ndouble:: ; y\nplain-dep: z\n");
  // A single-colon record and a double-colon record cannot be merged in either direction; each
  // attempt exits with status 2.
  EXPECT_EXIT(file_rename(target("single"), strcache_intern("double")),
              testing::ExitedWithCode(2),
              "can't rename single-colon 'single' to double-colon 'double'");
  EXPECT_EXIT(file_rename(target("double"), strcache_intern("single")),
              testing::ExitedWithCode(2),
              "can't rename double-colon 'double' to single-colon 'single'");
  // z is only a prerequisite, so the double-colon record merges into it and z joins the chain
  // headed by that record.
  file *z = target("z");  // not a target: it takes over the chain
  file *double_colon = target("double");
  file_rename(double_colon, strcache_intern("z"));
  EXPECT_EQ(double_colon->links().merged_into, z);
  EXPECT_EQ(z->links().double_colon_head, double_colon);
}

TEST_F(file_database_test, stems_replace_the_first_unescaped_percent) {
  struct {
    const char *text;
    const char *stem;
    const char *names;
  } cases[] = {
      {"%.c", "a", "a.c"},
      {"%.c", "", ".c"},
      {"% x", "", "x"},  // "%" alone with an empty stem is dropped
      {"dir/%.c %.h plain", "sub/a", "dir/sub/a.c sub/a.h plain"},
      {"a | %.d", "b", "a |b.d"},
      {"lit\\%%.c", "s", "lit%s.c"},
  };
  // Only the first unescaped '%' takes the stem: "lit\%%.c" with stem s keeps the escaped one
  // literal and gives "lit%s.c".
  for (const auto &c : cases)
    EXPECT_EQ(parsed(c.text, c.stem), c.names) << c.text;
  // Everything after the first '|' is order-only. A second '|' becomes an order-only prerequisite
  // of its own (the "||" in the output), and an empty text gives no links.
  EXPECT_EQ(parsed("a b | c d", nullptr), "a b |c |d");
  EXPECT_EQ(parsed("x | y | z", nullptr), "x |y || |z");
  EXPECT_EQ(parsed("", nullptr), "");
  std::string text = "%.c";
  prereq_link *links =
      enter_prerequisites(split_prerequisites(text.data()), "q");
  ASSERT_NE(links, nullptr);
  EXPECT_EQ(links->file, file_lookup("q.c"));
  EXPECT_STREQ(links->stem, "q");
  EXPECT_FALSE(links->static_pattern);
  prereq_link *copy = copy_prerequisites(links);
  EXPECT_NE(copy, links);
  EXPECT_EQ(copy->file, links->file);
  EXPECT_STREQ(copy->stem, "q");
}

TEST_F(file_database_test, second_expansion_after_reading) {
  // "$$" survives the first read as "$", so prerequisites stay unexpanded until
  // complete_file_database. Then $@ is the target, $* and '%' take the static pattern stem, BAR
  // has its last value "late | later", and the undefined $q adds nothing to "p".
  read_text(
      "BAR = b | c\n"
      ".SECONDEXPANSION:\n"
      "x: $$@.c first\n"
      "y: $$(EMPTY)\n"
      "z: a $$(BAR) ; cmd\n"
      "s.o t.o: %.o: $$*.c %.h\n"
      "plain: p$$q\n"
      "BAR = late | later\n");
  EXPECT_EQ(prerequisites("x"), "$@.c first");  // not yet expanded
  complete_file_database();
  EXPECT_EQ(prerequisites("x"), "x.c first");
  EXPECT_EQ(prerequisites("y"), "");
  EXPECT_EQ(prerequisites("z"), "a late | later");
  EXPECT_EQ(prerequisites("s.o"), "s.c s.h");
  EXPECT_EQ(prerequisites("t.o"), "t.c t.h");
  EXPECT_STREQ(target("t.o")->stem, "t");
  EXPECT_EQ(prerequisites("plain"), "p");
  // Once the database is complete, a rule line given to eval is fatal.
  EXPECT_TRUE(reader.database_complete);
  EXPECT_EXIT(eval("late: rule"), testing::ExitedWithCode(2),
              "prerequisites cannot be defined in recipes");
}

TEST_F(file_database_test, special_targets_mark_their_prerequisites) {
  // Each special target marks only its prerequisites. .SECONDARY sets both intermediate and
  // secondary, while .INTERMEDIATE sets only intermediate. .PHONY also sets both timestamps to
  // timestamp_missing. .IGNORE and .SILENT set recipe flags on the one file, while the global
  // settings stay off.
  read_text(
      ".PHONY: clean\n"
      ".PRECIOUS: keep\n"
      ".INTERMEDIATE: mid\n"
      ".SECONDARY: kept\n"
      ".LOW_RESOLUTION_TIME: coarse\n"
      ".IGNORE: careless\n"
      ".SILENT: quiet\n"
      "clean: ; rm\n");
  complete_file_database();
  file *clean = target("clean");
  EXPECT_TRUE(clean->phony);
  EXPECT_TRUE(clean->is_target);
  EXPECT_EQ(clean->mtime, timestamp_missing);
  EXPECT_EQ(clean->mtime_before_update, timestamp_missing);
  EXPECT_TRUE(target("keep")->precious);
  EXPECT_TRUE(target("mid")->intermediate);
  EXPECT_FALSE(target("mid")->secondary);
  EXPECT_TRUE(target("kept")->intermediate && target("kept")->secondary);
  EXPECT_TRUE(target("coarse")->low_resolution_time);
  EXPECT_EQ(target("careless")->recipe_flags, line_ignore_errors);
  EXPECT_EQ(target("quiet")->recipe_flags, line_silent);
  EXPECT_FALSE(target("keep")->intermediate);
  EXPECT_FALSE(files.all_secondary);
  EXPECT_FALSE(settings.ignore_all_errors);
  EXPECT_FALSE(settings.silent);
  EXPECT_FALSE(files.not_parallel);
  EXPECT_FALSE(vars.export_all_variables);
}

TEST_F(file_database_test, special_targets_without_prerequisites) {
  // With no prerequisites, the same targets switch on global state: under .SECONDARY every file, a
  // and b alike, becomes intermediate.
  read_text(
      "a: b\n"
      ".SECONDARY:\n"
      ".IGNORE:\n"
      ".SILENT:\n"
      ".NOTPARALLEL:\n"
      ".EXPORT_ALL_VARIABLES:\n");
  complete_file_database();
  EXPECT_TRUE(files.all_secondary);
  EXPECT_TRUE(target("a")->intermediate && target("b")->intermediate);
  EXPECT_TRUE(settings.ignore_all_errors);
  EXPECT_TRUE(settings.silent);
  EXPECT_TRUE(files.not_parallel);
  EXPECT_TRUE(vars.export_all_variables);
}

TEST_F(file_database_test, settings_targets_need_to_be_targets) {
  // As mere prerequisites of x, these names change no global setting.
  read_text("x: .IGNORE .SILENT .NOTPARALLEL .EXPORT_ALL_VARIABLES\n");
  complete_file_database();
  EXPECT_FALSE(settings.ignore_all_errors);
  EXPECT_FALSE(settings.silent);
  EXPECT_FALSE(files.not_parallel);
  EXPECT_FALSE(vars.export_all_variables);
}

TEST_F(file_database_test, intermediate_files_made_are_removed) {
  // The files are made in the scratch directory, which must be current for the relative names to
  // be removed.
  if (chdir(directory.c_str()) != 0) FAIL();
  // Six intermediate files exist and were updated. The lines below exempt keep (precious), untried
  // (no update result) and goal (named on the command line), while quiet's don't-care outweighs
  // its precious mark. missing.tmp has no file, so it is not in the rm line.
  for (const char *name :
       {"a.tmp", "b.tmp", "keep.tmp", "untried.tmp", "goal.tmp", "quiet.tmp"}) {
    write_file(name, "");
    file *f = enter(name);
    f->intermediate = 1;
    f->update_result = result_success;
  }
  enter("missing.tmp")->intermediate = 1;
  target("missing.tmp")->update_result = result_success;
  target("keep.tmp")->precious = 1;
  target("untried.tmp")->update_result = result_none;
  target("goal.tmp")->command_line_target = 1;
  target("quiet.tmp")->dontcare = 1;
  target("quiet.tmp")->precious = 1;  // don't-care overrides precious

  // At debug_basic the removals are echoed to stdout, and stderr stays empty.
  settings.debug_level = debug_basic;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  remove_intermediate_files(0);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // Slot order decides the order of the names.
  EXPECT_TRUE(out == "Removing intermediate files...\nrm a.tmp b.tmp\n" ||
              out == "Removing intermediate files...\nrm b.tmp a.tmp\n")
      << out;
  EXPECT_FALSE(exists("a.tmp") || exists("b.tmp") || exists("quiet.tmp"));
  EXPECT_TRUE(exists("keep.tmp") && exists("untried.tmp") &&
              exists("goal.tmp"));
}

TEST_F(file_database_test, intermediate_removal_modes) {
  if (chdir(directory.c_str()) != 0) FAIL();
  write_file("a.tmp", "");
  file *a = enter("a.tmp");
  a->intermediate = 1;
  a->update_result = result_success;
  // Runs one removal with the given signal number, returns stdout and stores stderr in err.
  auto run = [](int signal, std::string *err) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    remove_intermediate_files(signal);
    *err = testing::internal::GetCapturedStderr();
    return testing::internal::GetCapturedStdout();
  };
  std::string err;
  // The record stays intermediate and updated throughout, so each call below tries the same file
  // again.
  settings.just_print = 1;  // named, not deleted
  EXPECT_EQ(run(0, &err), "rm a.tmp\n");
  EXPECT_TRUE(exists("a.tmp"));
  EXPECT_EQ(run(2, &err), "");  // nothing on a signal under -n
  settings.just_print = 0;
  // Under -q and under -t, nothing is named or removed.
  for (int *setting : {&settings.question, &settings.touch}) {
    *setting = 1;
    EXPECT_EQ(run(0, &err), "");
    *setting = 0;
  }
  EXPECT_TRUE(exists("a.tmp"));
  settings.silent = 1;  // deleted without the line
  EXPECT_EQ(run(0, &err), "");
  EXPECT_FALSE(exists("a.tmp"));
  settings.silent = 0;
  // The file is made again for the signal case, which deletes it and reports this on stderr
  // instead of printing the rm line.
  write_file("a.tmp", "");
  EXPECT_EQ(run(15, &err), "");
  EXPECT_EQ(err, "make: *** Deleting intermediate file 'a.tmp'\n");
  EXPECT_FALSE(exists("a.tmp"));
  EXPECT_EQ(run(0, &err), "");  // already gone: passed over silently
  EXPECT_EQ(err, "");
}

TEST_F(file_database_test, files_section_of_the_dump) {
  // With UTC, the first existing timestamp prints as 1970-01-01 00:00:00.
  setenv("TZ", "UTC", 1);
  tzset();
  read_text(
      ".PHONY: all\n"
      "all: b c | d e\n"
      "\techo $@\n"
      "t:: x\n"
      "t::\n");
  complete_file_database();
  file *b = target("b");
  // b is given the first existing time and a stem by hand, so its dump shows "Last modified" and
  // the stem line. t's first record is marked as updated and finished.
  b->mtime = timestamp_first_existing;
  b->stem = strcache_intern("st");
  file *t = target("t");
  t->update_result = result_success;
  t->command_state = state_finished;
  t->updated = 1;
  testing::internal::CaptureStdout();
  print_files_section();
  std::string out = testing::internal::GetCapturedStdout();
  // all's order-only prerequisites print after " | ", and the recipe line carries its file and
  // line.
  EXPECT_NE(out.find("\n\nall: b c | d e\n"
                     "#  Phony target (prerequisite of .PHONY).\n"
                     "#  Implicit rule search has not been done.\n"
                     "#  File does not exist.\n"
                     "#  File has not been updated.\n"
                     "#  recipe to execute (from 'test.mk', line 3):\n"
                     "\techo $@\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("\n\n# Not a target:\nb:\n"
                     "#  Implicit rule search has not been done.\n"
                     "#  Implicit/static pattern stem: 'st'\n"
                     "#  Last modified 1970-01-01 00:00:00\n"
                     "#  File has not been updated.\n"),
            std::string::npos)
      << out;
  // The second record of t follows the first and is printed as its own "t::" entry.
  EXPECT_NE(out.find("\n\nt:: x\n"
                     "#  Implicit rule search has not been done.\n"
                     "#  Modification time never checked.\n"
                     "#  File has been updated.\n"
                     "#  Successfully updated.\n"
                     "\nt::\n"),
            std::string::npos)
      << out;
  // The section opens with a newline before "# Files".
  EXPECT_EQ(out.rfind("\n# Files\n", 0), 0u);
  EXPECT_NE(out.find("\n# files hash-table stats:\n# Load="),
            std::string::npos);
  // The statistics line is the last; the next section opens with its own
  // newline.
  EXPECT_EQ(out.find('\n', out.rfind("# Load=")), std::string::npos);
}

TEST_F(file_database_test,
       dump_shows_recipe_prefix_changes_and_skips_builtins) {
  // A recipe read under another prefix is preceded in the dump by the .RECIPEPREFIX line that
  // reproduces it. With no_builtin_rules set, builtin records are left out.
  read_text(".RECIPEPREFIX = >\nx:\n>one\n");
  file *builtin = enter("zzz-builtin");
  builtin->builtin = 1;
  settings.no_builtin_rules = 1;
  testing::internal::CaptureStdout();
  print_files_section();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("\n\n.RECIPEPREFIX = >\nx:\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("zzz-builtin"), std::string::npos);
}

TEST_F(file_database_test, an_invalid_command_state_aborts_the_dump) {
  // A command_state outside the enum's values makes the dump die rather than print.
  enter("odd")->command_state = static_cast<command_state>(7);
  EXPECT_DEATH(print_files_section(), "");
}

TEST_F(file_database_test, verify_files_reports_uncached_names) {
  read_text("a: b\n");
  // This is a static array, not a string from strcache_intern, so verify_files flags it on the
  // target and on its prerequisite link; the link's report names b.
  static char heap_stem[] = "heap";
  target("a")->stem = heap_stem;
  target("a")->prereqs->stem = heap_stem;
  testing::internal::CaptureStderr();
  verify_files();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "make: a: Field 'stem' not cached: heap\n"
            "make: b: Field 'stem' not cached: heap\n");
}

TEST_F(file_database_test, timestamps_keep_their_reserved_values) {
  // Zero seconds maps onto timestamp_first_existing. Other times are offset by 3 ticks, so 1 s and
  // 5 ns give ticks_per_second + 5 + 3.
  EXPECT_EQ(timestamp_from_seconds("f", 0, 0), timestamp_first_existing);
  EXPECT_EQ(timestamp_from_seconds_on(posix_conventions(), "f", 1, 5),
            timestamp_ticks_per_second + 5 + 3);
  // Whole-second hosts drop the fraction and keep 32 bits of seconds.
  EXPECT_EQ(timestamp_from_seconds_on(windows_conventions(), "f", 1, 5),
            timestamp_ticks_per_second + 3);
  // 4294967292 seconds is still in range on such a host. One more second gives timestamp_newest
  // and a warning, which names "Current time" when no file name is given.
  EXPECT_EQ(
      timestamp_from_seconds_on(windows_conventions(), "f", 4294967292LL, 0),
      4294967292ULL * timestamp_ticks_per_second + 3);
  testing::internal::CaptureStderr();
  EXPECT_EQ(timestamp_from_seconds_on(windows_conventions(), nullptr,
                                      4294967293LL, 0),
            timestamp_newest);
  // Half of INT64_MAX seconds is out of range on POSIX too, and the warning names the file.
  EXPECT_EQ(
      timestamp_from_seconds_on(posix_conventions(), "big", INT64_MAX / 2, 0),
      timestamp_newest);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(
      err.find("make: Current time: Timestamp out of range; substituting "),
      std::string::npos)
      << err;
  EXPECT_NE(err.find("make: big: Timestamp out of range; substituting "),
            std::string::npos);
  // Negative seconds clamp to timestamp_first_existing, just as zero does.
  EXPECT_EQ(timestamp_from_seconds("f", -5, 0), timestamp_first_existing);
  file_timestamp t = timestamp_from_seconds("f", 1700000000, 123456789);
  EXPECT_EQ(timestamp_seconds(t), 1700000000);
  // The seconds and nanoseconds come back out unchanged, except that one-second hosts return 0
  // nanoseconds.
  EXPECT_EQ(timestamp_nanoseconds(t), host().one_second_times ? 0 : 123456789);
  long resolution = 0;
  // The clock's current time is later than that fixed value, and its resolution is at least 1.
  file_timestamp now = timestamp_now(&resolution);
  EXPECT_GT(now, t);
  EXPECT_GE(resolution, 1);
  // TZ is set to UTC again so that formatting does not depend on the host's zone.
  setenv("TZ", "UTC", 1);
  tzset();
  char text[timestamp_text_size];
  EXPECT_STREQ(format_timestamp(text, timestamp_first_existing),
               "1970-01-01 00:00:00");
  EXPECT_STREQ(format_timestamp(text, t), "2023-11-14 22:13:20");
}

}  // namespace
