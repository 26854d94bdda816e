// Where the reference tables shipped with the program are found, so the program can install
// them into a data folder that lacks them (it is its own installer).
#pragma once

#include <string>

namespace kardo::shell {

// The folder of the shipped reference tables (the one holding tables.tsv): an installed
// program's share/kardo/data beside its bin/ folder, a data/ folder beside the program, or the
// source tree's data/ the program was built from. Empty when none of them holds the tables.
std::string reference_data_folder();

}  // namespace kardo::shell
