#pragma once

#include <string>
#include <string_view>
#include <vector>

// Splits one record of the list file into its fields.
std::vector<std::string> ParseCSVLine(const std::string& s);

// The same split as ParseCSVLine, as views into s, into a list the caller reuses; for readers
// that handle many records and want no allocation per field.
void ParseCSVFields(std::string_view s, std::vector<std::string_view>& fields);

// The source with every occurrence of find replaced, left to right, without overlap.
std::string ReplaceAll(const std::string& find, const std::string& replacement, const std::string& source);

// Only A..Z and a..z change case; every other byte stays as it is.
std::string AsciiUpperCase(std::string s);
std::string AsciiLowerCase(std::string s);
