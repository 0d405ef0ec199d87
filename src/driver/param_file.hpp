#pragma once
// The runtime parameter file: its choice (an existing file or one built by the dialogue),
// the reading, checking and echo of its eighteen fixed lines, and the decoding of the
// climate mask into the season of the run.
#include <array>
#include <string>
#include <string_view>

#include "driver/input_lists.hpp"
#include "driver/limits.hpp"
#include "driver/run_settings.hpp"
#include "driver/run_state.hpp"

namespace vok {

// Name of the parameter file the dialogue writes.
inline constexpr const char *dialogue_param_file = "VOK_r4k1m7x_Params_File.txt";

// Climate mask decoded: the first run of selected positions (characters other than a
// blank and "0") is the season; its last character says mean ("1", "3") or sum ("2").
struct MaskDecoding {
  enum class Fault {
    none,
    no_month, // no position selected
    bad_end   // the selected run ends on a character other than 1, 2 or 3
  };
  int tmo = 0;          // non-blank positions of the 24
  int ism = 0;          // first selected position
  int iem = 0;          // last selected position
  int nmo = 0;          // selected positions in the first run
  float divisor = 0.0f; // nmo for a mean, 1.0 for a sum
  Fault fault = Fault::none;
};

// Decodes a climate mask (the first 24 characters count; a shorter mask is padded with
// blanks). A run that reaches position 24 ends there.
MaskDecoding decode_mask(std::string_view mask);

// Season code of a decoded mask: a month code for one month, else built from the letter
// row (40 characters) at the first and last selected positions: "J2J", "JJA", "M5S",
// "OtS". `month_codes` holds "JAN".."DEC" in entries 0..11.
std::string season_code(std::string_view letter_row, const MaskDecoding &m,
                        const std::array<std::string, 13> &month_codes);

// Asks whether to use an existing parameter file and opens it on unit 8, or builds one
// with the dialogue, which opens unit 8 on dialogue_param_file. "/" quits (RunEnd quit); a name
// that fails twice in the run ends it with the fatal exit.
void choose_param_file(const Limits &lim);

// Reads, checks and echoes fixed lines 1 to 18 of the parameter file open on unit 8 into
// `rs`, opening the climate field file on unit 9 and reading the coordinate and header
// lists between lines 5 and 7; stores the season code as month code 13 of `st`. Leaves
// unit 8 at line 19. Every fault ends the run: a missing file or unreadable line with
// the fatal exit, an inadmissible value with the validation stop, too many points or
// headers with the limit exit, header errors with the normal end.
void rdparm(RunState &st, RunSettings &rs, InputLists &lists);

} // namespace vok
