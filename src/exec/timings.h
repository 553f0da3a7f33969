// --timings: every job's start and end, appended as Chrome trace events
// (the JSON array form that browsers' trace viewers open) to one file that
// a make and all its sub-makes share.
//
// The make that was asked on its command line owns the file: it empties it
// and writes the opening "[", and at its exit the closing event and "]".
// Sub-makes (told through MAKEFLAGS) only append.  Every event is one line
// written with one append, so lines of concurrent makes never mix; a run
// cut short leaves the closing "]" out, which the viewers accept.
#pragma once
#include <cstdint>
#include <string>

struct child;

// Who is recording: shown as the process's name in the viewer.
struct timings_identity {
  const char *program_name;
  unsigned make_level;
  const char *directory;
};

// Process-wide state of the recording.
struct timings_state {
  int descriptor = -1;  // the shared file, or -1 when not recording
  bool owner = false;   // this make writes the opening and the closing
  long pid = 0;         // the "pid" of every event of this make
  std::string process_label;
  unsigned make_level = 0;
  std::string directory;
  void reset() { *this = timings_state{}; }
};
extern timings_state timings;

// Starts recording into `name`; with `owner`, emptying it first when
// `truncate` (a make restarted after remaking its makefiles keeps what its
// earlier run wrote).  False on failure (errno set).
bool timings_open(const char *name, bool owner, bool truncate,
                  const timings_identity &who);
// The owner's closing lines, then the file is closed.
void timings_close();
// Job control: the child's first process has started; the child gets its
// start time and the lowest lane (the viewer's thread row) no running
// child of this make uses.
void timings_job_started(child *c);
// The child's recipe is over: its event is appended.
void timings_job_ended(const child *c);

// ---- Pieces with their own tests
// ---------------------------------------------

// `text` as a JSON string, quotes included.  Valid UTF-8 passes through;
// control characters and bytes that are not valid UTF-8 become \u escapes,
// so any recipe text yields valid JSON.
std::string json_quote(const char *text);
