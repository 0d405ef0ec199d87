// Fuzz target for the runtime parameter file, coordinate file and header list readers.
// The input holds three texts separated by the byte 0x01: the parameter file, the
// coordinate file and the header list. They are written as p.txt, c.txt and h.txt in a
// scratch folder (the parameter file names them, and f.txt, the climate field file that
// always exists) and read by rdparm with tiny capacity limits. Every way the reading can
// end is a RunEnd; anything else, or settings that break what the readers promise, is a
// finding. A crash leaves its input in the scratch folder, the working folder then.
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "datafiles/record_layer.hpp"
#include "datafiles/run_end.hpp"
#include "driver/input_lists.hpp"
#include "driver/param_file.hpp"
#include "driver/run_settings.hpp"
#include "driver/run_state.hpp"
#include "driver/startup.hpp"

namespace {

constexpr vok::Limits tiny{4, 180, 2100, 4, 30, 0, 10};

// The scratch folder, and the working folder to return to after each input (libFuzzer
// keeps its corpus by relative names).
std::string scratch;
std::string home;

void put(const char *name, const std::string &text) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out << text;
}

void check(bool ok) {
  if (!ok)
    __builtin_trap();
}

// Checks what a successful reading promises.
void check_settings(const vok::RunSettings &rs, const vok::InputLists &lists) {
  check(rs.cal_first <= rs.cal_last && rs.ver_first <= rs.ver_last);
  check(rs.nmo >= 1 && rs.ism >= 1 && rs.iem == rs.ism + rs.nmo - 1 && rs.iem <= 24);
  check(rs.tmo >= rs.nmo && rs.tmo <= 24);
  check(rs.divisor == 1.0f || rs.divisor == static_cast<float>(rs.nmo));
  check(rs.season.size() == 3 && rs.mask.size() == 24 && rs.letter_row.size() == 40);
  check(rs.order_choice >= 1 && rs.order_choice <= 3);
  check(rs.min_nest_corr >= 0.0f && rs.min_nest_corr <= 1.0f);
  check(rs.stab_period <= 0 || rs.stab_period >= 100);
  check(rs.power_switch == (rs.power == "YES" ? 1 : 0));
  check(!(rs.power == "YES" && rs.anomalies == "YES"));
  check(rs.ar_period == vok::ArPeriod::calibration || rs.ar_period == vok::ArPeriod::entire);

  const vok::GridList &g = lists.grid;
  check(g.count() >= 1 && g.count() <= tiny.mxg);
  check(g.process.size() >= 1 && g.process.size() <= g.count());
  for (int k = 1; k <= g.count(); ++k)
    check(std::fabs(g.points(k).lat) <= 90.0f && std::fabs(g.points(k).lon) <= 360.0f);
  for (int j = 1; j <= g.process.size(); ++j)
    check(g.process(j) >= 1 && g.process(j) <= g.count() &&
          (j == 1 || g.process(j) > g.process(j - 1)));

  const vok::HeaderTable &h = lists.headers;
  check(h.count() >= 1 && h.count() <= tiny.mxs);
  check(h.working.rows() == tiny.mxs + 1);
  for (int i = 1; i <= h.count(); ++i) {
    check(h.records(i).text.size() == 90 && h.records(i).site.size() == 90);
    check(h.working.first(i) == h.records(i).first_year);
  }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  char tmpl[] = "/tmp/vokfuzz_params_XXXXXX";
  char cwd[4096];
  if (::mkdtemp(tmpl) == nullptr || ::getcwd(cwd, sizeof cwd) == nullptr)
    std::abort();
  scratch = tmpl;
  home = cwd;
  put((scratch + "/f.txt").c_str(), "GP0001\n 1901   1.00\n");
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(scratch, ec);
  });
  static std::FILE *null_in = std::fopen("/dev/null", "r");
  static std::FILE *null_out = std::fopen("/dev/null", "w");
  vok::rl::set_console(null_in, null_out);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string in(reinterpret_cast<const char *>(data), size);
  if (::chdir(scratch.c_str()) != 0)
    std::abort();
  const std::size_t a = in.find('\x01');
  const std::size_t b = a == std::string::npos ? a : in.find('\x01', a + 1);
  put("p.txt", in.substr(0, a));
  put("c.txt", a == std::string::npos ? std::string() : in.substr(a + 1, b - a - 1));
  put("h.txt", b == std::string::npos ? std::string() : in.substr(b + 1));

  vok::RunState st;
  vok::init_run_state(st);
  st.lim = tiny;
  vok::RunSettings rs;
  vok::InputLists lists;
  check(vok::rl::open(8, "p.txt", vok::rl::Status::old));
  try {
    vok::rdparm(st, rs, lists);
    check_settings(rs, lists);
    check(st.month_codes[12] == rs.season);
  } catch (const vok::RunEnd &) {
  }
  vok::rl::close_all();
  if (::chdir(home.c_str()) != 0)
    std::abort();
  return 0;
}
