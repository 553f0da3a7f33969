// Names of archive members, «archive(member)».  Every part of the program
// (the reader, the update engine, the recipes' automatic variables) asks
// here, so they agree on which names are members and how they split.
#pragma once
#include <string>

// Splits «archive(member)» into its two names; false for any other name.
// The '(' that opens the member is the first one after the name's first
// character, so the archive name is never empty: «(a(b)» is the member «b»
// of the archive «(a».  An empty member («lib()») is not a member name.
// Either output may be null.
bool split_archive_member(const char *name, std::string *archive,
                          std::string *member);

// Whether the member part is itself parenthesised, «lib((symbol))»: the
// form that names a member by a symbol it defines, which is not supported.
bool is_symbol_member(const std::string &member);
