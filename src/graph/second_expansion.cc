// Second expansion: prerequisite texts written with '$' after
// .SECONDEXPANSION are kept whole while reading and expanded here, per
// target, once every makefile is read, with the target's automatic
// variables in scope.
#include <cstdlib>
#include <cstring>
#include <string>

#include "graph/file.h"
#include "support/memory.h"
#include "support/strcache.h"
#include "vars/expand.h"
#include "vars/variable.h"

file_hooks graph_hooks;

namespace {

// Stand-in for the full scope builder: the file's own set leading to its
// double-colon head's chain, its parent's chain or the global scope.
void simple_file_scope(file *f) {
  if (!f->variables) {
    auto *own = static_cast<scope_node *>(xmalloc(sizeof(scope_node)));
    own->set = new_variable_set(file_set_size);
    f->variables = own;
  }
  file *head = f->double_colon_head;
  if (head && head != f) {
    simple_file_scope(head);
    f->variables->next = head->variables;
    f->variables->crosses_to_parent = false;
    return;
  }
  if (f->parent) simple_file_scope(f->parent);
  f->variables->next = f->parent ? f->parent->variables : &global_set_list;
  f->variables->crosses_to_parent = true;
}

void build_scope(file *f) {
  if (graph_hooks.build_file_scope)
    graph_hooks.build_file_scope(f, false);
  else
    simple_file_scope(f);
}

void define_automatic(file *f, const char *name, const std::string &value) {
  define_in_set(name, strlen(name), value.c_str(), origin_automatic, false,
                f->variables->set, nullptr);
}

bool listed(const std::string &words, const char *name) {
  std::string padded = " " + words + " ";
  return padded.find(" " + std::string(name) + " ") != std::string::npos;
}

void add_word(std::string *words, const char *name) {
  if (!words->empty()) *words += ' ';
  *words += name;
}

// Stand-in for the recipe subsystem's automatic variables: enough for
// second expansion ($@, $*, $<, $^, $+, $|).
void simple_automatic_variables(file *f) {
  std::string first, all, unique, order_only;
  for (prereq_link *d = f->prereqs; d; d = d->next) {
    if (d->needs_second_expansion) continue;
    const char *name = prereq_name(d);
    if (d->order_only) {
      if (!listed(order_only, name)) add_word(&order_only, name);
      continue;
    }
    if (all.empty()) first = name;
    add_word(&all, name);
    if (!listed(unique, name)) add_word(&unique, name);
  }
  define_automatic(f, "<", first);
  define_automatic(f, "*", f->stem ? f->stem : "");
  define_automatic(f, "@", f->name);
  define_automatic(f, "+", all);
  define_automatic(f, "^", unique);
  define_automatic(f, "|", order_only);
}

void set_automatic_variables(file *f) {
  if (graph_hooks.set_automatic_variables)
    graph_hooks.set_automatic_variables(f);
  else
    simple_automatic_variables(f);
}

// A static pattern's '%' stands for the stem, which second expansion
// writes as "$*" (every '%', as plain text).
std::string percent_to_stem_reference(const char *text) {
  std::string result;
  for (const char *p = text; *p; ++p) {
    if (*p == '%')
      result += "$*";
    else
      result += *p;
  }
  return result;
}

// The links the text of `link` expands to, resolved.
prereq_link *expand_link(file *f, prereq_link *link, const char *saved_stem) {
  std::string text = link->name;
  if (link->static_pattern) {
    text = percent_to_stem_reference(link->name);
    link->static_pattern = 0;
  }
  if (link->stem) f->stem = link->stem;
  set_automatic_variables(f);
  char *expanded = expand_to_new(text.c_str(), f);
  f->stem = saved_stem;
  prereq_link *fresh = split_prerequisites(expanded);
  free(expanded);
  return enter_prerequisites(fresh, link->stem);
}

}  // namespace

void expand_prerequisites(file *f) {
  const char *saved_stem = f->stem;
  f->in_progress = 0;
  bool scope_ready = false;
  prereq_link **at = &f->prereqs;
  while (prereq_link *link = *at) {
    if (!link->name || !link->needs_second_expansion) {
      at = &link->next;
      continue;
    }
    if (!scope_ready) {
      build_scope(f);
      scope_ready = true;
    }
    prereq_link *fresh = expand_link(f, link, saved_stem);
    // The expansion may have entered names, but never touches this list
    // itself, so `at` is still the link's place.
    prereq_link *after = link->next;
    free(link);
    if (!fresh) {
      *at = after;
      continue;
    }
    *at = fresh;
    while (fresh->next) fresh = fresh->next;
    fresh->next = after;
    at = &fresh->next;
  }
}
