// Scanning the words of a rule line.
#pragma once
#include <cstddef>

enum rule_word_kind {
  rw_end,
  rw_word,
  rw_word_with_reference,  // the word holds a variable reference
  rw_colon,
  rw_double_colon,
  rw_semicolon,
  rw_assignment,  // "=", ":=", "::=", "+=", "?=", "!="
};

// The next word of `text` after blanks: its kind, start and length.  A word
// ends at a blank, '=', "+=", "?=", a character of `extra_stops` (may be
// null) or a ':' that is not a drive letter's colon.
rule_word_kind next_rule_word(const char *text, const char *extra_stops,
                              const char **start, size_t *length);

// Turns every run of n backslashes before `c` into n/2 when n is odd and at
// least 3, removes a single one, and keeps even runs.  Returns `text`.
char *drop_escapes_before(char *text, char c);

struct name_item;

// The records of a rule's targets.  The reader keeps them for the next
// rules instead of freeing them: a rule line of plain names takes its
// records from here, and every recorded rule gives its chain back, from
// whichever parse it came.
name_item *new_target_record();
void give_back_targets(name_item *chain);
