// The built-in rules: the suffix rules (file records such as «.c.o» with a
// recipe, converted to patterns after reading like a makefile's own) and
// the pattern and terminal rules installed after every other rule.
#include <cstdlib>
#include <cstring>

#include "graph/rule_store.h"
#include "support/char_class.h"
#include "support/memory.h"
#include "support/settings.h"
#include "support/strcache.h"
#include "support/unquoted_text.h"
#include "vars/name_sequence.h"

namespace {

// One suffix rule: `name` is the single suffix or suffix pair that the file record is entered
// under, and `recipe` is its recipe text.
struct builtin_suffix_rule {
  const char *name;
  const char *recipe;
};

// "\n" separates the lines of a recipe.
const builtin_suffix_rule builtin_suffix_rules[] = {
    {".o", "$(LINK.o) $^ $(LOADLIBES) $(LDLIBS) -o $@"},
    {".s", "$(LINK.s) $^ $(LOADLIBES) $(LDLIBS) -o $@"},
    {".S", "$(LINK.S) $^ $(LOADLIBES) $(LDLIBS) -o $@"},
    {".c", "$(LINK.c) $^ $(LOADLIBES) $(LDLIBS) -o $@"},
    {".cc", "$(LINK.cc) $^ $(LOADLIBES) $(LDLIBS) -o $@"},
    {".C", "$(LINK.C) $^ $(LOADLIBES) $(LDLIBS) -o $@"},
    {".cpp", "$(LINK.cpp) $^ $(LOADLIBES) $(LDLIBS) -o $@"},
    {".f", "$(LINK.f) $^ $(LOADLIBES) $(LDLIBS) -o $@"},
    {".m", "$(LINK.m) $^ $(LOADLIBES) $(LDLIBS) -o $@"},
    {".p", "$(LINK.p) $^ $(LOADLIBES) $(LDLIBS) -o $@"},
    {".F", "$(LINK.F) $^ $(LOADLIBES) $(LDLIBS) -o $@"},
    {".r", "$(LINK.r) $^ $(LOADLIBES) $(LDLIBS) -o $@"},
    {".mod", "$(COMPILE.mod) -o $@ -e $@ $^"},
    {".def.sym", "$(COMPILE.def) -o $@ $<"},
    {".sh", "cat $< >$@ \n chmod a+x $@"},
    {".s.o", "$(COMPILE.s) -o $@ $<"},
    {".S.o", "$(COMPILE.S) -o $@ $<"},
    {".c.o", "$(COMPILE.c) $(OUTPUT_OPTION) $<"},
    {".cc.o", "$(COMPILE.cc) $(OUTPUT_OPTION) $<"},
    {".C.o", "$(COMPILE.C) $(OUTPUT_OPTION) $<"},
    {".cpp.o", "$(COMPILE.cpp) $(OUTPUT_OPTION) $<"},
    {".f.o", "$(COMPILE.f) $(OUTPUT_OPTION) $<"},
    {".m.o", "$(COMPILE.m) $(OUTPUT_OPTION) $<"},
    {".p.o", "$(COMPILE.p) $(OUTPUT_OPTION) $<"},
    {".F.o", "$(COMPILE.F) $(OUTPUT_OPTION) $<"},
    {".r.o", "$(COMPILE.r) $(OUTPUT_OPTION) $<"},
    {".mod.o", "$(COMPILE.mod) -o $@ $<"},
    {".c.ln", "$(LINT.c) -C$* $<"},
    {".y.ln", "$(YACC.y) $< \n $(LINT.c) -C$* y.tab.c \n $(RM) y.tab.c"},
    {".l.ln",
     "@$(RM) $*.c\n $(LEX.l) $< > $*.c\n$(LINT.c) -i $*.c -o $@\n "
     "$(RM) $*.c"},
    {".y.c", "$(YACC.y) $< \n mv -f y.tab.c $@"},
    {".l.c", "@$(RM) $@ \n $(LEX.l) $< > $@"},
    {".ym.m", "$(YACC.m) $< \n mv -f y.tab.c $@"},
    {".lm.m", "@$(RM) $@ \n $(LEX.m) $< > $@"},
    {".F.f", "$(PREPROCESS.F) $(OUTPUT_OPTION) $<"},
    {".r.f", "$(PREPROCESS.r) $(OUTPUT_OPTION) $<"},
    {".l.r", "$(LEX.l) $< > $@ \n mv -f lex.yy.r $@"},
    {".S.s", "$(PREPROCESS.S) $< > $@"},
    {".texinfo.info", "$(MAKEINFO) $(MAKEINFO_FLAGS) $< -o $@"},
    {".texi.info", "$(MAKEINFO) $(MAKEINFO_FLAGS) $< -o $@"},
    {".txinfo.info", "$(MAKEINFO) $(MAKEINFO_FLAGS) $< -o $@"},
    {".tex.dvi", "$(TEX) $<"},
    {".texinfo.dvi", "$(TEXI2DVI) $(TEXI2DVI_FLAGS) $<"},
    {".texi.dvi", "$(TEXI2DVI) $(TEXI2DVI_FLAGS) $<"},
    {".txinfo.dvi", "$(TEXI2DVI) $(TEXI2DVI_FLAGS) $<"},
    {".w.c", "$(CTANGLE) $< - $@"},
    {".web.p", "$(TANGLE) $<"},
    {".w.tex", "$(CWEAVE) $< - $@"},
    {".web.tex", "$(WEAVE) $<"},
};

struct builtin_pattern_rule {
  const char *target;
  const char *prereqs;
  const char *recipe;
};

// Ordinary pattern rules, installed with `terminal` false; for example, "(%)" rebuilds an archive
// member from the file of the same stem.
const builtin_pattern_rule builtin_pattern_rules[] = {
    {"(%)", "%", "$(AR) $(ARFLAGS) $@ $<"},
    {"%.out", "%", "@rm -f $@ \n cp $< $@"},
    {"%.c", "%.w %.ch", "$(CTANGLE) $^ $@"},
    {"%.tex", "%.w %.ch", "$(CWEAVE) $^ $@"},
};

// Terminal rules, installed after the ordinary ones. Each one's target is the bare "%", and its
// prerequisite gives the place the file is fetched from.
const builtin_pattern_rule builtin_terminal_rules[] = {
    {"%", "%,v", "$(CHECKOUT,v)"},
    {"%", "RCS/%,v", "$(CHECKOUT,v)"},
    {"%", "RCS/%", "$(CHECKOUT,v)"},
    {"%", "s.%", "$(GET) $(GFLAGS) $(SCCS_OUTPUT_OPTION) $<"},
    {"%", "SCCS/s.%", "$(GET) $(GFLAGS) $(SCCS_OUTPUT_OPTION) $<"},
};

commands *builtin_recipe(const char *text) {
  makefile_location nowhere{nullptr, 0};
  return new_commands(&nowhere, text, strlen(text), '\t');
}

void install(const builtin_pattern_rule &entry, bool terminal) {
  // The interned target text stays referenced by the rule, both as its target name and through
  // target_suffixes.
  const char *target = strcache_intern(entry.target);
  // The percent search edits its text (it drops escapes), so it gets a
  // copy; the built-in targets hold no escapes.
  char *copy = xstrdup(target);
  // The percent's offset in the copy equals its offset in `target`, since nothing was dropped from
  // an escape-free text: "%.out" gives 0, and "(%)" gives 1.
  size_t percent = static_cast<size_t>(find_unquoted_percent(copy) - copy);
  free(copy);
  char *prereq_text = xstrdup(entry.prereqs);
  char *cursor = prereq_text;
  // Splits the prerequisite text into a chain of prereq_link records; "%.w %.ch" yields two links,
  // "%.w" then "%.ch".
  auto *prereqs = static_cast<prereq_link *>(
      parse_name_sequence(&cursor, sizeof(prereq_link), cc_end, nullptr, 0));
  free(prereq_text);
  // A one-element target array, handed to new_rule along with the count 1.
  auto **targets = static_cast<const char **>(xmalloc(sizeof(const char *)));
  targets[0] = target;
  rule *r = new_rule(targets, 1, prereqs, nullptr);
  // The text after the percent: ".out" for "%.out" and ")" for "(%)".
  r->target_suffixes[0] = target + percent + 1;
  // When the insertion is refused, the rule gets no terminal flag or recipe.
  if (!insert_pattern_rule(r, false)) return;
  r->terminal = terminal;
  r->recipe = builtin_recipe(entry.recipe);
}

}  // namespace

void enter_builtin_suffix_rules() {
  // With built-in rules turned off, no suffix records are entered.
  if (settings.no_builtin_rules) return;
  for (const builtin_suffix_rule &entry : builtin_suffix_rules) {
    // Each suffix or suffix pair becomes a file record. The `builtin` mark keeps it apart from
    // records that the makefiles create.
    file *f = file_enter(strcache_intern(entry.name));
    f->recipe = builtin_recipe(entry.recipe);
    f->builtin = 1;
  }
}

void enter_builtin_pattern_rules() {
  // The same setting suppresses both the pattern rules and the terminal rules.
  if (settings.no_builtin_rules) return;
  for (const builtin_pattern_rule &entry : builtin_pattern_rules)
    install(entry, false);
  // Terminal rules follow the ordinary pattern rules, so they are inserted last.
  for (const builtin_pattern_rule &entry : builtin_terminal_rules)
    install(entry, true);
}
