// The default variables that the built-in rules' recipes are written in:
// the names of the tools and the command lines built from them.  All are
// recursive and of default origin, so any makefile, environment or
// command-line value wins.
#include <cstring>

#include "graph/rule_store.h"
#include "support/host/host.h"
#include "support/settings.h"
#include "vars/variable.h"

namespace {

// One default variable: its name and its value text, which is stored unexpanded. A null value
// stands for the host's archive flags, which are only known at run time and so cannot be written
// into the constant table.
struct tool_variable {
  const char *name;
  const char *value;
};

// CXX is "c++": the generic C++ compiler driver systems provide beside
// "cc", so the built-in C++ rules find a compiler.
const tool_variable tool_variables[] = {
    {"AR", "ar"},
    {"ARFLAGS", nullptr},  // the host's archive_flags
    {"AS", "as"},
    {"CC", "cc"},
    {"CXX", "c++"},
    {"OBJC", "cc"},
    {"CHECKOUT,v", "+$(if $(wildcard $@),,$(CO) $(COFLAGS) $< $@)"},
    {"CO", "co"},
    {"COFLAGS", ""},
    {"CPP", "$(CC) -E"},
    {"FC", "f77"},
    {"F77", "$(FC)"},
    {"F77FLAGS", "$(FFLAGS)"},
    {"GET", "echo no sccs get"},
    {"LD", "ld"},
    {"LEX", "lex"},
    {"LINT", "lint"},
    {"M2C", "m2c"},
    {"PC", "pc"},
    {"YACC", "yacc"},
    {"MAKEINFO", "makeinfo"},
    {"TEX", "tex"},
    {"TEXI2DVI", "texi2dvi"},
    {"WEAVE", "weave"},
    {"CWEAVE", "cweave"},
    {"TANGLE", "tangle"},
    {"CTANGLE", "ctangle"},
    {"RM", "rm -f"},
    {"LINK.o", "$(CC) $(LDFLAGS) $(TARGET_ARCH)"},
    {"COMPILE.c", "$(CC) $(CFLAGS) $(CPPFLAGS) $(TARGET_ARCH) -c"},
    {"LINK.c", "$(CC) $(CFLAGS) $(CPPFLAGS) $(LDFLAGS) $(TARGET_ARCH)"},
    {"COMPILE.m", "$(OBJC) $(OBJCFLAGS) $(CPPFLAGS) $(TARGET_ARCH) -c"},
    {"LINK.m", "$(OBJC) $(OBJCFLAGS) $(CPPFLAGS) $(LDFLAGS) $(TARGET_ARCH)"},
    {"COMPILE.cc", "$(CXX) $(CXXFLAGS) $(CPPFLAGS) $(TARGET_ARCH) -c"},
    {"COMPILE.C", "$(COMPILE.cc)"},
    {"COMPILE.cpp", "$(COMPILE.cc)"},
    {"LINK.cc", "$(CXX) $(CXXFLAGS) $(CPPFLAGS) $(LDFLAGS) $(TARGET_ARCH)"},
    {"LINK.C", "$(LINK.cc)"},
    {"LINK.cpp", "$(LINK.cc)"},
    {"YACC.y", "$(YACC) $(YFLAGS)"},
    {"LEX.l", "$(LEX) $(LFLAGS) -t"},
    {"YACC.m", "$(YACC) $(YFLAGS)"},
    {"LEX.m", "$(LEX) $(LFLAGS) -t"},
    {"COMPILE.f", "$(FC) $(FFLAGS) $(TARGET_ARCH) -c"},
    {"LINK.f", "$(FC) $(FFLAGS) $(LDFLAGS) $(TARGET_ARCH)"},
    {"COMPILE.F", "$(FC) $(FFLAGS) $(CPPFLAGS) $(TARGET_ARCH) -c"},
    {"LINK.F", "$(FC) $(FFLAGS) $(CPPFLAGS) $(LDFLAGS) $(TARGET_ARCH)"},
    {"COMPILE.r", "$(FC) $(FFLAGS) $(RFLAGS) $(TARGET_ARCH) -c"},
    {"LINK.r", "$(FC) $(FFLAGS) $(RFLAGS) $(LDFLAGS) $(TARGET_ARCH)"},
    {"COMPILE.def", "$(M2C) $(M2FLAGS) $(DEFFLAGS) $(TARGET_ARCH)"},
    {"COMPILE.mod", "$(M2C) $(M2FLAGS) $(MODFLAGS) $(TARGET_ARCH)"},
    {"COMPILE.p", "$(PC) $(PFLAGS) $(CPPFLAGS) $(TARGET_ARCH) -c"},
    {"LINK.p", "$(PC) $(PFLAGS) $(CPPFLAGS) $(LDFLAGS) $(TARGET_ARCH)"},
    {"LINK.s", "$(CC) $(ASFLAGS) $(LDFLAGS) $(TARGET_MACH)"},
    {"COMPILE.s", "$(AS) $(ASFLAGS) $(TARGET_MACH)"},
    {"LINK.S", "$(CC) $(ASFLAGS) $(CPPFLAGS) $(LDFLAGS) $(TARGET_MACH)"},
    {"COMPILE.S", "$(CC) $(ASFLAGS) $(CPPFLAGS) $(TARGET_MACH) -c"},
    {"PREPROCESS.S", "$(CC) -E $(CPPFLAGS)"},
    {"PREPROCESS.F", "$(FC) $(FFLAGS) $(CPPFLAGS) $(TARGET_ARCH) -F"},
    {"PREPROCESS.r", "$(FC) $(FFLAGS) $(RFLAGS) $(TARGET_ARCH) -F"},
    {"LINT.c", "$(LINT) $(LINTFLAGS) $(CPPFLAGS) $(TARGET_ARCH)"},
    {"OUTPUT_OPTION", "-o $@"},
    {".LIBPATTERNS", "lib%.so lib%.a"},
    {"ZUVMAKEFLAGS", ""},
};

// The table holds exactly 64 entries. Adding or removing an entry without changing this count
// stops the build, so the count and the table must be edited together.
static_assert(sizeof tool_variables / sizeof tool_variables[0] == 64);

}  // namespace

// Defines each table entry once, in table order, as a recursive variable of default origin.
// Because the values stay unexpanded, CPP's "$(CC) -E" follows whatever CC holds when a recipe is
// expanded, not the "cc" given here. ARFLAGS, null in the table, takes host().archive_flags
// instead.
void define_tool_variables() {
  // With built-in variables switched off, nothing at all is defined, including the archive flags.
  if (settings.no_builtin_variables) return;
  for (const tool_variable &v : tool_variables)
    define_variable(v.name, v.value ? v.value : host().archive_flags,
                    origin_default, true);
}

// Walks the same table as define_tool_variables, so every name that function could define is
// handed to remove_from_set with origin_default. This does not check no_builtin_variables, so it
// runs the same whether or not the names were defined.
void remove_tool_variables() {
  for (const tool_variable &v : tool_variables)
    remove_from_set(v.name, strlen(v.name), origin_default, nullptr);
}
