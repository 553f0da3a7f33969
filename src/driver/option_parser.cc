// Decoding of short switch clusters and "--name[=value]" long switches.
#include "driver/option_parser.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "output/messages.h"

namespace {

// One diagnostic line, "<program>: <text>\n", on standard error.
void report(const option_parser *parser, const char *format, ...)
    ZUV_PRINTF(2, 3);
void report(const option_parser *parser, const char *format, ...) {
  if (!parser->report_errors) return;
  // The first vsnprintf only measures the text and uses up `args`, so the copy made here feeds the
  // second pass that writes it.
  va_list args, again;
  va_start(args, format);
  va_copy(again, args);
  int length = vsnprintf(nullptr, 0, format, args);
  va_end(args);
  // A negative length from a formatting error leaves the text empty.
  std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
  vsnprintf(text.data(), text.size() + 1, format, again);
  va_end(again);
  std::string line = std::string(parser->program_name) + ": " + text + "\n";
  emit_text(true, line.c_str());
}

// The letter's place in the short-option text, or null when it is not a
// switch.  ':' only marks arguments and is never a switch itself.
const char *find_short(const option_parser *parser, char letter) {
  if (letter == ':') return nullptr;
  return strchr(parser->short_options, letter);
}

// Takes one letter from the current cluster. Example with short options "j:k": "-kj4" gives 'k',
// then 'j' with argument "4"; "-j 4" takes "4" from the next element.
int next_short(option_parser *parser) {
  char letter = *parser->cluster++;
  int code = static_cast<unsigned char>(letter);
  const char *entry = find_short(parser, letter);
  if (!entry) {
    report(parser, "invalid option -- '%c'", letter);
    parser->bad_option = code;
    return '?';
  }
  if (entry[1] != ':') return code;
  // A double colon marks an optional argument, which never takes the next element.
  if (entry[2] == ':') {
    // An optional argument is the rest of the cluster, if any.
    if (*parser->cluster) parser->argument = parser->cluster;
  } else if (*parser->cluster) {
    parser->argument = parser->cluster;
  } else if (parser->index < parser->argc) {
    parser->argument = parser->argv[parser->index++];
  } else {
    report(parser, "option requires an argument -- '%c'", letter);
    parser->bad_option = code;
    // The cluster is dropped on error as well, so the next call moves on to the next element.
    parser->cluster = nullptr;
    return '?';
  }
  // Clearing the cluster after an argument stops its remaining characters from being read as
  // further switches.
  parser->cluster = nullptr;
  return code;
}

// Two entries are aliases when they give the same code with the same kind of argument.
bool same_target(const long_option *a, const long_option *b) {
  return a->code == b->code && a->argument_kind == b->argument_kind;
}

// Finds the long option named by the first `length` characters of `text`:
// an exact name wins; otherwise a unique prefix, where names that lead to
// the same switch (aliases) do not count as rivals.  Sets `ambiguous` when
// the prefix names several different switches.
const long_option *find_long(const option_parser *parser, const char *text,
                             size_t length, bool *ambiguous) {
  *ambiguous = false;
  // An empty name, as from "--=x", matches nothing and is reported as unrecognized.
  if (length == 0) return nullptr;
  const long_option *candidate = nullptr;
  for (const long_option *o = parser->long_options; o->name; ++o) {
    if (strncmp(o->name, text, length) != 0) continue;
    if (o->name[length] == '\0') return o;
    // The first prefix match is kept; a later one flags ambiguity only when it leads to a
    // different switch.
    if (!candidate)
      candidate = o;
    else if (!same_target(candidate, o))
      *ambiguous = true;
  }
  return candidate;
}

void report_ambiguous(const option_parser *parser, const char *text,
                      size_t length) {
  // Lists every name beginning with the prefix, aliases included; entries with an empty name are
  // skipped.
  std::string names;
  for (const long_option *o = parser->long_options; o->name; ++o)
    if (o->name[0] && strncmp(o->name, text, length) == 0)
      names += std::string(" '--") + o->name + "'";
  report(parser, "option '--%.*s' is ambiguous; possibilities:%s",
         static_cast<int>(length), text, names.c_str());
}

// Example: "--jobs=4" looks up "jobs" by its first 4 characters and takes "4" as the argument;
// "--jobs 4" takes the next element when the argument is required.
int next_long(option_parser *parser, const char *text) {
  const char *equals = strchr(text, '=');
  size_t length = equals ? static_cast<size_t>(equals - text) : strlen(text);
  bool ambiguous;
  const long_option *found = find_long(parser, text, length, &ambiguous);
  // bad_option stays 0 for unknown or ambiguous names, which have no code; it is set only when a
  // known switch has a bad argument.
  parser->bad_option = 0;
  if (ambiguous) {
    report_ambiguous(parser, text, length);
    return '?';
  }
  if (!found) {
    report(parser, "unrecognized option '--%s'", text);
    return '?';
  }
  if (equals) {
    if (found->argument_kind == option_no_argument) {
      report(parser, "option '--%s' doesn't allow an argument", found->name);
      parser->bad_option = found->code;
      return '?';
    }
    parser->argument = equals + 1;
  } else if (found->argument_kind == option_required_argument) {
    if (parser->index >= parser->argc) {
      report(parser, "option '--%s' requires an argument", found->name);
      parser->bad_option = found->code;
      return '?';
    }
    parser->argument = parser->argv[parser->index++];
  }
  return found->code;
}

}  // namespace

void option_parser_start(option_parser *parser, int argc,
                         const char *const *argv, const char *short_options,
                         const long_option *long_options, bool report_errors,
                         const char *program_name) {
  parser->argc = argc;
  parser->argv = argv;
  // A leading '-' makes plain words come back in order as code 1; with '+' or neither, the first
  // plain word ends the scan. Either mark is then dropped from the letters.
  parser->return_in_order = short_options[0] == '-';
  if (short_options[0] == '-' || short_options[0] == '+') ++short_options;
  parser->short_options = short_options;
  parser->long_options = long_options;
  parser->report_errors = report_errors;
  parser->program_name = program_name;
  // Element 0 is the program name, so scanning starts at 1.
  parser->index = 1;
  parser->cluster = nullptr;
  parser->finished = false;
  parser->argument = nullptr;
  parser->bad_option = 0;
}

int option_parser_next(option_parser *parser) {
  // The argument is cleared on each call, so it belongs only to the code just returned.
  parser->argument = nullptr;
  if (parser->finished) return -1;
  // Letters left in a cluster are consumed before the next element.
  if (parser->cluster && *parser->cluster) return next_short(parser);
  parser->cluster = nullptr;
  if (parser->index >= parser->argc) {
    parser->finished = true;
    return -1;
  }
  const char *element = parser->argv[parser->index];
  // "--" is consumed and ends the scan; index then points at the first element after it.
  if (strcmp(element, "--") == 0) {
    ++parser->index;
    parser->finished = true;
    return -1;
  }
  // A lone "-" counts as a plain word, not a switch.
  if (element[0] != '-' || element[1] == '\0') {
    if (!parser->return_in_order) {
      parser->finished = true;
      return -1;
    }
    ++parser->index;
    parser->argument = element;
    return 1;
  }
  ++parser->index;
  if (element[1] == '-') return next_long(parser, element + 2);
  parser->cluster = element + 1;
  return next_short(parser);
}

// The element the next call would start on, or null while a cluster is unfinished, once finished,
// or past the end.
const char *option_parser_peek(const option_parser *parser) {
  if (parser->finished || (parser->cluster && *parser->cluster) ||
      parser->index >= parser->argc)
    return nullptr;
  return parser->argv[parser->index];
}

void option_parser_skip(option_parser *parser) {
  // Lets the caller consume that element itself, only when peek would have shown one.
  if (option_parser_peek(parser)) ++parser->index;
}
