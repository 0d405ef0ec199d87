// Parameter-file dialogue: builds a runtime parameter file by question and answer,
// and the climate-mask help shown from it.
#pragma once
#include <string_view>

namespace vok {

// Asks for every fixed line of a runtime parameter file and for one runtime parameters
// line per Test, and writes them to `unit`, which it opens on a temporary file beside `file`
// once the climate field file, the coordinate file and the header list are named; lines 1
// to 6 are written then, every later line as soon as it is answered. When the dialogue is
// complete the temporary takes the name `file`, replacing what stands there (a link is
// replaced, never written through), and `unit` is rewound for the file to be read back.
// An input name that leads to `file` (its name, another path to it, a link leading to it,
// and a chronology file the header list leads to) would be replaced by it: the run ends with
// a message (validation stop) before anything is written. Where `file` is itself a link to
// an input, or a hard link of one, the input is accepted. `replication_limit` is the build's
// bootstrap capacity plus one; an NBOOT reply must satisfy |NBOOT| <= replication_limit - 1.
// "/" at a question ends the run as a quit; end of input ends it as quit_eof; a file that
// cannot be created or written takes the fatal exit. On every such end the temporary is
// deleted and a file under `file` is left as it was.
void mkparm(int unit, std::string_view file, int replication_limit);

// Writes the climate-mask help to the console.
void maskhp();

} // namespace vok
