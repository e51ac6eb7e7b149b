// The atom numbers on the command line and the names of the files written
// per atom: what the projected modes share.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "atomnumber.h"
#include "moderun.h"

namespace spectal {

// Reads command-line argument i as an atom number into `slot`. An argument
// of blanks only ends the run with the end-of-file diagnostic.
AtomReading readatomarg(const Command& cmd, int i, std::int32_t& slot);

// An atom number is valid from 1 to NATOM.
inline bool inrange(std::int32_t atom, std::int32_t NATOM) { return atom >= 1 && atom <= NATOM; }

// The atom number with at least three digits: "002", "999", "1000".
std::string SUFFIX(std::int32_t atom);

// "iLDOS" + SUFFIX, or a given name (trailing blanks dropped) + SUFFIX.
std::string atomfilename(std::int32_t atom);
std::string atomfilename(std::string_view given, std::int32_t atom);

}  // namespace spectal
