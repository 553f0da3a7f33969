// Reading the common «ar» format: an 8-byte magic text, then members, each
// a 60-byte header of blank-padded ASCII fields followed by its data and,
// after odd-sized data, one padding byte.
#include <sys/stat.h>

#include <cstring>
#include <memory>

#include "archive/archive.h"

namespace {

constexpr char archive_magic[] = "!<arch>\n";
constexpr long header_size = 60;

// Field offsets and widths within a member header.
struct field {
  size_t offset, width;
};
constexpr field name_field{0, 16}, date_field{16, 12}, owner_field{28, 6},
    group_field{34, 6}, mode_field{40, 8}, size_field{48, 10};

struct file_closer {
  void operator()(FILE *f) const { fclose(f); }
};
using file_handle = std::unique_ptr<FILE, file_closer>;

// A number in `base`, left-aligned and padded with blanks; an all-blank
// field is 0.  False for anything else, so a damaged header is noticed
// instead of sending the scan to a random offset.
bool parse_field(const char *header, field f, int base, int64_t *value) {
  const char *p = header + f.offset, *end = p + f.width;
  *value = 0;
  while (p < end && *p >= '0' && *p < '0' + base)
    *value = *value * base + (*p++ - '0');
  while (p < end && *p == ' ') ++p;
  return p == end;
}

std::string trimmed_name_field(const char *header) {
  size_t length = name_field.width;
  while (length > 0 && header[length - 1] == ' ') --length;
  return std::string(header, length);
}

// The scan's state for one archive.
struct scan {
  FILE *file = nullptr;
  long file_size = 0;
  std::string name_table;  // long names, each ended by a NUL
  bool have_name_table = false;
  std::string why;

  long fail(const std::string &reason) {
    why = reason;
    return archive_invalid;
  }
  long read_member(long position, archive_member *m, bool *is_table);
  long read_name(const char *header, archive_member *m);
  bool read_name_table(const archive_member &m);
};

// The member's name: from the long-name table, stored after the header
// («#1/N»), or the header field itself (the only case that may be cut).
long scan::read_name(const char *header, archive_member *m) {
  std::string field = trimmed_name_field(header);
  m->truncated = false;
  if (have_name_table && (field[0] == ' ' || field[0] == '/') &&
      field.size() > 1 && field[1] >= '0' && field[1] <= '9') {
    size_t offset = strtoul(field.c_str() + 1, nullptr, 10);
    if (offset >= name_table.size())
      return fail("long-name offset beyond the name table");
    m->name = name_table.c_str() + offset;
    return 0;
  }
  if (field.compare(0, 3, "#1/") == 0) {
    int64_t length = 0;
    if (!parse_field(header, {3, 13}, 10, &length) || length > m->size)
      return fail("bad name length in member header");
    std::string name(static_cast<size_t>(length), '\0');
    if (length > 0 && fread(name.data(), 1, name.size(), file) != name.size())
      return fail("truncated member name");
    m->name = name.c_str();  // stops at the padding NULs
    return 0;
  }
  if (!field.empty() && field.back() == '/') field.pop_back();
  m->name = field;
  m->truncated = true;
  return 0;
}

bool scan::read_name_table(const archive_member &m) {
  name_table.assign(static_cast<size_t>(m.size), '\0');
  if (fseek(file, m.data_position, SEEK_SET) != 0 ||
      fread(name_table.data(), 1, name_table.size(), file) != name_table.size())
    return false;
  for (size_t i = 0; i < name_table.size(); ++i) {
    if (name_table[i] != '\n') continue;
    name_table[i] = '\0';
    if (i > 0 && name_table[i - 1] == '/') name_table[i - 1] = '\0';
  }
  have_name_table = true;
  return true;
}

// Reads the header at `position`: 1 at the end of the archive, 0 with *m
// filled, or archive_invalid.
long scan::read_member(long position, archive_member *m, bool *is_table) {
  char header[header_size];
  if (fseek(file, position, SEEK_SET) != 0) return fail("seek failed");
  size_t got = fread(header, 1, sizeof header, file);
  if (got == 0 && !ferror(file)) return 1;
  if (got != sizeof header) return fail("truncated member header");
  int64_t date, owner, group, mode, size;
  if (!parse_field(header, size_field, 10, &size))
    return fail("bad size field in member header");
  if (!parse_field(header, date_field, 10, &date))
    return fail("bad date field in member header");
  if (size > file_size - position - header_size)
    return fail("member data runs past the end of the file");
  // Owner, group and mode are not used for anything; tolerate oddities.
  parse_field(header, owner_field, 10, &owner);
  parse_field(header, group_field, 10, &group);
  parse_field(header, mode_field, 8, &mode);
  *m = {"",
        false,
        position,
        position + header_size,
        static_cast<long>(size),
        date,
        static_cast<long>(owner),
        static_cast<long>(group),
        static_cast<long>(mode)};
  std::string field = trimmed_name_field(header);
  *is_table = field == "//" || field == "ARFILENAMES/";
  return read_name(header, m);
}

}  // namespace

long archive_scan(const char *archive,
                  const std::function<long(const archive_member &)> &visit,
                  std::string *why) {
  file_handle f(fopen(archive, "rb"));
  if (!f) return archive_cannot_open;
  struct stat status;
  char magic[sizeof archive_magic - 1];
  if (fstat(fileno(f.get()), &status) != 0 ||
      fread(magic, 1, sizeof magic, f.get()) != sizeof magic ||
      memcmp(magic, archive_magic, sizeof magic) != 0) {
    if (why) *why = "no archive header";
    return archive_invalid;
  }
  scan s;
  s.file = f.get();
  s.file_size = static_cast<long>(status.st_size);
  long position = sizeof magic;
  for (;;) {
    archive_member m;
    bool is_table = false;
    long result = s.read_member(position, &m, &is_table);
    if (result == 1) return 0;
    if (result == 0) result = visit(m);
    if (result == 0 && is_table && !s.read_name_table(m))
      result = s.fail("truncated name table");
    if (result != 0) {
      if (result == archive_invalid && why) *why = s.why;
      return result;
    }
    position = m.data_position + m.size;
    position += position & 1;
  }
}
