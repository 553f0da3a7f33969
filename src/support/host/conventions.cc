// The two hosts' conventions as data; host() picks the one built for.
#include "support/host/host.h"

const host_conventions &windows_conventions() {
  static const host_conventions conventions = {"Windows32",
                                               /*backslash_separates=*/true,
                                               /*drive_letters=*/true,
                                               /*path_list_separator=*/';',
                                               /*fold_path_name_case=*/true,
                                               /*strip_exe_suffix=*/true,
                                               /*one_second_times=*/true,
                                               /*default_shell=*/"sh.exe",
                                               /*archive_flags=*/"rv"};
  return conventions;
}

const host_conventions &posix_conventions() {
  static const host_conventions conventions = {ZUV_HOST_NAME,
                                               /*backslash_separates=*/false,
                                               /*drive_letters=*/false,
                                               /*path_list_separator=*/':',
                                               /*fold_path_name_case=*/false,
                                               /*strip_exe_suffix=*/false,
                                               /*one_second_times=*/false,
                                               /*default_shell=*/"/bin/sh",
                                               /*archive_flags=*/"rvU"};
  return conventions;
}
