// A long-option parser with the usual getopt_long behaviour, written here so
// that every host decodes switches the same way.  All of its state lives in
// one `option_parser` record, so a vector can be decoded any number of times
// (the switch texts of the environment, then the command line).
//
// Short-option text: letters, each followed by ':' when it takes an argument
// and by "::" when the argument is optional (an optional argument must be
// attached: "-Oline").  A leading '-' asks for return-in-order mode: every
// plain argument comes back as code 1 with the text in `argument`.  Without
// it the parser stops at the first plain argument.  "--" always ends the
// switches; the elements after it are left for the caller (from `index`).
#pragma once

enum option_argument_kind {
  option_no_argument,
  option_required_argument,
  option_optional_argument,
};

struct long_option {
  const char *name;  // null ends the list; an empty name is never matched
  option_argument_kind argument_kind;
  int code;  // returned when the option is found
};

struct option_parser {
  // Set by option_parser_start.
  int argc;
  const char *const *argv;
  const char *short_options;  // without the mode character
  const long_option *long_options;
  bool return_in_order;
  bool report_errors;        // print messages for bad switches
  const char *program_name;  // prefix of those messages
  // Progress.
  int index;            // next element of argv to look at
  const char *cluster;  // unread rest of a short-switch cluster
  bool finished;        // the end (or "--") was reported
  // Results of the last call.
  const char *argument;  // the switch's argument or the plain text
  int bad_option;        // the switch behind a '?', 0 when unknown
};

// Starts decoding `argv` from element 1 (element 0 is a program name).
void option_parser_start(option_parser *parser, int argc,
                         const char *const *argv, const char *short_options,
                         const long_option *long_options, bool report_errors,
                         const char *program_name);

// The next switch's code, 1 for a plain argument (return-in-order mode), '?'
// for a bad switch, or -1 at the end.
int option_parser_next(option_parser *parser);

// The element after the switch just returned, when that switch was the last
// of its element; null otherwise.  A switch with an optional argument uses
// this to take a detached number; option_parser_skip then consumes it.
const char *option_parser_peek(const option_parser *parser);
void option_parser_skip(option_parser *parser);
