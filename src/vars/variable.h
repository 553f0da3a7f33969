// Variables and their scopes: the records, the precedence rules by which a
// definition replaces an earlier one, the assignment kinds, lookup through
// the scope chain, the variables the program defines itself, the
// environment handed to children and the -p listing of variables.
#pragma once
#include <cstddef>
#include <cstdint>

#include "output/location.h"
#include "support/hash_table.h"

struct file;

// The assignment operator a definition was written with.
enum variable_flavor : uint8_t {
  flavor_none = 0,
  flavor_simple = 1,       // ":=" and "::="
  flavor_recursive = 2,    // "="
  flavor_append = 3,       // "+="
  flavor_conditional = 4,  // "?="
  flavor_shell = 5,        // "!="
};

// Where a definition came from, in increasing precedence: a definition never
// replaces one of a higher origin.
enum variable_origin : uint8_t {
  origin_default = 0,
  origin_environment = 1,
  origin_makefile = 2,
  origin_environment_override = 3,  // the environment under -e
  origin_command_line = 4,
  origin_override = 5,  // the "override" directive
  origin_automatic = 6,
};

// Whether a variable reaches children's environments.
enum variable_export : uint8_t {
  export_always = 0,   // "export"
  export_never = 1,    // "unexport"
  export_if_set = 2,   // exported unless its origin is origin_default
  export_default = 3,  // decided by origin and vars.export_all_variables
};

// One definition in one set.  The set owns the record, `name` and `value`.
// A record filled by parse_assignment is not in any set: there `name` points
// into the parsed line (not terminated; `name_length` counts it) and `value`
// into the same line.  A held value is replaced only through
// set_variable_value, which keeps `value_length`: a list grown by many "+="
// lines (MAKEFILE_LIST grows with every makefile read) is then not measured
// again for every addition.
struct variable {
  char *name;
  char *value;
  size_t value_length;           // strlen(value) for a held value
  makefile_location defined_at;  // file_name null: no makefile location
  uint32_t name_length;
  uint32_t name_hash;          // the table's primary hash of the name
  unsigned hash_known : 1;     // name_hash is set
  unsigned value_inline : 1;   // value shares the record's allocation
  unsigned value_rounded : 1;  // value's allocation: value_room(value_length)
  unsigned recursive : 1;      // expanded at each use ("=")
  unsigned append : 1;         // target-specific "+=", joined at use
  unsigned per_target : 1;     // target- or pattern-specific
  unsigned special : 1;        // lookup or assignment runs a hook
  unsigned exportable : 1;     // a valid environment-variable name
  unsigned expanding : 1;      // the value is being expanded now
  unsigned is_private : 1;     // invisible from prerequisites' scopes
  unsigned reentry_allowance : 15;  // re-entries allowed while expanding
  variable_flavor flavor;           // only in parse results and pattern records
  variable_origin origin;
  variable_export export_state;
};

// The largest reentry_allowance, set while "call" runs a variable.
constexpr unsigned max_reentry_allowance = 32767;

struct automatic_block;

// A hash table of variable pointers keyed by (name, name_length).
struct variable_set {
  hash_table table;
  // A target's own set holds its automatic variables apart from the table
  // (null until they are first defined): they are defined anew for every
  // recipe, and eight fixed records are filled faster than eight entries
  // are made.
  automatic_block *automatic;
};

// One scope of a chain; the chain ends at vars.global_set_list.
struct scope_node {
  scope_node *next;
  variable_set *set;
  // The step to `next` leaves the target's own scopes: private variables
  // beyond it are invisible.
  bool crosses_to_parent;
};

// A pattern-specific assignment: «pattern: assignment».
struct pattern_assignment {
  pattern_assignment *next;
  const char *suffix;  // in `target`, just after its '%'
  const char *target;  // the pattern, one '%', stored permanently
  uint32_t target_length;
  struct variable variable;  // the parsed assignment (per_target set)
};

// Set sizes used for new sets.
constexpr unsigned global_set_size = 523;
constexpr unsigned file_set_size = 23;
constexpr unsigned scope_set_size = 13;

// The variables subsystem's process-wide state.
struct variables_state {
  variable_set global_variable_set{};
  scope_node global_set_list{};  // every chain ends at this very node
  scope_node *current_set_list = &global_set_list;  // the chain lookups use
  pattern_assignment *pattern_assignment_list = nullptr;  // shortest first
  pattern_assignment *last_pattern_assignment_by_length[256] = {};
  // Settings read here and set by the reader and the start-up.
  bool export_all_variables = false;  // bare "export" or .EXPORT_ALL_VARIABLES
  char current_recipe_prefix = '\t';  // first character of a recipe line
  // SHELL as the environment had it at start-up, passed to children in
  // place of the SHELL variable; `value` is null when the environment had
  // none.
  variable shell_variable{};
  // Counts insertions into and removals from global_variable_set, so that
  // .VARIABLES is rebuilt exactly when the set of global names changed.
  unsigned long global_set_generation = 0;
  // Counts changes that can alter what children inherit from the global
  // scope: a global variable added, removed or given a new value, flavour
  // or origin, any export state set, exporting of every variable switched.
  // The environment built for children is reused while it stays the same.
  unsigned long environment_generation = 0;

  // Frees every global variable and scope and starts afresh: an empty
  // global set as the current chain (what variables_setup does).
  void reset();
};
extern variables_state vars;

// ---- Set-up, called once by the start-up in this order -------------------

// Creates vars.global_variable_set and makes vars.global_set_list the current
// chain.
void variables_setup();
// Defines .VARIABLES and .RECIPEPREFIX (empty, special), .SHELLFLAGS and
// .FEATURES, all default origin and simply expanded.
void define_startup_variables();
// Imports `environment` (entries "name=value", null-terminated), including
// MAKE_RESTARTS (messages.restart_count, messages.directory_announced), the
// PATH / Path rule and SHELL into vars.shell_variable.
void import_environment(char **environment);
// MAKELEVEL, MAKE_VERSION, MAKE_HOST, SHELL, MAKEFILES and the D and F forms
// of the automatic variables.  `default_shell` is the shell the default
// search settled on.
void define_builtin_variables(const char *default_shell);

// ---- Sets -----------------------------------------------------------------

variable_set *new_variable_set(unsigned size_hint);
// Frees the set, its variables and their strings.
void free_variable_set(variable_set *set);

// ---- Defining, finding, removing -----------------------------------------

// Defines `name` (first `length` bytes) in `set` (null: the global set) unless
// a definition of higher origin exists; returns the variable that now holds
// the name.  `where` may be null.
variable *define_in_set(const char *name, size_t length, const char *value,
                        variable_origin origin, bool recursive,
                        variable_set *set, const makefile_location *where);
// Gives `v` (held by some set) its old value, one space and `addition` as
// its value, by define_in_set's precedence rule; returns `v`, unchanged
// when the origin is lower.
variable *extend_value(variable *v, const char *addition,
                       variable_origin origin, bool recursive,
                       const makefile_location *where);
// Frees v's value and gives it the heap text `text` (strlen `length`).
void set_variable_value(variable *v, char *text, size_t length);
// Sets whether `v` reaches children's environments.
void set_export_state(variable *v, variable_export state);
// Switches exporting of every variable on or off (a bare "export" or
// "unexport", .EXPORT_ALL_VARIABLES).
void set_export_all_variables(bool on);
// define_in_set of a terminated name into the global set, no location.
variable *define_variable(const char *name, const char *value,
                          variable_origin origin, bool recursive);
// The variable visible from vars.current_set_list, or null.
variable *find_variable(const char *name, size_t length);
// A lookup made again and again by one name (the shell's variables, for
// every command): the name is hashed once, and the global set's answer is
// kept while no global name comes or goes.  Only `name` is set by its
// owner.
struct remembered_lookup {
  const char *name;
  variable key{};
  unsigned long generation = 0;  // vars.global_set_generation for `global`
  variable *global = nullptr;
  bool global_known = false;
};
// find_variable(lookup->name, ...), remembering what it can.
variable *find_remembered(remembered_lookup *lookup);
// The variable in that one set, or null.  No hook runs.
variable *find_in_set(const char *name, size_t length, variable_set *set);
// Removes the name from `set` (null: global) unless its origin is higher.
void remove_from_set(const char *name, size_t length, variable_origin origin,
                     variable_set *set);

// The names of the automatic variables, in the order
// define_automatic_variables takes their values.
inline constexpr char automatic_variable_names[] = "<*@%+^?|";
constexpr unsigned automatic_variable_count = 8;
// Defines each automatic variable in `set` (a target's own set, never the
// global one) with values[i], origin automatic and simply expanded, as
// define_in_set would.  They are found, redefined and kept like the set's
// other variables; only the -p listing, which prints a set's table with its
// statistics, needs them in the table, so under -p (or when the table
// already holds one of the names) they are stored there.
void define_automatic_variables(variable_set *set, const char *const values[]);

// ---- Assignments ------------------------------------------------------------

// Recognises «name op value» in a logical line (comments removed).  Fills
// result->name/name_length (pointing into the line), value and flavor;
// returns the position just after the operator, or null when the line is
// not an assignment.
char *parse_assignment(char *line, variable *result);
// Recognises «name op value» in a text whose expansion is done (an
// assignment handed down in MAKEFLAGS, where every blank was escaped): the
// first '=' ends the operator, the name is everything before the operator,
// blanks and '$' included, and the value keeps its leading blanks.  Fills
// `result` like parse_assignment; null when there is no '='.
char *parse_expanded_assignment(char *text, variable *result);
// parse_assignment, then the name is expanded into a heap copy (the caller
// frees result->name).  An empty name is fatal at result->defined_at.
char *parse_assignment_expanded(char *line, variable *result);
// Carries out one assignment.  With `target_specific`, the definition goes
// into the innermost set of vars.current_set_list; otherwise into the global
// set.
variable *assign_variable(const makefile_location *where, const char *name,
                          const char *value, variable_origin origin,
                          variable_flavor flavor, bool target_specific);
// assign_variable into the global set for a value whose expansion is done:
// no operator expands it again («:=» stores it, «+=» adds it to a simple
// variable, «!=» runs it as it stands).  An empty name is fatal.
variable *assign_expanded_variable(const char *name, const char *value,
                                   variable_origin origin,
                                   variable_flavor flavor);
// The record a repeated «NAME += value» of the global set found last, and
// the count of global insertions and removals then.
struct append_memo {
  variable *found = nullptr;
  unsigned long generation = 0;
};
// assign_variable(where, name, value, origin_makefile, flavor_append,
// false) for a name appended to again and again (MAKEFILE_LIST gets every
// makefile read): while no global name came or went since, at the top
// level, the record found last is extended without a lookup.
variable *append_to_global(const makefile_location *where, const char *name,
                           const char *value, append_memo *memo);
// assign_variable of what parse_assignment found (its name expanded first).
variable *carry_out_assignment(const makefile_location *where, variable parsed,
                               variable_origin origin, bool target_specific);
// parse_assignment_expanded + assign_variable; null when `line` is not an
// assignment.
variable *try_assignment(const makefile_location *where, char *line,
                         variable_origin origin, bool target_specific);

// ---- Scopes ---------------------------------------------------------------

// A node with a fresh 13-bucket set leading to vars.current_set_list (not
// installed).
scope_node *new_scope_node();
// A new innermost scope, installed as vars.current_set_list.
scope_node *push_scope();
// Drops the innermost scope with its variables.
void pop_scope();
// Moves the variables of `source` into `*destination`, level by level.
void merge_scopes(scope_node **destination, scope_node *source);

// ---- Children ---------------------------------------------------------------

// The environment for a child of `f` (null: the current scope): a
// null-terminated heap array of heap texts "name=value".
char **child_environment(file *f);
// Frees an array made by child_environment.
void free_child_environment(char **environment);
// Puts the makefile's current PATH into the program's own environment.
void sync_process_path();

// ---- The -p listing ---------------------------------------------------------

void print_variables();
void print_one_variable(const variable *v, const char *prefix);
void print_target_variables(file *f);
void print_automatic_values(file *f);
