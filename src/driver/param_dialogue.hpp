// Parameter-file dialogue: builds a runtime parameter file by question and answer,
// and the climate-mask help shown from it.
#pragma once
#include <string_view>

namespace vok {

// Asks for every fixed line of a runtime parameter file and for one runtime parameters
// line per Test, and writes them to `unit`, which it opens on `file` (status "UNKNOWN": a
// file of that name is replaced) once the climate field file, the coordinate file and the
// header list are named; lines 1 to 6 are written then, every later line as soon as it is
// answered. An input name that is `file` (the same file, through a link or another path) is
// refused and asked again. The inputs named, with the chronology files the header list leads
// to, are registered with the record layer before the open, so the open refuses `file` when
// it is one of them. `replication_limit` is the build's bootstrap capacity plus one; an
// NBOOT reply must satisfy |NBOOT| <= replication_limit - 1.
// "/" at a question ends the run as a quit; end of input ends it as quit_eof. Lines
// already written stay in the file; before the open nothing is written and a file under
// `file` is left as it was. A file that cannot be created ends the run with the fatal exit.
void mkparm(int unit, std::string_view file, int replication_limit);

// Writes the climate-mask help to the console.
void maskhp();

} // namespace vok
