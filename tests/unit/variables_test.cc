// Variable definitions: origin precedence, the assignment kinds, parsing
// assignments, scopes, the special variables and the start-up variables.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "output/messages.h"
#include "support/host/host.h"
#include "vars_fixture.h"

namespace {

// assign goes through assign_variable with no location. assign_line copies the text first, because
// try_assignment works on a writable buffer.
class variables_test : public vars_test {
 protected:
  static variable *assign(const char *name, const char *value,
                          variable_flavor flavor,
                          variable_origin origin = origin_makefile) {
    return assign_variable(nullptr, name, value, origin, flavor, false);
  }
  static variable *assign_line(const char *line,
                               variable_origin origin = origin_makefile) {
    std::string copy = line;
    return try_assignment(nullptr, copy.data(), origin, false);
  }
};

// Each case defines v twice and checks which value stands. From the table: command line beats
// makefile, override beats command line, an equal origin replaces, environment loses to makefile,
// automatic beats override, and default loses to makefile. Removing at automatic origin, which no
// origin in the table outranks, clears v between cases.
TEST_F(variables_test, higher_or_equal_origin_replaces_lower_does_not) {
  struct case_ {
    variable_origin first, second;
    const char *winner;
  } cases[] = {
      {origin_command_line, origin_makefile, "first"},
      {origin_makefile, origin_command_line, "second"},
      {origin_command_line, origin_override, "second"},
      {origin_makefile, origin_makefile, "second"},
      {origin_environment, origin_makefile, "second"},
      {origin_override, origin_automatic, "second"},
      {origin_automatic, origin_override, "first"},
      {origin_makefile, origin_default, "first"},
  };
  for (const auto &c : cases) {
    define_variable("v", "first", c.first, true);
    variable *v = define_variable("v", "second", c.second, true);
    EXPECT_STREQ(v->value, c.winner)
        << int(c.first) << " then " << int(c.second);
    EXPECT_EQ(v, find_variable("v", 1));
    remove_from_set("v", 1, origin_automatic, nullptr);
  }
}

TEST_F(variables_test, redefinition_keeps_flags_and_export_state) {
  makefile_location at{"Makefile", 5};
  // The first definition is recursive. The second, which is not recursive and has a location,
  // returns the same record. Its recursive flag and location follow the new call, while
  // export_state and is_private keep what was set on the first.
  variable *v =
      define_in_set("v", 1, "a", origin_makefile, true, nullptr, nullptr);
  v->export_state = export_always;
  v->is_private = true;
  variable *again =
      define_in_set("v", 1, "b", origin_makefile, false, nullptr, &at);
  EXPECT_EQ(again, v);
  EXPECT_FALSE(v->recursive);
  EXPECT_EQ(v->export_state, export_always);
  EXPECT_TRUE(v->is_private);
  EXPECT_STREQ(v->defined_at.file_name, "Makefile");
  EXPECT_EQ(v->defined_at.line_number, 5u);
}

TEST_F(variables_test, environment_overrides_beat_the_makefile_under_e) {
  // HOME and USER are imported before -e is set.
  define_variable("HOME", "/env", origin_environment, true);
  define_variable("USER", "u", origin_environment, true);
  settings.environment_overrides = 1;
  // Imported before -e was known: raised when met.
  EXPECT_EQ(find_variable("USER", 4)->origin, origin_environment_override);
  // Under -e the environment's value outranks the makefile's, so "/mk" is ignored. An explicit
  // override still wins.
  variable *v = assign("HOME", "/mk", flavor_recursive);
  EXPECT_STREQ(v->value, "/env");
  EXPECT_EQ(v->origin, origin_environment_override);
  EXPECT_STREQ(assign("HOME", "/ovr", flavor_recursive, origin_override)->value,
               "/ovr");
  // A variable imported after -e is set gets the override origin at once.
  define_variable("NEW", "e", origin_environment, true);
  EXPECT_EQ(find_variable("NEW", 3)->origin, origin_environment_override);
}

TEST_F(variables_test, flavours_of_assignment) {
  set("y", "1");
  // Simple assignment expands at once: "$(y)" becomes "1" and the variable is not recursive. "::="
  // is the same flavour.
  EXPECT_STREQ(assign("s", "$(y)", flavor_simple)->value, "1");
  EXPECT_FALSE(find_variable("s", 1)->recursive);
  EXPECT_STREQ(assign_line("s2 ::= $(y)")->value, "1");
  EXPECT_STREQ(assign("r", "$(y)", flavor_recursive)->value, "$(y)");
  EXPECT_TRUE(find_variable("r", 1)->recursive);

  // "+=" keeps the flavour of what it extends.
  EXPECT_STREQ(assign("r", "$(y)", flavor_append)->value, "$(y) $(y)");
  EXPECT_TRUE(find_variable("r", 1)->recursive);
  EXPECT_STREQ(assign("s", "$(y)", flavor_append)->value, "1 1");
  EXPECT_FALSE(find_variable("s", 1)->recursive);
  assign("e", "", flavor_simple);
  // The separating blank is added even when the old value is empty: "" + "a" gives " a".
  EXPECT_STREQ(assign("e", "a", flavor_append)->value, " a");
  // "+=" on an undefined name acts as a plain recursive definition and is not marked as an append.
  variable *fresh = assign("fresh", "$(y)", flavor_append);
  EXPECT_STREQ(fresh->value, "$(y)");
  EXPECT_TRUE(fresh->recursive);
  EXPECT_FALSE(fresh->append);

  // "?=" defines only what is not visible yet.
  EXPECT_STREQ(assign("y", "2", flavor_conditional)->value, "1");
  variable *c = assign("c", "$(y)", flavor_conditional);
  EXPECT_STREQ(c->value, "$(y)");
  EXPECT_TRUE(c->recursive);
}

// "+=" grows the value where it lies when the variable is in the set being
// defined into; otherwise the joined text is defined there.
TEST_F(variables_test, append_extends_in_place_or_defines_the_joined_text) {
  // The value is 100002 bytes, so appending reallocates it. The addition points at the value's own
  // "bc" tail, so it must be read before the old storage is released.
  const std::string big(100000, 'a');
  variable *x = set("x", (big + "bc").c_str());
  // The addition is part of the value, which moves as it grows.
  EXPECT_EQ(assign("x", x->value + big.size(), flavor_append), x);
  EXPECT_EQ(std::string(x->value), big + "bc bc");
  // A command-line append raises the origin. A later append at makefile origin is then ignored and
  // leaves the value unchanged.
  EXPECT_EQ(assign("x", "$(q)", flavor_append, origin_command_line)->origin,
            origin_command_line);
  EXPECT_EQ(std::string(x->value), big + "bc bc $(q)");
  EXPECT_EQ(assign("x", "lower", flavor_append)->value, x->value);
  EXPECT_EQ(std::string(x->value), big + "bc bc $(q)");

  set("g", "global");
  // g is visible in the pushed scope as "inner", but the assignment goes into the global set. The
  // visible value joined with "more" is therefore defined globally, and the scope's copy is
  // untouched.
  scope_node *scope = push_scope();
  define_in_set("g", 1, "inner", origin_makefile, true, scope->set, nullptr);
  assign("g", "more", flavor_append);
  EXPECT_STREQ(find_in_set("g", 1, scope->set)->value, "inner");
  EXPECT_STREQ(find_in_set("g", 1, &vars.global_variable_set)->value,
               "inner more");
  pop_scope();
}

// A list built by "+=" keeps room ahead of its text; a value put in its
// place (by the file database, or a redefinition) holds no such room, and
// the next "+=" must not write past it.
TEST_F(variables_test, appends_around_replaced_values_keep_every_word) {
  // set_variable_value puts a strdup'd "z" in place at i = 50, 147 and 244, and set redefines x at
  // i = 40, 129 and 218. Neither leaves spare room ahead of the text. After every append, both the
  // text and value_length must match the expected string.
  variable *x = set("x", "a");
  std::string expected = "a";
  for (int i = 0; i < 300; ++i) {
    std::string word = "w" + std::to_string(i);
    if (i % 97 == 50) {
      set_variable_value(x, strdup("z"), 1);
      expected = "z";
    }
    if (i % 89 == 40) {
      x = set("x", "re");
      expected = "re";
    }
    assign("x", word.c_str(), flavor_append);
    expected += " " + word;
    ASSERT_EQ(std::string(x->value), expected) << i;
    ASSERT_EQ(x->value_length, expected.size()) << i;
  }
  // The addition may be the tail of the value itself.
  assign("x", x->value + expected.size() - 4, flavor_append);
  EXPECT_EQ(std::string(x->value),
            expected + " " + expected.substr(expected.size() - 4));
}

TEST_F(variables_test, command_line_wins_unless_override) {
  set("x", "b", true, origin_command_line);
  // A makefile "=" or "+=" cannot change a command-line variable, and its origin stays command
  // line. An override assignment replaces the value and takes the override origin.
  EXPECT_STREQ(assign_line("x = a")->value, "b");
  EXPECT_STREQ(assign_line("x += a")->value, "b");
  EXPECT_EQ(find_variable("x", 1)->origin, origin_command_line);
  variable *v = assign_line("x = a", origin_override);
  EXPECT_STREQ(v->value, "a");
  EXPECT_EQ(v->origin, origin_override);
}

TEST_F(variables_test, shell_assignment_runs_the_command_through_the_hook) {
  makefile_location at{"Makefile", 8};
  std::string line = "out != date";
  // With no capture hook, "!=" exits with status 2 and names the location.
  EXPECT_EXIT(try_assignment(&at, line.data(), origin_makefile, false),
              testing::ExitedWithCode(2),
              "^Makefile:8: \\*\\*\\* unimplemented on this platform: "
              "function 'shell'");
  // The hook gets the command after expansion, "echo hi", with trim false. Its output becomes the
  // value, and the variable is recursive.
  vars_hooks.run_shell_capture = [](char *o, const char *command, bool trim) {
    EXPECT_FALSE(trim);
    std::string out = std::string("ran:") + command;
    return buffer_append(o, out.c_str(), out.size());
  };
  set("cmd", "echo");
  variable *v = assign_line("out != $(cmd) hi");
  EXPECT_STREQ(v->value, "ran:echo hi");
  EXPECT_TRUE(v->recursive);
}

TEST_F(variables_test, shell_variable_goes_through_the_shell_search) {
  static std::string asked;
  // Each name the hook is asked about is recorded in order.
  vars_hooks.accept_shell = [](const char *name) -> const char * {
    asked += std::string(name) + ";";
    if (strcmp(name, "bash") == 0) return "/usr/bin/bash";
    if (strcmp(name, "/bin/dash") == 0) return "/bin/dash";
    return nullptr;
  };
  set("DASH", "/bin/dash");
  // "bash" is accepted as written and replaced by the path the hook returns. For "$(DASH)" the
  // written form is refused first, and the expanded "/bin/dash" is then accepted. "nosuch" is
  // asked about twice, as written and expanded, is refused both times, and leaves the value
  // unchanged.
  EXPECT_STREQ(assign_line("SHELL = bash")->value, "/usr/bin/bash");
  // Accepted only after expansion: stored as written.
  EXPECT_STREQ(assign_line("SHELL = $(DASH)")->value, "$(DASH)");
  // Neither form names a shell: nothing changes.
  EXPECT_STREQ(assign_line("SHELL = nosuch")->value, "$(DASH)");
  EXPECT_EQ(asked, "bash;$(DASH);/bin/dash;nosuch;nosuch;");
  // The environment's SHELL is not checked.
  asked.clear();
  // At environment origin the hook is not consulted at all.
  assign("SHELL", "env-shell", flavor_recursive, origin_environment);
  EXPECT_EQ(asked, "");
}

struct parse_case {
  const char *line;
  const char *name;  // null: not an assignment
  variable_flavor flavor;
  const char *value;
};

// Runs `parse` over each case's line and compares what it found.
template <size_t N>
void expect_parses(char *(*parse)(char *, variable *),
                   const parse_case (&cases)[N]) {
  // Each line is copied into a writable string for the parser. A null end means the line was
  // rejected, and then only that is checked.
  for (const auto &c : cases) {
    std::string line = c.line;
    variable parsed{};
    char *end = parse(line.data(), &parsed);
    if (!c.name) {
      EXPECT_EQ(end, nullptr) << c.line;
      continue;
    }
    ASSERT_NE(end, nullptr) << c.line;
    EXPECT_EQ(std::string(parsed.name, parsed.name_length), c.name) << c.line;
    EXPECT_EQ(parsed.flavor, c.flavor) << c.line;
    EXPECT_STREQ(parsed.value, c.value) << c.line;
  }
}

TEST_F(variables_test, parse_assignment_recognises_operators_and_names) {
  // Blanks before the name and after the operator are dropped, but trailing blanks in the value
  // stay. "x+ = 1" and "x?y = 1" keep '+' and '?' in the name, since no '=' follows them directly.
  // Blanks inside $(...) do not split the name, while "a b" does and is rejected. A colon not part
  // of ":=" or "::=" makes a rule, and "#" starts a comment. An unclosed "$(" is rejected. "= v"
  // parses with an empty name.
  const parse_case cases[] = {
      {"x = 1", "x", flavor_recursive, "1"},
      {"  x=1", "x", flavor_recursive, "1"},
      {"x:=1", "x", flavor_simple, "1"},
      {"x ::= 1", "x", flavor_simple, "1"},
      {"x+=1", "x", flavor_append, "1"},
      {"x ?= 1", "x", flavor_conditional, "1"},
      {"x != date", "x", flavor_shell, "date"},
      {"x =  a b  ", "x", flavor_recursive, "a b  "},
      {"x =", "x", flavor_recursive, ""},
      {"x = a=b", "x", flavor_recursive, "a=b"},
      {"x+ = 1", "x+", flavor_recursive, "1"},
      {"x?y = 1", "x?y", flavor_recursive, "1"},
      {"$(a b) = c", "$(a b)", flavor_recursive, "c"},
      {"${a:b=c}d := e", "${a:b=c}d", flavor_simple, "e"},
      {"$(a)$b = c", "$(a)$b", flavor_recursive, "c"},
      {"\tx\t=\tv", "x", flavor_recursive, "v"},
      {"= v", "", flavor_recursive, "v"},
      {"x:1", nullptr, flavor_none, nullptr},
      {"x: y = 1", nullptr, flavor_none, nullptr},
      {"x:::=1", nullptr, flavor_none, nullptr},
      {"a b = c", nullptr, flavor_none, nullptr},
      {"x", nullptr, flavor_none, nullptr},
      {"x  ", nullptr, flavor_none, nullptr},
      {"x # = 1", nullptr, flavor_none, nullptr},
      {"x$", nullptr, flavor_none, nullptr},
      {"$(x = 1", nullptr, flavor_none, nullptr},
      {"", nullptr, flavor_none, nullptr},
  };
  expect_parses(parse_assignment, cases);
}

// An assignment handed down in MAKEFLAGS has been expanded and unescaped
// already: the first '=' ends the operator, the rest is taken as it stands.
TEST_F(variables_test, expanded_assignment_is_taken_as_it_stands) {
  // Nothing is trimmed or skipped over. In "x:::=1" the operator is "::=" and the leftover ':'
  // stays in the name. "$(", blanks, ':' and '#' before the first '=' all belong to the name, and
  // a tab after it is the value.
  const parse_case cases[] = {
      {"x=1", "x", flavor_recursive, "1"},
      {"x:= a", "x", flavor_simple, " a"},
      {"x::=1", "x", flavor_simple, "1"},
      {"x:::=1", "x:", flavor_simple, "1"},
      {"x+=1", "x", flavor_append, "1"},
      {"x?=1", "x", flavor_conditional, "1"},
      {"x!=date", "x", flavor_shell, "date"},
      {"a b$(c =\t", "a b$(c ", flavor_recursive, "\t"},
      {"a:b#c=d=e", "a:b#c", flavor_recursive, "d=e"},
      {"=v", "", flavor_recursive, "v"},
      {"x", nullptr, flavor_none, nullptr},
  };
  expect_parses(parse_expanded_assignment, cases);

  // No operator expands the value again.
  set("y", "1");
  // Even a simple assignment stores "$(y)" unexpanded, and "+=" appends "$$" as written.
  variable *s =
      assign_expanded_variable("s", "$(y)", origin_command_line, flavor_simple);
  EXPECT_STREQ(s->value, "$(y)");
  EXPECT_FALSE(s->recursive);
  EXPECT_STREQ(
      assign_expanded_variable("s", "$$", origin_command_line, flavor_append)
          ->value,
      "$(y) $$");
  EXPECT_FALSE(s->recursive);
  // An empty name is fatal and exits with status 2.
  EXPECT_EXIT(
      assign_expanded_variable("", "1", origin_command_line, flavor_recursive),
      testing::ExitedWithCode(2), "empty variable name");
}

TEST_F(variables_test, assignment_name_is_expanded) {
  set("n", "foo");
  // The name is expanded before the assignment, so "$(n)_$(n)" gives foo_foo.
  variable *v = assign_line("$(n)_$(n) = 1");
  ASSERT_NE(v, nullptr);
  EXPECT_STREQ(v->name, "foo_foo");
  // A rule line is not an assignment and gives null.
  EXPECT_EQ(assign_line("all: dep"), nullptr);
  makefile_location at{"Makefile", 2};
  std::string line = "$(nothing) = 1";
  // A name that expands to nothing is fatal and reports its location.
  EXPECT_EXIT(try_assignment(&at, line.data(), origin_makefile, false),
              testing::ExitedWithCode(2),
              "^Makefile:2: \\*\\*\\* empty variable name\\.  Stop\\.");
}

TEST_F(variables_test, recipe_prefix_follows_its_variable) {
  define_startup_variables();
  // The first character of the value becomes the recipe prefix. An empty value brings back the
  // tab.
  assign_line(".RECIPEPREFIX := >");
  EXPECT_EQ(vars.current_recipe_prefix, '>');
  assign_line(".RECIPEPREFIX :=");
  EXPECT_EQ(vars.current_recipe_prefix, '\t');
}

TEST_F(variables_test, variable_list_follows_the_global_set) {
  define_startup_variables();
  set("first", "1");
  std::string list = expanded("$(.VARIABLES)");
  // Padding both sides with blanks lets the search match whole names only.
  EXPECT_NE((" " + list + " ").find(" first "), std::string::npos);
  EXPECT_NE((" " + list + " ").find(" .FEATURES "), std::string::npos);
  // Same count, different names: the list still changes.
  remove_from_set("first", 5, origin_makefile, nullptr);
  set("second", "2");
  list = " " + expanded("$(.VARIABLES)") + " ";
  EXPECT_EQ(list.find(" first "), std::string::npos);
  EXPECT_NE(list.find(" second "), std::string::npos);
  // Pushed scopes do not contribute.
  push_scope();
  // A variable defined in a pushed scope is not in the global set and does not appear.
  define_in_set("scoped", 6, "s", origin_automatic, false,
                vars.current_set_list->set, nullptr);
  list = " " + expanded("$(.VARIABLES)") + " ";
  EXPECT_EQ(list.find(" scoped "), std::string::npos);
  pop_scope();
}

TEST_F(variables_test, remove_respects_origin) {
  set("cl", "1", true, origin_command_line);
  // Removal needs an origin at least as high as the variable's: makefile cannot remove a
  // command-line variable, override can. Removing an absent name does nothing visible.
  remove_from_set("cl", 2, origin_makefile, nullptr);
  EXPECT_EQ(value_of("cl"), "1");
  remove_from_set("cl", 2, origin_override, nullptr);
  EXPECT_EQ(value_of("cl"), "<undefined>");
  remove_from_set("never", 5, origin_override, nullptr);
}

TEST_F(variables_test, scope_pushed_over_global_is_seen_from_target_chains) {
  set("x", "global");
  // `own` stands for a target's chain whose next node is the global node.
  scope_node own{&vars.global_set_list, new_variable_set(file_set_size), true};
  // Pushed while the global node is current, the scope takes over the global node itself. Chains
  // that end in that node, like `own`, therefore see its variables.
  scope_node *pushed = push_scope();
  EXPECT_EQ(pushed, &vars.global_set_list);
  EXPECT_EQ(vars.current_set_list, &vars.global_set_list);
  define_in_set("x", 1, "pushed", origin_automatic, false, pushed->set,
                nullptr);
  EXPECT_EQ(value_of("x"), "pushed");
  vars.current_set_list = &own;
  EXPECT_EQ(value_of("x"), "pushed");
  vars.current_set_list = &vars.global_set_list;
  // After the pop, the global node again holds the global set and ends the chain.
  pop_scope();
  EXPECT_EQ(value_of("x"), "global");
  EXPECT_EQ(vars.global_set_list.set, &vars.global_variable_set);
  EXPECT_EQ(vars.global_set_list.next, nullptr);

  // Pushed over a target chain, the scope is innermost and popped again.
  vars.current_set_list = &own;
  // Pushed over a target chain, a new node goes in front, linked to `own`, and the pop makes `own`
  // current again.
  scope_node *inner = push_scope();
  EXPECT_EQ(vars.current_set_list, inner);
  EXPECT_EQ(inner->next, &own);
  pop_scope();
  EXPECT_EQ(vars.current_set_list, &own);
  vars.current_set_list = &vars.global_set_list;
  free_variable_set(own.set);
}

// A target t with parent p: t's own set, then p's own set, then global.
class chain_test : public variables_test {
 protected:
  // parent's node links to the global node and own's node links to parent's, so lookups from own
  // go own, then parent, then global. TearDown frees both sets after making the global node
  // current again.
  void SetUp() override {
    variables_test::SetUp();
    install_fake_file_hooks();
    parent = scope_node{&vars.global_set_list, new_variable_set(file_set_size),
                        true};
    own = scope_node{&parent, new_variable_set(file_set_size), true};
  }
  void TearDown() override {
    vars.current_set_list = &vars.global_set_list;
    free_variable_set(own.set);
    free_variable_set(parent.set);
  }
  // The assignment is made with the chain current, and the global node is restored so that later
  // plain calls act globally.
  variable *assign_in(scope_node *chain, const char *line) {
    vars.current_set_list = chain;
    std::string copy = line;
    variable *v = try_assignment(nullptr, copy.data(), origin_makefile, true);
    vars.current_set_list = &vars.global_set_list;
    return v;
  }
  std::string expand_in(scope_node *chain, const char *text) {
    // A fake file named "t" whose variables are the given chain, so expansion sees that chain.
    fake_file f{chain, {nullptr, 0}, "t"};
    return expand_for_file(text, as_file(&f));
  }
  scope_node parent, own;
};

TEST_F(chain_test, target_append_joins_outer_values_at_use) {
  set("CFLAGS", "-O $(EXTRA)");
  set("EXTRA", "-global");
  // EXTRA is set to "-target" in own's set.
  assign_in(&own, "EXTRA = -target");
  // A target "+=" stores only "-g" and marks it as an append. At expansion the outer CFLAGS, "-O
  // $(EXTRA)", is joined in and expanded in own's scope, giving "-O -target -g". The global
  // expansion still gives "-O -global".
  variable *v = assign_in(&own, "CFLAGS += -g");
  EXPECT_TRUE(v->append);
  EXPECT_STREQ(v->value, "-g");
  EXPECT_EQ(expand_in(&own, "$(CFLAGS)"), "-O -target -g");
  EXPECT_EQ(expanded("$(CFLAGS)"), "-O -global");
  // A second "+=" in the same set extends the local value.
  assign_in(&own, "CFLAGS += -w");
  EXPECT_EQ(expand_in(&own, "$(CFLAGS)"), "-O -target -g -w");
  // A local definition without "+=" cuts the chain.
  assign_in(&parent, "CFLAGS = -P");
  assign_in(&parent, "CFLAGS += -q");
  EXPECT_FALSE(find_in_set("CFLAGS", 6, parent.set)->append);
  EXPECT_EQ(expand_in(&own, "$(CFLAGS)"), "-P -q -g -w");
}

TEST_F(chain_test, private_variables_stay_in_their_target) {
  // parent's SECRET is private: parent sees "p", while own skips it and reaches the global
  // "global".
  variable *v = assign_in(&parent, "SECRET = p");
  v->is_private = true;
  set("SECRET", "global");
  EXPECT_EQ(expand_in(&parent, "$(SECRET)"), "p");
  EXPECT_EQ(expand_in(&own, "$(SECRET)"), "global");
  // An append chain skips it too.
  assign_in(&own, "SECRET += own");
  EXPECT_EQ(expand_in(&own, "$(SECRET)"), "global own");
  // A private global is seen from the global scope only.
  find_variable("SECRET", 6)->is_private = true;
  EXPECT_EQ(expanded("$(SECRET)"), "global");
  EXPECT_EQ(expand_in(&parent, "$(SECRET)"), "p");
  // own's append is removed. From own, parent's value and the global are both private, so nothing
  // is visible and the expansion is empty.
  remove_from_set("SECRET", 6, origin_override, own.set);
  EXPECT_EQ(expand_in(&own, "$(SECRET)"), "");
}

TEST_F(chain_test, target_conditional_sees_the_whole_chain) {
  set("X", "global");
  // X is visible from the chain, so "?=" defines nothing in own's set and returns the global. Y is
  // visible nowhere, so it is defined locally.
  EXPECT_STREQ(assign_in(&own, "X ?= local")->value, "global");
  EXPECT_EQ(find_in_set("X", 1, own.set), nullptr);
  EXPECT_STREQ(assign_in(&own, "Y ?= local")->value, "local");
  EXPECT_NE(find_in_set("Y", 1, own.set), nullptr);
}

TEST_F(chain_test, merge_moves_missing_names_and_keeps_existing_ones) {
  define_in_set("a", 1, "dest", origin_makefile, true, own.set, nullptr);
  scope_node other{&vars.global_set_list, new_variable_set(file_set_size),
                   true};
  define_in_set("a", 1, "src", origin_makefile, true, other.set, nullptr);
  define_in_set("b", 1, "src", origin_makefile, true, other.set, nullptr);
  scope_node *head = &own;
  // Names already in own's set keep their values, and names only in `other` move across, leaving
  // `other` empty. head is passed by address, so merge_scopes can change which node it points at.
  merge_scopes(&head, &other);
  EXPECT_STREQ(find_in_set("a", 1, own.set)->value, "dest");
  EXPECT_STREQ(find_in_set("b", 1, own.set)->value, "src");
  EXPECT_EQ(other.set->table.item_count, 0);
  free_variable_set(other.set);
}

TEST_F(chain_test, automatic_variables_are_kept_beside_the_table) {
  const char *first[] = {"<1", "*1", "@1", "%1", "+1", "^1", "?1", "|1"};
  // The automatic values are stored outside the hash table, yet expansion finds them, with
  // automatic origin and simple flavour.
  define_automatic_variables(own.set, first);
  EXPECT_EQ(own.set->table.item_count, 0);
  EXPECT_EQ(expand_in(&own, "$@ $< $| $(origin ^) $(flavor ?)"),
            "@1 <1 |1 automatic simple");
  // Seen from a prerequisite's chain like any variable of the set.
  scope_node below{&own, new_variable_set(file_set_size), true};
  EXPECT_EQ(expand_in(&below, "$*"), "*1");
  // Nothing of lower origin replaces or removes them.
  define_in_set("@", 1, "mine", origin_override, false, own.set, nullptr);
  remove_from_set("@", 1, origin_override, own.set);
  EXPECT_STREQ(find_in_set("@", 1, own.set)->value, "@1");
  // Defined again, each takes its new value, even an old value's text.
  const char *second[] = {find_in_set("+", 1, own.set)->value,
                          "*2",
                          "@2",
                          "%2",
                          "+2",
                          "^2",
                          "?2",
                          "|2"};
  define_automatic_variables(own.set, second);
  EXPECT_EQ(expand_in(&own, "$< $+ $@"), "+1 +2 @2");
  free_variable_set(below.set);
  // Merged into a set without them, they move there.
  scope_node merged{&vars.global_set_list, new_variable_set(file_set_size),
                    true};
  scope_node *head = &merged;
  // Merged into a set that lacks them, the automatic values move across, and own's set no longer
  // has them.
  merge_scopes(&head, &own);
  EXPECT_EQ(expand_in(&merged, "$@"), "@2");
  EXPECT_EQ(find_in_set("@", 1, own.set), nullptr);
  free_variable_set(merged.set);

  // Under -p, and where the table holds one of the names, they go into the
  // table.
  settings.print_data_base = 1;
  define_automatic_variables(parent.set, first);
  EXPECT_EQ(parent.set->table.item_count, 8);
  settings.print_data_base = 0;
  scope_node other{&vars.global_set_list, new_variable_set(file_set_size),
                   true};
  // When the table already holds "%", all eight are put in the table. The automatic "%" replaces
  // the makefile one, with automatic origin.
  define_in_set("%", 1, "own", origin_makefile, false, other.set, nullptr);
  define_automatic_variables(other.set, first);
  EXPECT_EQ(other.set->table.item_count, 8);
  EXPECT_EQ(expand_in(&other, "$% $(origin %)"), "%1 automatic");
  free_variable_set(other.set);
}

TEST_F(chain_test, remembered_lookups_follow_every_scope) {
  // The remembered lookup must follow every definition and removal below. Absent gives null. A
  // global definition is seen. own's definition hides it until removed. A global that is
  // redefined, removed and defined again is followed. A private one in parent is seen only from
  // parent's chain.
  remembered_lookup ifs{"IFS"};
  vars.current_set_list = &own;
  EXPECT_EQ(find_remembered(&ifs), nullptr);
  variable *global = set("IFS", "a");
  EXPECT_EQ(find_remembered(&ifs), global);
  define_in_set("IFS", 3, "own", origin_makefile, false, own.set, nullptr);
  EXPECT_STREQ(find_remembered(&ifs)->value, "own");
  remove_from_set("IFS", 3, origin_makefile, own.set);
  set("IFS", "b");
  EXPECT_STREQ(find_remembered(&ifs)->value, "b");
  remove_from_set("IFS", 3, origin_makefile, nullptr);
  EXPECT_EQ(find_remembered(&ifs), nullptr);
  set("IFS", "c");
  EXPECT_STREQ(find_remembered(&ifs)->value, "c");
  define_in_set("IFS", 3, "p", origin_makefile, false, parent.set, nullptr)
      ->is_private = true;
  EXPECT_STREQ(find_remembered(&ifs)->value, "c");
  vars.current_set_list = &parent;
  EXPECT_STREQ(find_remembered(&ifs)->value, "p");
}

TEST_F(variables_test, environment_import) {
  // "-2" gives a restart count of 2 and the value "2", which is not exported. That entry also sets
  // directory_announced.
  std::string restarts = "MAKE_RESTARTS=-2";
  std::string shell = "SHELL=/bin/zsh";
  std::string dollar = "DOLLAR=a$(b)";
  std::string bad = "NOEQUALS";
  std::string both = "Path=/lower";
  char *environment[] = {restarts.data(), shell.data(), dollar.data(),
                         bad.data(),      both.data(),  nullptr};
  // Cleared first, so that only the import can set it.
  messages.directory_announced = false;
  import_environment(environment);
  EXPECT_EQ(messages.restart_count, 2u);
  EXPECT_TRUE(messages.directory_announced);
  messages.directory_announced = false;
  variable *v = find_variable("MAKE_RESTARTS", 13);
  EXPECT_STREQ(v->value, "2");
  EXPECT_EQ(v->export_state, export_never);
  // The imported SHELL is not exported and also fills vars.shell_variable.
  EXPECT_EQ(find_variable("SHELL", 5)->export_state, export_never);
  EXPECT_STREQ(vars.shell_variable.value, "/bin/zsh");
  v = find_variable("DOLLAR", 6);
  // An imported value containing "$(...)" is recursive and exported. An entry without '=' is
  // skipped.
  EXPECT_EQ(v->origin, origin_environment);
  EXPECT_TRUE(v->recursive);
  EXPECT_EQ(v->export_state, export_always);
  EXPECT_EQ(find_variable("NOEQUALS", 8), nullptr);
  // On hosts that fold path-name case, "Path" is stored as PATH. Elsewhere it keeps its own
  // spelling.
  if (!host().fold_path_name_case) {
    EXPECT_EQ(value_of("Path"), "/lower");
    EXPECT_EQ(value_of("PATH"), "<undefined>");
  } else {
    EXPECT_EQ(value_of("PATH"), "/lower");
  }
  messages.restart_count = 0;
}

TEST_F(variables_test, builtin_variables) {
  std::string shell = "SHELL=/bin/zsh";
  char *environment[] = {shell.data(), nullptr};
  import_environment(environment);
  messages.make_level = 3;
  // The imported SHELL is replaced by the given default shell, at makefile origin. MAKELEVEL comes
  // from make_level.
  define_builtin_variables("/bin/sh");
  EXPECT_EQ(value_of("MAKELEVEL"), "3");
  EXPECT_EQ(value_of("MAKE_HOST"), host().host_name);
  EXPECT_EQ(value_of("MAKE_VERSION"), ZUV_VERSION);
  variable *v = find_variable("SHELL", 5);
  EXPECT_STREQ(v->value, "/bin/sh");
  EXPECT_EQ(v->origin, origin_makefile);
  EXPECT_EQ(find_variable("MAKEFILES", 9)->export_state, export_if_set);
  // The directory and file forms of the automatic variables are recursive, with automatic origin.
  // For example, @D strips a trailing '/' or '\' from $(dir $@).
  EXPECT_EQ(value_of("@D"), "$(patsubst %/,%,$(patsubst %\\,%,$(dir $@)))");
  EXPECT_EQ(value_of("<D"), "$(patsubst %/,%,$(patsubst %\\,%,$(dir $<)))");
  EXPECT_EQ(value_of("+F"), "$(notdir $+)");
  EXPECT_EQ(find_variable("^F", 2)->origin, origin_automatic);
  EXPECT_TRUE(find_variable("^F", 2)->recursive);
}

// Imported HOME, redefined by the makefile, is still passed with its new value. RAW is passed as
// imported, unexpanded. Command-line CL and forced FORCED are expanded. SHELL comes from the
// environment, and MAKELEVEL is make_level + 1 = 2 in place of the imported 7. LOCAL is not
// exported, HIDDEN is never exported, and default-origin DEF is not passed even though its export
// state is "if set". A-B, whose name has a '-', stays out even when everything is exported.
TEST_F(variables_test, child_environment_holds_exported_variables) {
  std::string home = "HOME=/home/u";
  std::string shell = "SHELL=/bin/zsh";
  std::string level = "MAKELEVEL=7";
  std::string raw = "RAW=$(HOME)";
  char *environment[] = {home.data(), shell.data(), level.data(), raw.data(),
                         nullptr};
  import_environment(environment);
  messages.make_level = 1;
  define_builtin_variables("/bin/sh");
  set("HOME", "/mk");  // loses to nothing: makefile beats environment
  set("LOCAL", "not exported");
  set("CL", "$(HOME)", true, origin_command_line);
  set("A-B", "1", true, origin_command_line);
  set("FORCED", "$(HOME)")->export_state = export_always;
  set("HIDDEN", "1", true, origin_command_line)->export_state = export_never;
  define_variable("DEF", "d", origin_default, false)->export_state =
      export_if_set;

  char **child = child_environment(nullptr);
  std::string all;
  for (char **e = child; *e; ++e) all += std::string(*e) + "\n";
  free_child_environment(child);
  auto has = [&](const std::string &entry) {
    return ("\n" + all).find("\n" + entry + "\n") != std::string::npos;
  };
  EXPECT_TRUE(has("HOME=/mk")) << all;
  EXPECT_TRUE(has("RAW=$(HOME)")) << all;  // imported: passed unexpanded
  EXPECT_TRUE(has("CL=/mk")) << all;       // expanded when passed
  EXPECT_TRUE(has("FORCED=/mk")) << all;
  EXPECT_TRUE(has("SHELL=/bin/zsh")) << all;  // the environment's own SHELL
  EXPECT_TRUE(has("MAKELEVEL=2")) << all;
  EXPECT_FALSE(has("LOCAL=not exported")) << all;
  EXPECT_FALSE(has("A-B=1")) << all;
  EXPECT_FALSE(has("HIDDEN=1")) << all;
  EXPECT_FALSE(has("DEF=d")) << all;
  EXPECT_EQ(all.find("MAKELEVEL=7"), std::string::npos);
  EXPECT_EQ(all.find("MAKE_VERSION"), std::string::npos);

  vars.export_all_variables = true;
  child = child_environment(nullptr);
  all.clear();
  for (char **e = child; *e; ++e) all += std::string(*e) + "\n";
  free_child_environment(child);
  EXPECT_TRUE(has("LOCAL=not exported")) << all;
  EXPECT_FALSE(has("A-B=1")) << all;
}

// Children of one scope share an environment; one still held when a value
// changes keeps what it had, and the next child sees the change.
TEST_F(variables_test, child_environments_follow_changes_and_outlive_them) {
  set("X", "1")->export_state = export_always;
  auto text = [](char **child) {
    std::string all;
    for (char **e = child; *e; ++e) all += std::string(*e) + "\n";
    return all;
  };
  // Two calls with no change between them give the same entries.
  char **first = child_environment(nullptr);
  char **again = child_environment(nullptr);
  EXPECT_EQ(text(again), text(first));
  set("X", "2");
  // first is still held when X changes, so it keeps X=1 while the new environment has X=2.
  // Releasing `again` does not change what the next call builds.
  char **changed = child_environment(nullptr);
  free_child_environment(again);
  char **after_release = child_environment(nullptr);
  EXPECT_NE(text(first).find("X=1\n"), std::string::npos) << text(first);
  EXPECT_NE(text(changed).find("X=2\n"), std::string::npos) << text(changed);
  EXPECT_EQ(text(after_release), text(changed));
  free_child_environment(first);
  free_child_environment(changed);
  free_child_environment(after_release);
}

// The environment built for children is kept while nothing they get can
// have changed: a $(foreach) and a global they do not get leave it alone,
// a value they get, or one that begins to reach them, does not.
TEST_F(variables_test, only_changes_children_see_make_their_environment_stale) {
  set("X", "1")->export_state = export_always;
  // Changes to the unexported Y and a $(foreach) leave the generation alone. Changing the exported
  // X bumps it.
  const unsigned long kept = vars.environment_generation;
  set("Y", "1");
  set("Y", "2");
  EXPECT_EQ(expanded("$(foreach i,a b,$(i))"), "a b");
  EXPECT_EQ(vars.environment_generation, kept);
  set("X", "2");
  EXPECT_NE(vars.environment_generation, kept);
  define_variable("D", "d", origin_default, false);
  // With export-all on, the default-origin D is still not passed until a makefile-origin
  // definition makes it passed. That change also bumps the generation.
  set_export_all_variables(true);
  const unsigned long exported_all = vars.environment_generation;
  set("D", "now from a makefile");  // its origin makes it passed
  EXPECT_NE(vars.environment_generation, exported_all);
}

TEST_F(chain_test, child_environment_of_a_target_expands_in_its_scope) {
  set("X", "$(Y)", true, origin_command_line);
  set("Y", "global");
  assign_in(&own, "Y = target");
  variable *t = assign_in(&own, "T = $(Y)");
  // The target's T takes export_always from the global T, and its own value, expanded in the
  // target's scope, replaces the global "g".
  t->per_target = true;
  set("T", "g")->export_state = export_always;  // inherited by the target's T
  fake_file f{&own, {nullptr, 0}, "t"};
  char **child = child_environment(as_file(&f));
  std::string all;
  for (char **e = child; *e; ++e) all += std::string(*e) + "\n";
  free_child_environment(child);
  EXPECT_NE(all.find("X=target\n"), std::string::npos) << all;
  EXPECT_NE(all.find("T=target\n"), std::string::npos) << all;
  EXPECT_EQ(all.find("T=g\n"), std::string::npos) << all;
  EXPECT_EQ(t->export_state, export_always);
}

// Each flavour is printed so that it can be read back. Simple values use ":=" with '$' doubled. A
// value of blanks is wrapped in $(subst ,,  ) so the blanks survive. Multi-line values use
// define/endef. A target's private append is printed as "t: app += x" under a "private" note.
TEST_F(chain_test, listing_of_variables) {
  makefile_location at{"Makefile", 4};
  variable *simple =
      define_in_set("s", 1, "a$b", origin_makefile, false, nullptr, &at);
  (void)simple;
  variable *blank = set("blank", "  ");
  (void)blank;
  variable *multi = set("multi", "line1\nline2");
  (void)multi;
  variable *app = assign_in(&own, "app += x");
  app->is_private = true;
  fake_file f{&own, {nullptr, 0}, "t"};
  define_in_set("@", 1, "t", origin_automatic, false, own.set, nullptr);

  testing::internal::CaptureStdout();
  print_one_variable(find_variable("s", 1), "");
  print_one_variable(find_variable("blank", 5), "");
  print_one_variable(find_variable("multi", 5), "");
  print_target_variables(as_file(&f));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "# makefile (from 'Makefile', line 4)\ns := a$$b\n"
            "# makefile\nblank = $(subst ,,  )\n"
            "# makefile\ndefine multi\nline1\nline2\nendef\n"
            "# makefile private\nt: app += x\n");

  testing::internal::CaptureStdout();
  // The automatic values are listed as comments, followed by the set's hash-table statistics.
  print_automatic_values(as_file(&f));
  std::string automatic = testing::internal::GetCapturedStdout();
  EXPECT_EQ(
      automatic.rfind(
          "# automatic\n# @ := t\n# variable set hash-table stats:\n# ", 0),
      0u)
      << automatic;

  testing::internal::CaptureStdout();
  print_variables();
  std::string listing = testing::internal::GetCapturedStdout();
  // The full listing opens with its header and ends with a note that there are no pattern-specific
  // values.
  EXPECT_EQ(listing.rfind("\n# Variables\n\n", 0), 0u);
  EXPECT_NE(listing.find("\n# No pattern-specific variable values.\n"),
            std::string::npos);
}

}  // namespace
