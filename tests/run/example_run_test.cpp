// Whole runs of the example network as shipped (examples/network), fed the answers files
// beside it: vokrecon_boot on params.txt (NBOOT 20) and vokrecon_field, which holds no
// bootstrap replications, on params_field.txt (NBOOT 0). Both end normally, each with the
// reconstruction table of its layout: bootstrap limits for the boot program, parametric
// prediction intervals for the field program. params_field.txt is params.txt with NBOOT 0
// and nothing else changed, so the two programs run the same reconstruction.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run/run_helpers.hpp"

namespace {

namespace fs = std::filesystem;
using vok::test::lines_of;
using vok::test::read_file;
using vok::test::run_program;
using vok::test::ScratchDir;

const fs::path example = fs::path(VOK_SOURCE_DIR) / "examples" / "network";

// Columns 86-93 of a runtime parameters line: NBOOT.
constexpr std::size_t nboot_at = 85, nboot_len = 8;

TEST(ExampleRun, BothProgramsRunTheShippedExample) {
  struct Case {
    const char *program, *exe, *answers, *nboot, *table_column;
  } cases[] = {
      {"vokrecon_boot", VOK_BOOT_EXE, "answers.txt", "      20", "MED_REC"},
      {"vokrecon_field", VOK_FIELD_EXE, "answers_field.txt", "       0", "PREDINT"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.program);
    ScratchDir dir;
    for (const auto &e : fs::directory_iterator(example))
      fs::copy_file(e.path(), dir.path() / e.path().filename());
    const std::string params_name = lines_of(read_file(example / c.answers)).back();
    const auto params = lines_of(read_file(example / params_name));
    ASSERT_GE(params.size(), 20u);
    EXPECT_EQ(params[19].substr(nboot_at, nboot_len), c.nboot);

    const auto r = run_program(c.exe, dir, read_file(example / c.answers));
    EXPECT_EQ(r.status, 0) << r.out;
    const auto out = lines_of(r.out);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back(), "*** Exit VOK_r4k1m7x_ZADovi ***");
    const std::string table = read_file(
        dir.path() / "GP#1_40.00N_110.00W_JJA_PDSI_00100_012_90cl_1.00wgt_noAR_recon.txt");
    EXPECT_NE(table.substr(0, table.find('\n')).find(c.table_column), std::string::npos);
  }
  // The field program's parameter file is the example's with NBOOT 0, line for line.
  auto boot = lines_of(read_file(example / "params.txt"));
  const auto field = lines_of(read_file(example / "params_field.txt"));
  ASSERT_EQ(boot.size(), field.size());
  boot[19].replace(nboot_at, nboot_len, "       0");
  EXPECT_EQ(boot, field);
}

} // namespace
