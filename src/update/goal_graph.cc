// The DOT writer of --graph: a depth-first walk from the goals that numbers
// every file the first time it is reached.
#include "update/goal_graph.h"

#include <string>
#include <unordered_map>

#include "update/update_internal.h"

namespace {

struct graph_walk {
  FILE *out;
  std::unordered_map<const file *, unsigned> numbers;
};

// A DOT string: backslash and quote escaped.
std::string dot_quote(const char *text) {
  std::string out = "\"";
  for (const char *p = text; *p; ++p) {
    if (*p == '"' || *p == '\\') out += '\\';
    out += *p;
  }
  return out + "\"";
}

unsigned visit(graph_walk &walk, file *f) {
  file *head = chain_head(follow_merged(f));
  auto known = walk.numbers.find(head);
  if (known != walk.numbers.end()) return known->second;
  unsigned number = static_cast<unsigned>(walk.numbers.size());
  walk.numbers.emplace(head, number);
  fprintf(walk.out, "  n%u [label=%s%s];\n", number,
          dot_quote(head->name).c_str(),
          head->phony ? ", shape=box, style=filled, fillcolor=lightgrey" : "");
  for (file *r = head; r; r = r->links().chain_next) {
    // The prerequisites an implicit rule brings are part of the picture.
    if (!r->recipe) find_recipe(r, 0, "Using default recipe for '%s'.\n");
    for (prereq_link *d = r->prereqs; d; d = d->next) {
      if (!d->file) continue;
      unsigned to = visit(walk, d->file);
      fprintf(walk.out, "  n%u -> n%u%s;\n", number, to,
              d->order_only ? " [style=dashed]" : "");
    }
  }
  return number;
}

}  // namespace

void write_goal_graph(const prereq_link *goal_list, FILE *out) {
  graph_walk walk{out, {}};
  fputs("digraph goals {\n", out);
  fputs("  // target -> prerequisite; dashed: order-only; grey box: phony\n",
        out);
  fputs("  rankdir=LR;\n", out);
  for (const prereq_link *g = goal_list; g; g = g->next)
    if (g->file) visit(walk, g->file);
  fputs("}\n", out);
}
