// The update engine: modification times (nanoseconds, search paths,
// library and archive hooks, future times), touching, and decisions on a
// small graph read from makefile text with files on disk.
#include "update/update.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <ctime>
#include <regex>
#include <string>

#include "exec/command_line.h"
#include "exec/job.h"
#include "graph/goals.h"
#include "reader_fixture.h"
#include "support/host/host.h"
#include "support/settings.h"
#include "support/strcache.h"

namespace {

// reader_test::SetUp runs first because it provides the test directory and the reader. The engine
// state, the update and archive hooks and the settings are then reset, so no case sees another's
// leftovers. The shell conventions and builtin variables give recipes a SHELL to run with.
// TearDown undoes these in reverse before handing back to the reader fixture.
class update_test : public reader_test {
 protected:
  void SetUp() override {
    reader_test::SetUp();
    saved_settings = settings;
    update_engine = update_engine_state{};
    engine_hooks = update_hooks{};
    archive_hooks = archive_member_hooks{};
    // Finished jobs are reported back through finish_target.
    job_hooks.target_finished = finish_target;
    reset_shell_state(host_shell_conventions());
    define_builtin_variables(host().default_shell);  // SHELL for recipes
    // Recipes put the makefile's PATH into this process's environment.
    const char *path = getenv("PATH");
    set("PATH", path ? path : "/usr/bin:/bin", false, origin_environment);
    // file_at, stat_mtime and the makefiles all use relative names, so the process must work
    // inside the test directory.
    if (chdir(directory.c_str()) != 0) FAIL() << "chdir";
  }
  void TearDown() override {
    settings = saved_settings;
    update_engine = update_engine_state{};
    engine_hooks = update_hooks{};
    archive_hooks = archive_member_hooks{};
    reader_test::TearDown();
  }

  // Writes `name` in the test directory with its time set to `seconds`
  // (and `nanoseconds`) since 1970.
  void file_at(const char *name, time_t seconds, long nanoseconds = 0,
               const std::string &content = "") {
    write_file(name, content);
    // Both entries are set alike, so the access time equals the modification time. Flag 0 follows
    // symlinks.
    struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(utimensat(AT_FDCWD, name, times, 0), 0) << name;
  }
  static time_t now() { return time(nullptr); }
  // Returns the existing record when there is one, so repeated calls for a name share a single
  // file record.
  static file *record(const char *name) {
    file *f = file_lookup(name);
    return f ? f : file_enter_text(name);
  }
  // Reads the makefile, completes the database and updates `goal` with
  // the debug bits `debug`.
  update_result update(const char *makefile_text, const char *goal,
                       int debug = 0) {
    // The database is reset and marked incomplete so that read_text may add rules. Reading happens
    // with debug output off, so the captured text holds only the update's own lines. The requested
    // debug bits take effect just before update_goals.
    file_database_setup();
    reader.database_complete = false;
    settings.debug_level = 0;
    read_text(makefile_text);
    complete_file_database();
    settings.debug_level = debug;
    string_list names{};
    string_list_append(&names, goal);
    return update_goals(enter_command_line_goals(&names));
  }

  switch_settings saved_settings;
};

TEST_F(update_test, file_times_keep_nanoseconds) {
  // The two files differ only in their fraction of a second, 0.25 s, so equal seconds with ordered
  // timestamps show that nanoseconds survive.
  file_at("early", 1700000000, 250000000);
  file_at("late", 1700000000, 500000000);
  file_timestamp early = stat_mtime("early");
  file_timestamp late = stat_mtime("late");
  EXPECT_EQ(stat_mtime("absent"), timestamp_missing);
  // A path through a missing directory also yields timestamp_missing, not an error.
  EXPECT_EQ(stat_mtime("absent/below"), timestamp_missing);
  EXPECT_LT(early, late);
  EXPECT_EQ(late - early, 250000000u);
  EXPECT_EQ(timestamp_seconds(early), 1700000000);
  // get_mtime stores the time along a double-colon chain.
  read_text("early:: ; @:\nearly:: ; @:\n");
  file *head = file_lookup("early");
  // The time is stored on the head of the double-colon chain and on the next rule in that chain.
  EXPECT_EQ(get_mtime(head, true), early);
  EXPECT_EQ(head->mtime, early);
  EXPECT_EQ(head->links().chain_next->mtime, early);
}

TEST_F(update_test, future_times_warn_once_with_the_distance) {
  // 2 s ahead is inside the slack and sets nothing. 10 s ahead warns and sets clock_skew_detected.
  // Once the flag is set, the 20 s case prints nothing.
  const file_timestamp second = timestamp_ticks_per_second;
  file_timestamp clock = timestamp_now(nullptr);
  testing::internal::CaptureStderr();
  check_future_time("near", clock + 2 * second);  // within the slack
  EXPECT_FALSE(update_engine.clock_skew_detected);
  check_future_time("ahead", clock + 10 * second);
  check_future_time("later", clock + 20 * second);  // only the first warns
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "make: Warning: File 'ahead' has modification time 10 s in the "
            "future\n");
  EXPECT_TRUE(update_engine.clock_skew_detected);

  // Far ahead the distance is written as whole seconds.
  update_engine.clock_skew_detected = false;
  testing::internal::CaptureStderr();
  // check_future_time reads the clock again after timestamp_now was called here, so the distance
  // can fall just under 1000 s and print as 999.
  check_future_time("far", timestamp_now(nullptr) + 1000 * second);
  std::string far = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(std::regex_search(far, std::regex("time (999|1000) s in the")))
      << far;
  testing::internal::CaptureStderr();
  // Prints only because the far case set clock_skew_detected again.
  warn_if_clock_skew();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "make: warning:  Clock skew detected.  Your build may be "
            "incomplete.\n");
}

// Search-path results: the key changes to the found name; the name follows
// only for a GPATH directory; -o and -W times from the search are kept.
TEST_F(update_test, names_found_through_the_search_paths) {
  mkdir("src", 0777);
  file_at("src/foo.c", 1700000000);
  static file_timestamp search_time;
  static bool gpath;
  // The hook always returns "src/<name>" with the time the case chose. in_gpath accepts only the
  // directory "src", and only when the case turns gpath on.
  engine_hooks.search_path_find = [](const char *name, file_timestamp *t) {
    *t = search_time;
    return strcache_intern((std::string("src/") + name).c_str());
  };
  engine_hooks.in_gpath = [](const char *found, size_t length) {
    return gpath && std::string(found, length) == "src";
  };
  struct expectation {
    bool gpath;
    file_timestamp search_time;
    const char *name;
    file_timestamp time;  // 0: the file's own time
  } cases[] = {
      {false, 0, "foo.c", 0},
      {true, 0, "src/foo.c", 0},
      {false, timestamp_very_old, "foo.c", timestamp_very_old},
      {false, timestamp_newest, "foo.c", timestamp_newest},
  };
  for (const expectation &c : cases) {
    file_database_setup();
    gpath = c.gpath;
    search_time = c.search_time;
    file *f = file_enter_text("foo.c");
    file_timestamp t = get_mtime(f, true);
    // The found name may merge this record into another one, so the checks read the record that
    // remains.
    f = follow_merged(f);
    file_timestamp want = c.time ? c.time : stat_mtime("src/foo.c");
    EXPECT_EQ(t, want) << c.name;
    EXPECT_EQ(f->mtime, want) << c.name;
    EXPECT_STREQ(f->hname(), "src/foo.c");
    EXPECT_STREQ(f->name, c.name);
    // Without search, or remade under its own name, nothing is looked up.
    file *g = file_enter_text("bar.c");
    // With ignore_vpath set, or with the search flag false on the next call, the hook is not
    // consulted and a name absent from the directory is missing.
    g->ignore_vpath = 1;
    EXPECT_EQ(get_mtime(g, true), timestamp_missing);
    EXPECT_EQ(get_mtime(file_enter_text("baz.c"), false), timestamp_missing);
  }
}

TEST_F(update_test, library_search_is_asked_only_for_l_names) {
  file_at("libm.a", 1700000000);
  static int asked;
  asked = 0;
  // The hook counts calls, so the test can show that "m" never reaches it and that "-lm" reaches
  // it once, spelled as written.
  engine_hooks.search_library = [](const char *name, file_timestamp *t) {
    ++asked;
    EXPECT_STREQ(name, "-lm");
    *t = stat_mtime("libm.a");
    return strcache_intern("libm.a");
  };
  EXPECT_EQ(get_mtime(record("m"), true), timestamp_missing);
  EXPECT_EQ(asked, 0);
  file *lib = record("-lm");
  EXPECT_EQ(get_mtime(lib, true), stat_mtime("libm.a"));
  EXPECT_EQ(asked, 1);
  // The library's record is merged into the found file, which then carries the name libm.a.
  EXPECT_STREQ(follow_merged(lib)->hname(), "libm.a");
}

TEST_F(update_test, archive_members_take_their_date_from_the_archive) {
  // Only member x.o exists, dated 1600000000. For any other member the hook returns false.
  archive_hooks.archive_member_date = [](const char *archive,
                                         const char *member, int64_t *seconds) {
    EXPECT_STREQ(archive, "lib.a");
    *seconds = 1600000000;
    return strcmp(member, "x.o") == 0;
  };
  file *x = record("lib.a(x.o)");
  // The archive is missing: nothing is stored.
  EXPECT_EQ(get_mtime(x, true), timestamp_missing);
  // With the archive missing, get_mtime reports missing and caches nothing, so a later call after
  // the archive appears asks again. The member is still flagged as having a low-resolution time.
  EXPECT_EQ(x->mtime, timestamp_unknown);
  EXPECT_TRUE(x->low_resolution_time);
  file_at("lib.a", 1700000000);
  // The archive's own cached time is cleared so that it is read from disk afresh now that the file
  // exists.
  file_lookup("lib.a")->mtime = timestamp_unknown;
  EXPECT_EQ(get_mtime(x, true), timestamp_from_seconds("x", 1600000000, 0));
  file *y = record("lib.a(y.o)");
  // The hook returns false for y.o, so here the missing time is stored on the record.
  EXPECT_EQ(get_mtime(y, true), timestamp_missing);
  EXPECT_EQ(y->mtime, timestamp_missing);
}

TEST_F(update_test, touching_keeps_contents_and_creates_missing_files) {
  // Both files start at 1600000000, well in the past, so a touch must move their times forward.
  // The 3-byte content shows that touching does not truncate.
  file_at("empty", 1600000000);
  file_at("full", 1600000000, 0, "abc");
  file_timestamp before = stat_mtime("empty");
  testing::internal::CaptureStdout();
  EXPECT_EQ(touch_target(record("empty")), result_success);
  EXPECT_EQ(touch_target(record("full")), result_success);
  EXPECT_EQ(touch_target(record("new")), result_success);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "touch empty\ntouch full\ntouch new\n");
  struct stat st;
  for (const char *name : {"empty", "full", "new"}) {
    ASSERT_EQ(stat(name, &st), 0) << name;
    EXPECT_GT(stat_mtime(name), before) << name;
  }
  EXPECT_EQ(stat("empty", &st), 0);
  EXPECT_EQ(st.st_size, 0);
  EXPECT_EQ(stat("full", &st), 0);
  EXPECT_EQ(st.st_size, 3);
  EXPECT_EQ(stat("new", &st), 0);
  EXPECT_EQ(st.st_size, 0);

  // -n only prints; -s prints nothing; a failure is reported.
  settings.just_print = 1;
  testing::internal::CaptureStdout();
  EXPECT_EQ(touch_target(record("other")), result_success);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "touch other\n");
  EXPECT_NE(stat("other", &st), 0);
  settings.just_print = 0;
  settings.silent = 1;
  testing::internal::CaptureStderr();
  EXPECT_EQ(touch_target(record("no/such")), result_failed);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "make: touch: open: no/such: No such file or directory\n");
}

// -q: a prerequisite that is merely out of date keeps the question's answer
// up to the goal; a missing file without a rule is an error.
TEST_F(update_test, question_answers_survive_the_prerequisites) {
  settings.question = 1;
  // "in" is newer than "out" and out has a recipe, so out would be remade. Under -q that becomes
  // result_question and is passed on to "all".
  file_at("in", now() - 5);
  file_at("out", now() - 60);
  EXPECT_EQ(update("all: out\nout: in\n\t@echo never\n", "all"),
            result_question);
  EXPECT_EQ(file_lookup("out")->update_result, result_question);
  EXPECT_EQ(file_lookup("all")->update_result, result_question);

  // With -k the missing prerequisite without a rule is reported, and the failure, not the
  // question, becomes the goal's result.
  settings.keep_going = 1;
  testing::internal::CaptureStderr();
  EXPECT_EQ(update("all: out\nout: missing\n\t@echo never\n", "all"),
            result_failed);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "make: *** No rule to make target 'missing', needed by 'out'.\n");
  EXPECT_EQ(file_lookup("all")->update_result, result_failed);
}

// A loop through a missing intermediate file is cut where it closes; the
// dropped link leaves the intermediate's list.
TEST_F(update_test, loops_through_intermediate_files_are_dropped) {
  settings.silent = 1;
  testing::internal::CaptureStderr();
  // "mid" is intermediate and does not exist, so the loop out -> mid -> out is cut at the link
  // that closes it. mid loses its prerequisite, and out still succeeds.
  update("out: mid\n\t@:\nmid: out\n\t@:\n.INTERMEDIATE: mid\n", "out");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "make: Circular mid <- out dependency dropped.\n");
  EXPECT_EQ(file_lookup("mid")->prereqs, nullptr);
  EXPECT_EQ(file_lookup("out")->update_result, result_success);
}

// The decision and its explanation under the basic and verbose bits.
TEST_F(update_test, decisions_explained_by_the_debug_lines) {
  struct decision {
    const char *makefile;
    int debug;
    const char *expected;
  } cases[] = {
      {"out: new old\n\t@:\n", debug_basic,
       " Prerequisite 'new' is newer than target 'out'.\n"
       "Must remake target 'out'.\n"
       "Successfully remade target file 'out'.\n"},
      {"out: new old\n", debug_basic | debug_verbose,
       "Considering target file 'out'.\n"
       "  Considering target file 'new'.\n"
       "   Finished prerequisites of target file 'new'.\n"
       "  No need to remake target 'new'.\n"
       "  Considering target file 'old'.\n"
       "   Finished prerequisites of target file 'old'.\n"
       "  No need to remake target 'old'.\n"
       " Finished prerequisites of target file 'out'.\n"
       " Prerequisite 'new' is newer than target 'out'.\n"
       " Prerequisite 'old' is older than target 'out'.\n"
       // Without a recipe, only a prerequisite remade in this run counts.
       "No recipe for 'out' and no prerequisites actually changed.\n"
       "No need to remake target 'out'.\n"
       "make: Nothing to be done for 'out'.\n"},
      {"out: old | new\n", debug_basic | debug_verbose,
       "Considering target file 'out'.\n"
       "  Considering target file 'old'.\n"
       "   Finished prerequisites of target file 'old'.\n"
       "  No need to remake target 'old'.\n"
       "  Considering target file 'new'.\n"
       "   Finished prerequisites of target file 'new'.\n"
       "  No need to remake target 'new'.\n"
       " Finished prerequisites of target file 'out'.\n"
       " Prerequisite 'old' is older than target 'out'.\n"
       " Prerequisite 'new' is order-only for target 'out'.\n"
       "No recipe for 'out' and no prerequisites actually changed.\n"
       "No need to remake target 'out'.\n"
       "make: Nothing to be done for 'out'.\n"},
      {"out:: \n", debug_basic,
       "Target 'out' is double-colon and has no prerequisites.\n"
       "Must remake target 'out'.\n"
       "Successfully remade target file 'out'.\n"
       "make: Nothing to be done for 'out'.\n"},
  };
  for (const decision &c : cases) {
    // The files are rewritten in every case so that old < out < new holds each time: 60, 30 and 5
    // seconds ago. The first case has a recipe and is remade. The second has none, and "new" was
    // not remade in this run, so nothing happens. The third makes "new" order-only, so its time is
    // not compared. In the fourth, a double-colon rule without prerequisites is always remade, yet
    // having no recipe it still reports nothing to do.
    file_at("old", now() - 60);
    file_at("out", now() - 30);
    file_at("new", now() - 5);
    testing::internal::CaptureStdout();
    update(c.makefile, "out", c.debug);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.expected) << c.makefile;
  }
}

// While the makefiles themselves are updated they are really remade under
// -n, unless they were named as goals; -n is in force again afterwards.
TEST_F(update_test, makefiles_are_remade_even_under_just_print) {
  settings.just_print = 1;
  // The engine is put in its makefile-updating phase, where -n does not stop a makefile's recipe
  // unless that makefile was named on the command line.
  update_engine.updating_makefiles = true;
  struct case_t {
    bool named_on_command_line;
    bool remade;
  } cases[] = {{false, true}, {true, false}};
  for (const case_t &c : cases) {
    // The case starts without inc.mk, so its presence afterwards shows that the recipe really ran.
    unlink("inc.mk");
    file_database_setup();
    reader.database_complete = false;
    read_text("inc.mk: ; @echo made > inc.mk\n");
    complete_file_database();
    file *inc = file_lookup("inc.mk");
    inc->command_line_target = c.named_on_command_line;
    prereq_link goal{};
    goal.file = inc;
    testing::internal::CaptureStdout();
    EXPECT_EQ(update_goals(&goal), c.remade ? result_success : result_none);
    // The recipe's output is discarded. Only the file on disk and the result matter.
    testing::internal::GetCapturedStdout();
    struct stat st;
    EXPECT_EQ(stat("inc.mk", &st) == 0, c.remade);
    // -n must be back in force after each update, whichever way the case went.
    EXPECT_EQ(settings.just_print, 1);
  }
}

}  // namespace
