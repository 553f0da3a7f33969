// Recipes: splitting a recipe's text into command lines with their prefix
// flags, running a file's recipe, and the removal of half-made targets
// after a failure or an interrupt.  (The automatic variables are the file
// database's: graph/automatic_variables.h.)
#pragma once
#include <cstddef>
#include <string>

struct commands;
struct file;
struct child;

// ---- Splitting
// ------------------------------------------------------------------

// Fills recipe->lines, line_flags, line_count and any_recursive, once (a
// recipe already split is left alone).  Lines end at newlines not escaped
// by an odd run of backslashes; escaped pairs stay inside the line.  Under
// .ONESHELL the whole text is one line (one trailing newline dropped).
// More than 65535 lines is fatal at the recipe's location.
void split_recipe(commands *recipe);

// The flags that the leading '@', '-', '+' (and blanks) of `line` give
// (recipe_line_flags from graph/file.h), with line_recursive also when the
// line mentions "$(MAKE)" or "${MAKE}".
unsigned recipe_line_prefix_flags(const char *line);

// True when `text` holds nothing but white space, '-' and '@': such a recipe
// finishes its target at once without running anything.
bool recipe_is_empty(const char *text);

// Services of later subsystems; a null hook means the service is not
// linked in.
struct recipe_run_hooks {
  // Closes the loaded object `name` before the rule that rebuilds it runs.
  // Without it nothing is ever loaded.
  void (*unload_object)(const char *name);
};
extern recipe_run_hooks recipe_hooks;

// ---- Running
// ------------------------------------------------------------------

// Starts the recipe of `f`, or finishes `f` at once (result_success) when
// the recipe is empty.  The update engine calls it for every file it
// decided to remake; job control tells the update engine when it is over
// (job_hooks.target_finished).
void run_file_recipe(file *f);

// ---- Half-made targets
// ------------------------------------------------------------

// Deletes `f` when the recipe changed it ("*** [%s] Deleting file '%s'" with
// the target `on_behalf_of`, or "*** Deleting file '%s'" when null).
// Precious and phony files, archive members and files the recipe did not
// touch are kept.
void remove_target_file(file *f, const char *on_behalf_of);
// remove_target_file for the child's file and its also-made files, once.
void remove_child_targets(child *c);
