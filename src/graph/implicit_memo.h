// Failed implicit searches remembered by the form of the name.
//
// In a large tree most names without a rule of their own (sources,
// headers, files named only as prerequisites) fail the search the same
// way: every candidate name tried was missing, and the names tried for
// «src/f12.c» differ from those tried for «src/f7.c» only in the stem
// characters «f12» / «f7».  The first search of such a name is recorded:
// every name it tried and every name it marked impossible, as templates
// around that run of characters.  A later name of the same directory and
// the same form then fails without a search when every name its search
// would try is missing too; those names are checked a whole form at a time
// through the shapes that the directory cache and the file table keep
// (name_shape.h), and the names the search would have marked impossible
// are marked.
//
// The templates are exact only when matching a name against the target
// patterns cannot depend on its stem characters, so the memo stays off
// while any rule's target pattern could (a pattern such as «lib%.a» or
// «%_test.o»), and also under second expansion, search paths, and the
// implicit-search trace and data-base print, whose output it would change.
#pragma once
#include <cstddef>
#include <string>

struct file;

// The position of the tracked run of characters in a searched name is
// unknown, or it is not tracked.
constexpr size_t memo_untracked = static_cast<size_t>(-1);

// Asked by the search of a goal's or prerequisite's name before it runs:
// true when the search of `f` is known to fail (its impossible names have
// been marked).  Otherwise it may start recording the search that follows,
// which implicit_memo_end closes.
bool implicit_memo_begin(file *f);
void implicit_memo_end(bool found);

// The offset of the tracked run in the name that the next search works
// on; read once by that search.
size_t implicit_memo_take_offset();
void implicit_memo_give_offset(size_t offset);
// Whether a search is being recorded.
bool implicit_memo_recording();

// What the recorded search did: tried `name` and found nothing
// (`offset`: where the tracked run sits in it), rejected it as impossible,
// found it, marked it impossible; or something that cannot be recorded.
void implicit_memo_note_missing(const char *name, size_t offset);
void implicit_memo_note_impossible(const char *name);
void implicit_memo_note_found();
void implicit_memo_note_marked(const char *name, size_t offset);
void implicit_memo_give_up();

// Forgets everything remembered.
void implicit_memo_reset();

// The form of `name` (its directory part and what follows its run of stem
// characters) as a key, when matching names of that form against the
// target patterns cannot depend on their stem characters: names of one
// form then match the same target patterns the same way.  False when the
// name has no such form or a rule's target pattern looks at stem
// characters.
bool implicit_memo_form_key(const char *name, std::string *key);
