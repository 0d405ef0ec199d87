// Parameter-file dialogue: builds a runtime parameter file by question and answer,
// and the climate-mask help shown from it.
#pragma once

namespace vok {

// Asks for every fixed line of a runtime parameter file and for one runtime parameters
// line per Test, writing each line to `unit` (already opened by the caller) as soon as
// it is answered. `replication_limit` is the build's bootstrap capacity plus one; an
// NBOOT reply must satisfy |NBOOT| <= replication_limit - 1.
// "/" at a question ends the run as a quit; end of input ends it as quit_eof. Lines
// already written stay in the file.
void mkparm(int unit, int replication_limit);

// Writes the climate-mask help to the console.
void maskhp();

} // namespace vok
