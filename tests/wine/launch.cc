// Starts one program under wine exactly as the scenario runner asks:
//   launch.exe REQUEST
// REQUEST is a UTF-8 text file of lines: the program's full Windows path,
// the whole command line (so the first argument the program sees is under
// the runner's control), the working directory, then one environment entry
// per line.  The environment is exactly those entries, so nothing of the
// Unix side reaches the program.  Standard input, output and error are
// inherited.  The exit status is the program's, or 125 when it could not be
// started.  REQUEST is removed once read, which tells the runner that wine
// did start the launcher (wine itself fails now and then on a busy machine).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwctype>
#include <string>
#include <vector>

namespace {

std::wstring widen(const std::string &text) {
  if (text.empty()) return std::wstring();
  int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()),
                                 nullptr, 0);
  std::wstring wide(size_t(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(),
                      size);
  return wide;
}

bool read_lines(const char *name, std::vector<std::string> &lines) {
  FILE *stream = fopen(name, "rb");
  if (!stream) return false;
  std::string text;
  char block[4096];
  size_t got;
  while ((got = fread(block, 1, sizeof block, stream)) > 0)
    text.append(block, got);
  fclose(stream);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines.size() >= 3;
}

bool less_ignoring_case(const std::wstring &a, const std::wstring &b) {
  return std::lexicographical_compare(
      a.begin(), a.end(), b.begin(), b.end(),
      [](wchar_t x, wchar_t y) { return std::towupper(x) < std::towupper(y); });
}

// Entries sorted without regard to case, as Windows keeps them.
std::wstring environment_block(const std::vector<std::string> &lines) {
  std::vector<std::wstring> entries;
  for (size_t i = 3; i < lines.size(); ++i)
    if (!lines[i].empty()) entries.push_back(widen(lines[i]));
  std::sort(entries.begin(), entries.end(), less_ignoring_case);
  std::wstring block;
  for (const std::wstring &entry : entries) {
    block += entry;
    block += L'\0';
  }
  block += L'\0';
  return block;
}

HANDLE inheritable(DWORD which) {
  HANDLE handle = GetStdHandle(which);
  if (handle && handle != INVALID_HANDLE_VALUE)
    SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  return handle;
}

}  // namespace

int main(int argc, char **argv) {
  std::vector<std::string> lines;
  if (argc != 2 || !read_lines(argv[1], lines)) {
    fprintf(stderr, "launch: usage: launch.exe REQUEST\n");
    return 125;
  }
  DeleteFileA(argv[1]);
  std::wstring program = widen(lines[0]);
  std::wstring command_line = widen(lines[1]);
  std::wstring directory = widen(lines[2]);
  std::wstring environment = environment_block(lines);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = inheritable(STD_INPUT_HANDLE);
  startup.hStdOutput = inheritable(STD_OUTPUT_HANDLE);
  startup.hStdError = inheritable(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr,
                      TRUE, CREATE_UNICODE_ENVIRONMENT, environment.data(),
                      directory.c_str(), &startup, &process)) {
    fprintf(stderr, "launch: cannot start %s (error %lu)\n", lines[0].c_str(),
            GetLastError());
    return 125;
  }
  CloseHandle(process.hThread);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 125;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hProcess);
  return int(status);
}
