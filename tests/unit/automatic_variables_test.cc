// The automatic variables of a target, from file records built by hand:
// duplicates and order-only prerequisites, archive members, the stem from
// .SUFFIXES, the .DEFAULT recipe, changed prerequisites, and the values as
// the recipe's expansion sees them (with the D and F forms).
#include "graph/automatic_variables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graph/file.h"
#include "support/memory.h"
#include "support/strcache.h"
#include "update/update.h"
#include "vars_fixture.h"

namespace {

class automatic_variables_test : public vars_test {
 protected:
  void SetUp() override {
    vars_test::SetUp();
    strcache_setup();
    file_database_setup();
    install_file_database_hooks();
    define_builtin_variables("/bin/sh");
    files.always_make_effective = false;
  }
  void TearDown() override { files.always_make_effective = false; }

  // Appends a prerequisite link to `f`; "|name" is order-only, "*name" is
  // marked as changed.
  static void add(file *f, std::string name, bool second_expansion = false) {
    auto *link = static_cast<prereq_link *>(xcalloc(sizeof(prereq_link)));
    if (name[0] == '|') {
      link->order_only = 1;
      name.erase(0, 1);
    }
    if (name[0] == '*') {
      link->marks = 1;
      name.erase(0, 1);
    }
    if (second_expansion) {
      link->name = strcache_intern(name.c_str());
      link->needs_second_expansion = 1;
    } else {
      link->file = file_enter_text(name.c_str());
    }
    prereq_link **at = &f->prereqs;
    while (*at) at = &(*at)->next;
    *at = link;
  }
  static file *target(const char *name, std::vector<std::string> prereqs) {
    file *f = file_enter_text(name);
    for (const std::string &p : prereqs) add(f, p);
    return f;
  }
  static std::string summary(file *f) {
    automatic_values v = compute_automatic_values(f);
    return "@=" + v.at + " %=" + v.percent + " *=" + v.star + " <=" + v.less +
           " ^=" + v.caret + " +=" + v.plus + " ?=" + v.question +
           " |=" + v.bar;
  }
};

TEST_F(automatic_variables_test, duplicates_and_order_only_prerequisites) {
  EXPECT_EQ(summary(target("t1", {"a", "b", "a"})),
            "@=t1 %= *= <=a ^=a b +=a b a ?= |=");
  // Listed both ways, a counts as normal.
  EXPECT_EQ(summary(target("t2", {"a", "b", "|a", "|c", "|c"})),
            "@=t2 %= *= <=a ^=a b +=a b ?= |=c");
  EXPECT_EQ(summary(target("t3", {"|a", "b", "a"})),
            "@=t3 %= *= <=b ^=a b +=b a ?= |=");
  EXPECT_EQ(summary(target("t4", {})), "@=t4 %= *= <= ^= += ?= |=");
}

TEST_F(automatic_variables_test, duplicates_in_a_long_list) {
  // Past sixteen names the duplicates are found through an index built
  // from the names seen so far.
  std::vector<std::string> names;
  std::string all;
  for (int i = 0; i < 20; ++i) {
    names.push_back("p" + std::to_string(i));
    all += (i ? " p" : "p") + std::to_string(i);
  }
  names.insert(names.end(), {"p3", "|p19", "|q", "p19", "|q", "*p0"});
  automatic_values v = compute_automatic_values(target("long", names));
  EXPECT_EQ(v.caret, all);
  EXPECT_EQ(v.plus, all + " p3 p19 p0");
  EXPECT_EQ(v.bar, "q");
  EXPECT_EQ(v.question, "");
}

TEST_F(automatic_variables_test, changed_prerequisites_and_always_make) {
  file *f = target("t", {"*new", "old", "*new", "|*oo"});
  EXPECT_EQ(compute_automatic_values(f).question, "new");
  files.always_make_effective = true;
  EXPECT_EQ(compute_automatic_values(f).question, "new old");
}

TEST_F(automatic_variables_test, archive_members_give_their_member_names) {
  EXPECT_EQ(summary(target("lib.a(x.o)", {"lib.a(y.o)", "plain.o"})),
            "@=lib.a %=x.o *= <=lib.a(y.o) ^=y.o plain.o +=y.o plain.o ?= |=");
}

TEST_F(automatic_variables_test, stem_from_the_first_matching_suffix) {
  file *suffixes = file_enter_text(".SUFFIXES");
  for (const char *suffix : {".o", ".c", ",v", ".tar.gz", ".gz"})
    add(suffixes, suffix);
  files.suffixes_file = suffixes;
  const struct {
    const char *name, *stem;
  } cases[] = {
      {"foo.c.o", "foo.c"},
      {".o", ""},
      {"lib.a(m.c)", "m"},
      {"notes,v", "notes"},
      {"v.d/notes,v", "v.d/notes"},
      {"a.tar.gz", "a"},
      {"dir.c/plain", ""},
      {"plain", ""},
      {"x.gz.tar", ""},
      {",v", ""},
  };
  for (const auto &c : cases)
    EXPECT_EQ(compute_automatic_values(target(c.name, {})).star, c.stem)
        << c.name;
  // A stem the file already has is kept, and one computed is stored.
  file *with_stem = target("x.o", {});
  with_stem->stem = strcache_intern("given");
  EXPECT_EQ(compute_automatic_values(with_stem).star, "given");
  file *computed = target("y.c", {});
  compute_automatic_values(computed);
  EXPECT_STREQ(computed->stem, "y");
  files.suffixes_file = nullptr;
}

TEST_F(automatic_variables_test, first_prerequisite_rules) {
  // Still waiting for its second expansion: no $<, and not in $^.
  file *f = target("t", {});
  add(f, "$(x)", true);
  add(f, "b");
  EXPECT_EQ(summary(f), "@=t %= *= <= ^=b +=b ?= |=");
  // A file running the .DEFAULT recipe gets its own name as $<.
  file *fallback = file_enter_text(".DEFAULT");
  std::string text = "echo";
  fallback->recipe = new_commands(nullptr, text.data(), text.size(), '\t');
  files.default_file = fallback;
  file *g = target("g", {"p"});
  g->recipe = fallback->recipe;
  EXPECT_EQ(compute_automatic_values(g).less, "g");
  files.default_file = nullptr;
}

TEST_F(automatic_variables_test,
       defined_in_the_target_scope_with_d_and_f_forms) {
  file *f = target("out/prog", {"src/a.c", "src/b.c", "|dir/"});
  ensure_file_scope(f);
  set_automatic_variables(f);
  auto in_target = [f](const char *text) {
    return std::string(expand_for_file(text, f));
  };
  EXPECT_EQ(in_target("$@|$(@D)|$(@F)|$<|$(<D)|$(^F)|$|"),
            "out/prog|out|prog|src/a.c|src|a.c b.c|dir/");
  // Nothing leaks into the global scope.
  EXPECT_EQ(expanded("[$@]"), "[]");
  variable *at = find_in_set("@", 1, f->links().variables->set);
  ASSERT_NE(at, nullptr);
  EXPECT_EQ(at->origin, origin_automatic);
}

}  // namespace
