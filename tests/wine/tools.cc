// The few POSIX commands that scenario recipes use, for the Windows
// program's test runs, where cmd.exe is the shell and has none of them.
// One program does all; it acts as the name it is started under:
//   touch FILE...       creates missing files, sets the time of all to now
//   cat [FILE...]       copies the files (or standard input) to standard output
//   cp FROM TO          copies one file
//   rm [-f] [-r] NAME...  removes files (-r: directories with their contents)
//   sleep SECONDS       waits (fractions allowed)
//   true, false         exit with 0 or 1
//   printenv [NAME...]  prints the values of the named variables (or all)
//   append FILE WORD... adds the words as one line to FILE; jobs that run
//                       at once can all append (cmd.exe's ">>" refuses a
//                       file another process holds open), and no line is
//                       lost
//   any other name      prints the name, ':' and each argument in brackets,
//                       so a test sees which program ran and how (copied as
//                       sh.exe it is a stand-in shell)
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

std::string tool_name(const char *first_argument) {
  std::string name = first_argument;
  size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  for (char &c : name) c = char(tolower(static_cast<unsigned char>(c)));
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".exe") == 0)
    name.resize(name.size() - 4);
  return name;
}

int fail(const std::string &tool, const std::string &what) {
  fprintf(stderr, "%s: %s\n", tool.c_str(), what.c_str());
  return 1;
}

bool copy_stream(FILE *from, FILE *to) {
  char block[8192];
  size_t got;
  while ((got = fread(block, 1, sizeof block, from)) > 0)
    if (fwrite(block, 1, got, to) != got) return false;
  return !ferror(from);
}

int touch(int argc, char **argv) {
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] == '-') continue;
    FILE *stream = fopen(argv[i], "ab");
    if (!stream) {
      status = fail("touch", std::string("cannot touch '") + argv[i] + "'");
      continue;
    }
    fclose(stream);
    std::error_code ignored;
    fs::last_write_time(argv[i], fs::file_time_type::clock::now(), ignored);
  }
  return status;
}

int cat(int argc, char **argv) {
  if (argc < 2) return copy_stream(stdin, stdout) ? 0 : 1;
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    FILE *stream = fopen(argv[i], "rb");
    if (!stream) {
      status =
          fail("cat", std::string(argv[i]) + ": No such file or directory");
      continue;
    }
    if (!copy_stream(stream, stdout)) status = 1;
    fclose(stream);
  }
  return status;
}

int cp(int argc, char **argv) {
  if (argc != 3) return fail("cp", "usage: cp FROM TO");
  // The library's copy refuses to overwrite under wine; the system's does.
  if (CopyFileA(argv[1], argv[2], FALSE)) return 0;
  return fail("cp", std::string("cannot copy '") + argv[1] + "' (error " +
                        std::to_string(GetLastError()) + ")");
}

int rm(int argc, char **argv) {
  bool force = false, recursive = false;
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] == '-' && argv[i][1]) {
      force = force || strchr(argv[i], 'f');
      recursive = recursive || strchr(argv[i], 'r') || strchr(argv[i], 'R');
      continue;
    }
    std::error_code problem;
    bool exists = fs::exists(fs::symlink_status(argv[i], problem));
    if (!exists) {
      if (!force)
        status = fail("rm", std::string("cannot remove '") + argv[i] +
                                "': No such file or directory");
      continue;
    }
    if (recursive)
      fs::remove_all(argv[i], problem);
    else
      fs::remove(argv[i], problem);
    if (problem)
      status = fail("rm", std::string("cannot remove '") + argv[i] + "'");
  }
  return status;
}

int printenv(int argc, char **argv) {
  if (argc < 2) {
    for (char **entry = _environ; *entry; ++entry) printf("%s\n", *entry);
    return 0;
  }
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    const char *value = getenv(argv[i]);
    if (value)
      printf("%s\n", value);
    else
      status = 1;
  }
  return status;
}

// Appends take turns through a mutex named after the file's full path.
// Wine writes an append-only handle's data at the size it has just asked
// for, so two jobs appending at once can both write at the same offset and
// one line is lost (a job log that loses an "end" line shows one job too
// many running at once).
HANDLE lock_appends_to(const char *path) {
  char full[MAX_PATH];
  DWORD length = GetFullPathNameA(path, sizeof full, full, nullptr);
  if (length == 0 || length >= sizeof full) return nullptr;
  std::string name = "zuv_append_";
  for (const char *c = full; *c; ++c)
    name += *c == '\\' ? '/' : char(tolower(static_cast<unsigned char>(*c)));
  HANDLE mutex = CreateMutexA(nullptr, FALSE, name.c_str());
  if (!mutex) return nullptr;
  DWORD waited = WaitForSingleObject(mutex, INFINITE);
  if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) return mutex;
  CloseHandle(mutex);
  return nullptr;
}

bool write_line_at_end(const char *path, const std::string &line) {
  const DWORD sharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  HANDLE file = INVALID_HANDLE_VALUE;
  // A reader that shares less (cmd.exe's redirection) may hold it a moment.
  for (int attempt = 0; attempt < 200 && file == INVALID_HANDLE_VALUE;
       ++attempt) {
    file = CreateFileA(path, FILE_APPEND_DATA, sharing, nullptr, OPEN_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      if (GetLastError() != ERROR_SHARING_VIOLATION) break;
      Sleep(10);
    }
  }
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  BOOL ok = WriteFile(file, line.data(), DWORD(line.size()), &written, nullptr);
  CloseHandle(file);
  return ok && written == line.size();
}

int append(int argc, char **argv) {
  if (argc < 3) return fail("append", "usage: append FILE WORD...");
  std::string line;
  for (int i = 2; i < argc; ++i)
    line += std::string(i > 2 ? " " : "") + argv[i];
  line += '\n';
  HANDLE mutex = lock_appends_to(argv[1]);
  if (!mutex)
    return fail("append", std::string("cannot lock '") + argv[1] + "'");
  bool written = write_line_at_end(argv[1], line);
  ReleaseMutex(mutex);
  CloseHandle(mutex);
  return written ? 0
                 : fail("append",
                        std::string("cannot append to '") + argv[1] + "'");
}

int show_arguments(const std::string &name, int argc, char **argv) {
  printf("%s:", name.c_str());
  for (int i = 1; i < argc; ++i) printf(" [%s]", argv[i]);
  printf("\n");
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stdin), _O_BINARY);
  const std::string name = tool_name(argc > 0 ? argv[0] : "");
  if (name == "touch") return touch(argc, argv);
  if (name == "cat") return cat(argc, argv);
  if (name == "cp") return cp(argc, argv);
  if (name == "rm") return rm(argc, argv);
  if (name == "printenv") return printenv(argc, argv);
  if (name == "append") return append(argc, argv);
  if (name == "true") return 0;
  if (name == "false") return 1;
  if (name == "sleep") {
    if (argc != 2) return fail("sleep", "usage: sleep SECONDS");
    Sleep(DWORD(atof(argv[1]) * 1000));
    return 0;
  }
  return show_arguments(name, argc, argv);
}
