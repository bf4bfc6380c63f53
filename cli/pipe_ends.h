// Standard input as IN and standard output as OUT ("-"), through temporary files.
//
// Standard input is copied into a temporary file before the render, block by block:
// the audio library opens streams by path, and a file's length must be known to
// check the changes against it; memory stays the same whatever the input's length.
// Standard output gets the rendered WAV only once the render has succeeded: a WAV
// header holds the data's length, which a pipe cannot go back to fill in, and a
// failed render must leave nothing half-written for the next program.
#pragma once

#include <string>

#include "staged_file.h"

namespace cli {

// The name that stands for standard input (as IN) or output (as OUT).
inline constexpr const char* kStandardStream = "-";

// A target in the temporary folder ($TMPDIR or /tmp) for a StagedFile that is never
// put in place: it is removed when done with, also on SIGINT, SIGTERM and SIGHUP, and
// by a later run if the program is killed.
std::string TemporaryTarget();

// Standard input copied whole into a temporary file, removed with this object.
class SpooledInput {
 public:
  SpooledInput();  // fails naming standard input
  const std::string& Path() const { return file_.Temporary(); }

 private:
  StagedFile file_;
};

// Copies the completed `file` to standard output; fails naming standard output. A
// reader that has gone away is a failure, not a signal that ends the program.
void CopyToStandardOutput(StagedFile& file);

}  // namespace cli
