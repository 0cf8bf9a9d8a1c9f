#pragma once
// The program's version, one string for the whole build: the project's
// version, and when built from a git checkout "+g" and the commit, with
// ".dirty" when tracked files had changes ("0.1.0+g1a2b3c4"). Both programs
// print it for --version and every result's audit names it.

namespace mixalys {

const char* ProgramVersion();

}  // namespace mixalys
