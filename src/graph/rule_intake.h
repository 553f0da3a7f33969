// The file database's intake of the rules the reader collects; installed
// as read_hooks.record_rule.
#pragma once
#include "read/rule_record.h"

// Takes in `rule` (the record, its targets and its texts stay the
// reader's; the prerequisite text may be changed in place): acts on
// the special targets whose effect is immediate (.POSIX, .SECONDEXPANSION,
// .ONESHELL, and the clearing forms of .DEFAULT and .SUFFIXES), enters the
// targets with their prerequisites and recipe, or passes a pattern rule on
// to add_pattern_rule().  Stops on the rule errors; reports the recipe
// override warnings and carries on.
void record_rule(rule_record *rule);

// Forgets where the intake last saw each target's prerequisites end; called
// whenever the file database starts afresh or a target's list is freed.
void rule_intake_reset();
