// Decoding switch vectors through the switch table.
#include "driver/switches.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "driver/driver_state.h"
#include "driver/option_parser.h"
#include "output/messages.h"
#include "support/memory.h"

namespace {

// The parser's view of the switch table, built on first use.
struct switch_parser_tables {
  // Set by the first build_tables call; the tables then serve every later decoding in the run.
  bool built = false;
  // Letters in getopt style: "f:" requires an argument, "j::" takes an optional one, and "B" takes
  // none.
  std::string short_options;
  // Ends with an all-null entry, added after the aliases.
  std::vector<long_option> long_options;
};

switch_parser_tables tables;

bool takes_argument(const switch_record &sw) {
  return sw.type == sw_string || sw.type == sw_filename ||
         sw.type == sw_positive_int || sw.type == sw_floating;
}

// A no-argument value makes the argument optional, as for -j, -l, -O, --debug and --graph. The
// other string, filename and number switches, such as -f and -C, require an argument.
option_argument_kind argument_kind(const switch_record &sw) {
  if (!takes_argument(sw)) return option_no_argument;
  return sw.no_arg_value ? option_optional_argument : option_required_argument;
}

void build_tables() {
  if (tables.built) return;
  tables.built = true;
  tables.short_options = "-";  // plain arguments come back in order
  for (size_t i = 0; i < switch_table_count; ++i) {
    const switch_record &sw = switch_table[i];
    // Long-only codes from 128 up get no letter and are reached only by their long name.
    if (sw.code < 128) {
      tables.short_options += static_cast<char>(sw.code);
      if (takes_argument(sw)) tables.short_options += ':';
      if (argument_kind(sw) == option_optional_argument)
        tables.short_options += ':';
    }
    if (sw.long_name)
      tables.long_options.push_back({sw.long_name, argument_kind(sw), sw.code});
  }
  for (size_t i = 0; i < switch_alias_count; ++i) {
    const switch_alias &alias = switch_aliases[i];
    tables.long_options.push_back(
        {alias.long_name, argument_kind(*find_switch(alias.code)), alias.code});
  }
  // A null-named entry closes the array.
  tables.long_options.push_back({nullptr, option_no_argument, 0});
}

// True only for one or more decimal digits: "4" passes, while "", "+4" and "4k" fail.
bool all_digits(const char *text) {
  if (!*text) return false;
  for (; *text; ++text)
    if (*text < '0' || *text > '9') return false;
  return true;
}

// Decoding of one vector.
struct decode_pass {
  option_parser parser;
  bool from_environment;
  // Set by any refused argument. It ends the run only when decoding the command line.
  bool bad_usage;
};

void apply_text(decode_pass &pass, const switch_record &sw,
                const char *argument) {
  // A missing argument reaches here only when argument_kind made it optional, which happens only
  // with a no-argument value. For example, a bare --graph appends "-".
  if (!argument) argument = *static_cast<const char *const *>(sw.no_arg_value);
  if (!*argument) {
    // Long-only switches are named as --name in the message and the others as -letter.
    bool long_only = sw.code > 127;
    const char letter[2] = {static_cast<char>(sw.code), '\0'};
    error(nullptr, "the '%s%s' option requires a non-empty string argument",
          long_only ? "--" : "-", long_only ? sw.long_name : letter);
    pass.bad_usage = true;
  }
  // Each occurrence appends one element, so "-f a -f b" keeps both names in order.
  const char *kept = sw.type == sw_filename ? normalize_file_name(argument)
                                            : xstrdup(argument);
  string_list_append(static_cast<string_list *>(sw.setting), kept);
}

// Job counts above INT_MAX are refused rather than wrapped: a wrapped value
// could turn into 0, which means "unlimited".
void apply_positive_int(decode_pass &pass, const switch_record &sw,
                        const char *argument) {
  unsigned *setting = static_cast<unsigned *>(sw.setting);
  // A bare -j stores its no-argument value, 0.
  if (!argument) {
    *setting = *static_cast<const unsigned *>(sw.no_arg_value);
    return;
  }
  // errno is cleared first so that ERANGE below can only come from this conversion.
  errno = 0;
  // Text containing any non-digit becomes 0 and fails the range check, so "-j 0", "-j x" and "-j
  // 99999999999" are all refused.
  unsigned long value =
      all_digits(argument) ? strtoul(argument, nullptr, 10) : 0;
  if (value < 1 || value > INT_MAX || errno == ERANGE) {
    error(nullptr, "the '-%c' option requires a positive integer argument",
          static_cast<char>(sw.code));
    pass.bad_usage = true;
    return;
  }
  *setting = static_cast<unsigned>(value);
}

void apply_floating(const switch_record &sw, const char *argument) {
  double *setting = static_cast<double *>(sw.setting);
  *setting = argument ? strtod(argument, nullptr)
                      : *static_cast<const double *>(sw.no_arg_value);
}

// A number switch given without an attached argument takes the next element
// when it looks like its number, so that "-j 4" works like "-j4".
const char *detached_number(decode_pass &pass, const switch_record &sw) {
  const char *next = option_parser_peek(&pass.parser);
  if (!next) return nullptr;
  // -j needs all digits and -l needs a digit or '.' first. So "-j 4" takes "4", while "-j all"
  // leaves "all" to be read as a plain argument.
  bool fits = sw.type == sw_positive_int
                  ? all_digits(next)
                  : (*next >= '0' && *next <= '9') || *next == '.';
  if (!fits) return nullptr;
  // Consumes the peeked word so the parser does not return it as a plain argument.
  option_parser_skip(&pass.parser);
  return next;
}

void apply_switch(decode_pass &pass, const switch_record &sw,
                  const char *argument) {
  // Done before the environment check, so the number word is consumed either way.
  if (!argument && (sw.type == sw_positive_int || sw.type == sw_floating))
    argument = detached_number(pass, sw);
  // Switches without swf_environment, such as -f and -C, are skipped when read from MAKEFLAGS.
  if (pass.from_environment && !(sw.flags & swf_environment)) return;
  switch (sw.type) {
    case sw_flag:
    case sw_flag_off:
      *static_cast<int *>(sw.setting) = sw.type == sw_flag;
      break;
    case sw_string:
    case sw_filename:
      apply_text(pass, sw, argument);
      break;
    case sw_positive_int:
      apply_positive_int(pass, sw, argument);
      break;
    case sw_floating:
      apply_floating(sw, argument);
      break;
    case sw_ignore:
      break;
  }
}

void end_for_usage(bool bad) {
  show_usage(bad);
  finish_and_exit(bad ? 2 : 0);
}

}  // namespace

void parse_switches(int argc, const char *const *argv, bool from_environment) {
  build_tables();
  // Value-initialised, so bad_usage starts false.
  decode_pass pass{};
  pass.from_environment = from_environment;
  option_parser_start(&pass.parser, argc, argv, tables.short_options.c_str(),
                      tables.long_options.data(), !from_environment,
                      messages.program_name);
  int code;
  while ((code = option_parser_next(&pass.parser)) != -1) {
    // Code 1 is a plain argument, returned in place because of the leading "-" in the short
    // options.
    if (code == 1) {
      handle_plain_argument(pass.parser.argument, from_environment);
    } else if (code == '?') {
      pass.bad_usage = true;
    } else {
      // Any other code comes from the tables, so find_switch finds it.
      apply_switch(pass, *find_switch(code), pass.parser.argument);
    }
  }
  // Whatever follows "--" is plain, even when it begins with '-'.
  for (int i = pass.parser.index; i < argc; ++i)
    handle_plain_argument(argv[i], from_environment);

  // From the environment, neither bad usage nor -h ends the run.
  if (!from_environment && (pass.bad_usage || settings.help))
    end_for_usage(pass.bad_usage);
  // Run after every vector, so --debug and -O values from MAKEFLAGS and the command line are
  // combined.
  decode_debug_flags();
  decode_output_sync();
}

void parse_switch_text(const char *text) {
  while (*text == ' ' || *text == '\t') ++text;
  if (!*text) return;
  // Starts with one empty word, which the loop fills.
  std::vector<std::string> words(1);
  for (const char *p = text; *p; ++p) {
    // A run of blanks ends a word, so "k  s" gives "k" and "s".
    if (*p == ' ' || *p == '\t') {
      while (p[1] == ' ' || p[1] == '\t') ++p;
      words.emplace_back();
    } else if (*p == '\\' && p[1]) {
      words.back() += *++p;
    } else {
      words.back() += *p;
    }
  }
  // The old form "ks" stands for "-ks"; "k=1" stays an assignment.
  std::string &first = words.front();
  // The first word cannot be empty here, because leading blanks were skipped and the text is not
  // empty.
  if (first[0] != '-' && first.find('=') == std::string::npos)
    first.insert(0, 1, '-');

  // Element 0 stands for the program name, which parse_switches skips.
  std::vector<const char *> vector{""};
  // The c_str pointers stay valid because words is not changed after this.
  for (const std::string &word : words) vector.push_back(word.c_str());
  // Decoded as environment text, so only switches with swf_environment take effect.
  parse_switches(static_cast<int>(vector.size()), vector.data(), true);
}
