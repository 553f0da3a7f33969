// Composing MFLAGS and MAKEFLAGS from the switch table, and reading a
// switch text back from a variable.
#include "driver/makeflags.h"

#include <cstdio>
#include <string>
#include <vector>

#include "driver/switches.h"
#include "read/reader_state.h"
#include "vars/expand.h"
#include "vars/variable.h"

namespace {

// One switch to pass on.  Flags have no argument; a number equal to its
// no-argument value (-j meaning unlimited) has an empty one.
struct makeflags_item {
  const switch_record *sw;
  bool has_argument;
  std::string argument;
};

template <typename T>
const T &value_at(const void *p) {
  return *static_cast<const T *>(p);
}

// A flag travels when it is in its "on" state and that state is not the
// default: -k -S leaves keep_going off, and neither switch is passed.
bool flag_passed(const switch_record &sw) {
  int value = value_at<int>(sw.setting);
  bool on = sw.type == sw_flag ? value != 0 : value == 0;
  return on && (!sw.default_value || value != value_at<int>(sw.default_value));
}

template <typename T>
void add_number(std::vector<makeflags_item> &items, const switch_record &sw,
                const char *format) {
  T value = value_at<T>(sw.setting);
  if (sw.default_value && value == value_at<T>(sw.default_value)) return;
  if (sw.no_arg_value && value == value_at<T>(sw.no_arg_value)) {
    items.push_back({&sw, true, ""});
    return;
  }
  char text[64];
  snprintf(text, sizeof text, format, value);
  items.push_back({&sw, true, text});
}

void add_switch(std::vector<makeflags_item> &items, const switch_record &sw,
                bool all) {
  switch (sw.type) {
    case sw_flag:
    case sw_flag_off:
      if (flag_passed(sw)) items.push_back({&sw, false, ""});
      break;
    case sw_string:
    case sw_filename: {
      if (!all) break;
      const string_list &list = value_at<string_list>(sw.setting);
      for (unsigned i = 0; i < list.count; ++i)
        items.push_back({&sw, true, list.list[i]});
      break;
    }
    case sw_positive_int:
      if (all) add_number<unsigned>(items, sw, "%u");
      break;
    case sw_floating:
      if (all) add_number<double>(items, sw, "%g");
      break;
    case sw_ignore:
      break;
  }
}

std::vector<makeflags_item> passed_switches(bool all, bool for_makefiles) {
  std::vector<makeflags_item> items;
  for (size_t i = 0; i < switch_table_count; ++i) {
    const switch_record &sw = switch_table[i];
    if (!(sw.flags & swf_makeflags)) continue;
    if (for_makefiles && (sw.flags & swf_not_remaking)) continue;
    add_switch(items, sw, all);
  }
  return items;
}

// "-" and the leading letters run together ("-ks"), then every other item
// as its own word: " -j4", " -Idir", " --trace", " --debug=b".  Empty when
// nothing is passed.
std::string switch_text(const std::vector<makeflags_item> &items) {
  std::string text = "-";
  size_t i = 0;
  for (; i < items.size() && !items[i].has_argument && items[i].sw->code < 128;
       ++i)
    text += static_cast<char>(items[i].sw->code);
  for (; i < items.size(); ++i) {
    const switch_record &sw = *items[i].sw;
    // An empty text of a list («--debug=») is written in the long form
    // with its '=', since without it the switch would mean its no-argument
    // value; without a long name it cannot be written and adds nothing.
    const bool empty_text = (sw.type == sw_string || sw.type == sw_filename) &&
                            items[i].argument.empty();
    if (empty_text && !sw.long_name) continue;
    bool long_only = sw.code > 127 || empty_text;
    text += " -";
    if (long_only)
      text += std::string("-") + sw.long_name;
    else
      text += static_cast<char>(sw.code);
    if (items[i].argument.empty() && !empty_text) continue;
    if (long_only) text += '=';
    append_makeflags_escaped(text, items[i].argument.c_str());
  }
  return text.size() == 1 ? std::string() : text;
}

std::string dollars_doubled(const std::string &text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '$') out += '$';
    out += c;
  }
  return out;
}

}  // namespace

void append_makeflags_escaped(std::string &out, const char *text) {
  for (; *text; ++text) {
    if (*text == '$')
      out += '$';
    else if (*text == ' ' || *text == '\t' || *text == '\\')
      out += '\\';
    out += *text;
  }
}

variable *build_makeflags(bool all, bool for_makefiles) {
  std::string text = switch_text(passed_switches(all, for_makefiles));

  // MFLAGS keeps the leading '-' only when a letter follows it.
  bool no_letters = text.compare(0, 2, "- ") == 0;
  define_variable("MFLAGS", text.c_str() + (no_letters ? 2 : 0),
                  origin_environment, true);

  // MAKEFLAGS is expanded twice before a sub-make decodes it: here, when it
  // is exported, and in the sub-make, which imports it as a recursive
  // variable.  So a '$' of a switch argument, already doubled for one
  // expansion, is doubled again, or «-I 'a$b'» would reach the sub-make as
  // «-Ia».  (The variables and --eval texts referred to below are simple
  // variables, expanded once.)
  text = dollars_doubled(text);
  if (settings.eval_strings.count) text += " $(-*-eval-flags-*-)";
  if (all && !plain_arguments.command_line_variables.empty()) {
    text += " -- ";
    text +=
        reader.posix_mode ? "$(-*-command-variables-*-)" : "$(MAKEOVERRIDES)";
  }
  bool dash = !text.empty() && text[0] == '-';
  return define_variable("MAKEFLAGS", text.c_str() + (dash ? 1 : 0),
                         settings.environment_overrides
                             ? origin_environment_override
                             : origin_makefile,
                         true);
}

void parse_env_switches(const char *name, size_t length) {
  std::string reference = "$(" + std::string(name, length) + ")";
  // Copied out of the expansion buffer: assignments in the text expand too.
  std::string text = expand(reference.c_str());
  parse_switch_text(text.c_str());
}
