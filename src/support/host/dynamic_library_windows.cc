#include <windows.h>

#include <cstdio>
#include <cstring>

#include "support/host/dynamic_library.h"

namespace {

// The text of the last error, without its trailing line end.  Some texts
// have a place for the file's name ("%1 is not a valid Win32 application");
// it is filled with `name` rather than shown as "%1".
void take_error(std::string *error, const char *name = nullptr) {
  DWORD code = GetLastError();
  char text[512];
  DWORD length =
      FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, code, 0, text, sizeof text, nullptr);
  while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r'))
    --length;
  if (length == 0) {
    snprintf(text, sizeof text, "Error code %lu", code);
    length = static_cast<DWORD>(strlen(text));
  }
  error->assign(text, length);
  if (!name) return;
  for (size_t at = error->find("%1"); at != std::string::npos;
       at = error->find("%1", at + strlen(name)))
    error->replace(at, 2, name);
}

}  // namespace

void *host_open_own_module(std::string *error) {
  HMODULE own = GetModuleHandleA(nullptr);
  if (!own) take_error(error);
  return reinterpret_cast<void *>(own);
}

void *host_open_library(const char *name, std::string *error) {
  std::string path = name;
  for (char &c : path)
    if (c == '/') c = '\\';
  if (path.size() >= MAX_PATH) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    take_error(error);
    return nullptr;
  }
  HMODULE library = LoadLibraryA(path.c_str());
  if (!library) take_error(error, name);
  return reinterpret_cast<void *>(library);
}

void *host_find_symbol(void *library, const char *symbol, std::string *error) {
  FARPROC address = GetProcAddress(reinterpret_cast<HMODULE>(library), symbol);
  if (!address) take_error(error);
  return reinterpret_cast<void *>(address);
}

bool host_close_library(void *library, std::string *error) {
  if (FreeLibrary(reinterpret_cast<HMODULE>(library))) return true;
  take_error(error);
  return false;
}
