// Tests of the formatted record layer.
//
// The tables of records and reads were produced by gfortran with
// tests/oracles/record_layer_oracle.f90 (see tests/oracles/README.md): each row says what
// gfortran writes for a format and its items, or what it reads from a file under a format.
// The other tests exercise units, files and the console through scratch files.
#include "datafiles/record_layer.hpp"
#include "datafiles/run_end.hpp"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <csignal>
#include <functional>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "support/test_support.hpp"

namespace {

namespace rl = vok::rl;
namespace fs = std::filesystem;
using rs = vok::rl::ReadStatus;
using vok::test::ConsoleCapture;
using vok::test::read_file;
using vok::test::ScratchDir;
using vok::test::write_file;

constexpr float kNaNf = std::numeric_limits<float>::quiet_NaN();
constexpr float kInff = std::numeric_limits<float>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Sentinels the read targets start from (the oracle uses the same ones).
constexpr int kSentI = -77777;
constexpr float kSentF = -7777.0f;
constexpr double kSentD = -7777.0;
constexpr char kSentC = '#';

// ---- helpers -----------------------------------------------------------------------

std::string gtest_name(int index, const char *name) {
  std::string s = "c" + std::to_string(index) + "_";
  for (const char *p = name; *p; ++p)
    s += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return s;
}

std::string crlf(const std::string &records) {
  std::string s;
  for (char c : records) {
    if (c == '\n')
      s += '\r';
    s += c;
  }
  return s + "\r\n";
}

// ---- oracle tables -------------------------------------------------------------------

struct WriteCase {
  const char *name;
  const char *fmt;
  std::vector<rl::OutItem> items;
  std::string records;
};

struct IwriteCase {
  const char *name;
  const char *fmt;
  std::vector<rl::OutItem> items;
  int len;
  std::string value;
};

// An expected target value; its type is the type of the target (a string of length n is
// a CHARACTER*n target).
using Val = std::variant<int, float, double, std::string>;

struct ReadCase {
  const char *name;
  std::string content; // the file, byte for byte
  const char *fmt;
  std::vector<Val> expected;
  rs status;
  int assigned; // -1: not a leading run (null values), not checked
  bool cont;    // reads on from the file the row before left open
};

// clang-format off
const std::vector<WriteCase> &write_cases() {
  static const std::vector<WriteCase> rows = {
// BEGIN write_cases
    {"termination in a repeated group", "(18x,2i5,1x,6(f9.3,a))", rl::out_items(101, 1990, 5.120000243E-01f, "*", -2.500000000E-01f, " ", 1.250000000E+01f, "**", 3.000000000E+00f, ""), "                    101 1990     0.512*   -0.250    12.500**    3.000"},
    {"literal after the last item", "(i3,' units')", rl::out_items(7), "  7 units"},
    {"literal before the unused descriptor", "(i3,' a',i3,' b')", rl::out_items(7), "  7 a"},
    {"large repeat count", "(' YEAR',i7,999i8)", rl::out_items(1, 2, 3), " YEAR      1       2       3"},
    {"nest mask with 31 values", "(/1x,'Grid point: ',i5,3x,'First NestMask: ',30i2/(37x,30i2))", rl::out_items(4711, 1, 1, 1, 0, 2, 0, 1, 1, 1, 0, 2, 0, 1, 1, 1, 0, 2, 0, 1, 1, 1, 0, 2, 0, 1, 1, 1, 0, 2, 0), "\n Grid point:  4711   First NestMask:  1 1 1 0 2 0 1 1 1 0 2 0 1 1 1 0 2 0 1 1 1 0 2 0 1 1 1 0 2 0\n"},
    {"nest mask with 32 values", "(/1x,'Grid point: ',i5,3x,'First NestMask: ',30i2/(37x,30i2))", rl::out_items(4711, 1, 1, 1, 0, 2, 0, 1, 1, 1, 0, 2, 0, 1, 1, 1, 0, 2, 0, 1, 1, 1, 0, 2, 0, 1, 1, 1, 0, 2, 0, 1), "\n Grid point:  4711   First NestMask:  1 1 1 0 2 0 1 1 1 0 2 0 1 1 1 0 2 0 1 1 1 0 2 0 1 1 1 0 2 0\n                                      1"},
    {"nest mask with 62 values", "(/1x,'Grid point: ',i5,3x,'First NestMask: ',30i2/(37x,30i2))", rl::out_items(4711, 1, 1, 1, 0, 2, 0, 1, 1, 1, 0, 2, 0, 1, 1, 1, 0, 2, 0, 1, 1, 1, 0, 2, 0, 1, 1, 1, 0, 2, 0, 1, 1, 1, 0, 2, 0, 1, 1, 1, 0, 2, 0, 1, 1, 1, 0, 2, 0, 1, 1, 1, 0, 2, 0, 1, 1, 1, 0, 2, 0, 1), "\n Grid point:  4711   First NestMask:  1 1 1 0 2 0 1 1 1 0 2 0 1 1 1 0 2 0 1 1 1 0 2 0 1 1 1 0 2 0\n                                      1 1 1 0 2 0 1 1 1 0 2 0 1 1 1 0 2 0 1 1 1 0 2 0 1 1 1 0 2 0\n                                      1"},
    {"climate line with 26 values", "(1x,i4,12f7.2)", rl::out_items(1901, -6.630000114E+00f, -5.260000229E+00f, -3.890000105E+00f, -2.519999981E+00f, -1.149999976E+00f, 2.199999988E-01f, 1.590000033E+00f, 2.960000038E+00f, 4.329999924E+00f, 5.699999809E+00f, 7.070000172E+00f, 8.439999580E+00f, 1902, -1.688999939E+01f, -1.377999973E+01f, -1.067000008E+01f, -7.559999943E+00f, -4.449999809E+00f, -1.340000033E+00f, 1.769999981E+00f, 4.880000114E+00f, 7.989999771E+00f, 1.110000038E+01f, 1.421000004E+01f, 1.731999969E+01f), " 1901  -6.63  -5.26  -3.89  -2.52  -1.15   0.22   1.59   2.96   4.33   5.70   7.07   8.44\n 1902 -16.89 -13.78 -10.67  -7.56  -4.45  -1.34   1.77   4.88   7.99  11.10  14.21  17.32"},
    {"reversion to a nested group", "((7x,'/',6(i5,1x,i5,' /')))", rl::out_items(1610, 1620, 1630, 1640, 1650, 1660, 1670, 1680, 1690, 1700, 1710, 1720, 1730, 1740), "       / 1610  1620 / 1630  1640 / 1650  1660 / 1670  1680 / 1690  1700 / 1710  1720 /\n       / 1730  1740 /"},
    {"reverted group keeps its repeat", "(i2,2(1x,i1))", rl::out_items(1, 2, 3, 4, 5, 6, 7), " 1 2 3\n 4 5\n 6 7"},
    {"T96 after a short text", "(a,T96,'!climate field read format')", rl::out_items("(1x,i4,12f7.2)"), "(1x,i4,12f7.2)                                                                                 !climate field read format"},
    {"T96 over a long text", "(a,T96,'!climate field read format')", rl::out_items("ABCDEFGHI1ABCDEFGHI2ABCDEFGHI3ABCDEFGHI4ABCDEFGHI5ABCDEFGHI6ABCDEFGHI7ABCDEFGHI8ABCDEFGHI9ABCDEFGHI0"), "ABCDEFGHI1ABCDEFGHI2ABCDEFGHI3ABCDEFGHI4ABCDEFGHI5ABCDEFGHI6ABCDEFGHI7ABCDEFGHI8ABCDEFGHI9ABCDE!climate field read format"},
    {"T96 over a long text, short literal", "(a,T96,'!c')", rl::out_items("ABCDEFGHI1ABCDEFGHI2ABCDEFGHI3ABCDEFGHI4ABCDEFGHI5ABCDEFGHI6ABCDEFGHI7ABCDEFGHI8ABCDEFGHI9ABCDEFGHI0"), "ABCDEFGHI1ABCDEFGHI2ABCDEFGHI3ABCDEFGHI4ABCDEFGHI5ABCDEFGHI6ABCDEFGHI7ABCDEFGHI8ABCDEFGHI9ABCDE!cHI0"},
    {"T right after a group", "(2(2x,i8),t23,a)", rl::out_items(12, -345, "TREE.CRN"), "        12      -345  TREE.CRN"},
    {"menu line", "(t2,'[ 1] TREE-RING SEARCH RADIUS',t35,i5,t48,a)", rl::out_items(500, "(km)"), " [ 1] TREE-RING SEARCH RADIUS       500        (km)"},
    {"T left over text", "(a,t3,'XY')", rl::out_items("abcdef"), "abXYef"},
    {"T left then X", "(a,t2,1x,'Z')", rl::out_items("abcd"), "abZd"},
    {"T left before the end", "(t10,'A',t5,'B')", rl::out_items(), "    B    A"},
    {"T right, then left to column 1", "(t20,'E',t1,'S')", rl::out_items(), "S                  E"},
    {"trailing X", "(i2,5x)", rl::out_items(1), " 1"},
    {"trailing T", "(a,t20)", rl::out_items("ab"), "ab"},
    {"leading X", "(5x,a)", rl::out_items("ab"), "     ab"},
    {"literals after T past the items", "(I6,F7.2,F8.2,2x,a3,i5,3i6,5i5,T93,'---  NO TREE RINGS PASSED SCREENING, ','SEARCH RADIUS INCREASED BY 500 KM  ---')", rl::out_items(17, 3.525000000E+01f, -1.107500000E+02f, "JUL", 1, 1901, 1902, 1903, 1904, 1905, 1906, 1907, 1908), "    17  35.25 -110.75  JUL    1  1901  1902  1903 1904 1905 1906 1907 1908                  ---  NO TREE RINGS PASSED SCREENING, SEARCH RADIUS INCREASED BY 500 KM  ---"},
    {"tie below, float", "(f5.2)", rl::out_items(1.250000000E-01f), " 0.12"},
    {"tie below, double", "(f5.2)", rl::out_items(1.25000000000000000E-001), " 0.12"},
    {"tie to even 2", "(f3.0)", rl::out_items(2.500000000E+00f), " 2."},
    {"tie to even 4", "(f3.0)", rl::out_items(3.500000000E+00f), " 4."},
    {"tie 0.0625", "(f6.3)", rl::out_items(6.250000000E-02f), " 0.062"},
    {"tie 0.375", "(f5.2)", rl::out_items(3.750000000E-01f), " 0.38"},
    {"0.15 float", "(f4.1)", rl::out_items(1.500000060E-01f), " 0.2"},
    {"0.15 double", "(f4.1)", rl::out_items(1.49999999999999994E-001), " 0.1"},
    {"2.675 float is below the tie", "(f5.2)", rl::out_items(2.674999952E+00f), " 2.67"},
    {"1.005 double is below the tie", "(f5.2)", rl::out_items(1.00499999999999989E+000), " 1.00"},
    {"0.35 float is below the tie", "(f4.1)", rl::out_items(3.499999940E-01f), " 0.3"},
    {"0.45 float is above the tie", "(f4.1)", rl::out_items(4.499999881E-01f), " 0.4"},
    {"0.1 float", "(f12.9)", rl::out_items(1.000000015E-01f), " 0.100000001"},
    {"0.1 double", "(f12.9)", rl::out_items(1.00000000000000006E-001), " 0.100000000"},
    {"16777217 float", "(f12.1)", rl::out_items(1.677721600E+07f), "  16777216.0"},
    {"16777217 double", "(f12.1)", rl::out_items(1.67772170000000000E+007), "  16777217.0"},
    {"123456.789 float", "(f12.3)", rl::out_items(1.234567891E+05f), "  123456.789"},
    {"minus zero after rounding", "(f6.2)", rl::out_items(-1.000000047E-03f), " -0.00"},
    {"minus zero, no room for the zero", "(f4.2)", rl::out_items(-1.000000047E-03f), "-.00"},
    {"negative zero", "(f8.3)", rl::out_items(-0.000000000E+00f), "  -0.000"},
    {"zero", "(f8.3)", rl::out_items(0.000000000E+00f), "   0.000"},
    {"0.5 in f3.2", "(f3.2)", rl::out_items(5.000000000E-01f), ".50"},
    {"0.5 in f4.2", "(f4.2)", rl::out_items(5.000000000E-01f), "0.50"},
    {"-0.5 in f3.2", "(f3.2)", rl::out_items(-5.000000000E-01f), "***"},
    {"-0.5 in f4.2", "(f4.2)", rl::out_items(-5.000000000E-01f), "-.50"},
    {"-0.5 in f5.2", "(f5.2)", rl::out_items(-5.000000000E-01f), "-0.50"},
    {"0.05 in f4.2", "(f4.2)", rl::out_items(5.000000075E-02f), "0.05"},
    {"f11.0", "(f11.0)", rl::out_items(1.23456789000000000E+008), " 123456789."},
    {"f11.0 small negative", "(f11.0)", rl::out_items(-4.000000060E-01f), "        -0."},
    {"f7.0 12.5", "(f7.0)", rl::out_items(1.250000000E+01f), "    12."},
    {"f7.0 13.5", "(f7.0)", rl::out_items(1.350000000E+01f), "    14."},
    {"f7.0 -12.5", "(f7.0)", rl::out_items(-1.250000000E+01f), "   -12."},
    {"f3.0 zero", "(f3.0)", rl::out_items(0.000000000E+00f), " 0."},
    {"f2.0 0.4", "(f2.0)", rl::out_items(4.000000060E-01f), "0."},
    {"f1.0 zero", "(f1.0)", rl::out_items(0.000000000E+00f), "*"},
    {"missing code", "(f8.3)", rl::out_items(-9.989999771E+00f), "  -9.990"},
    {"missing code 99.99", "(f10.2)", rl::out_items(-9.998999786E+01f), "    -99.99"},
    {"too wide", "(f8.3)", rl::out_items(1.000000000E+06f), "********"},
    {"too wide after rounding", "(f8.3)", rl::out_items(9.99999998999999953E+004), "********"},
    {"fits after rounding", "(f8.3)", rl::out_items(-9.99999400000000037E+002), "-999.999"},
    {"rounds up a digit", "(f6.4)", rl::out_items(9.999600053E-01f), "1.0000"},
    {"rounds up, no room", "(f5.4)", rl::out_items(9.999600053E-01f), "*****"},
    {"large float", "(f10.2)", rl::out_items(1.000000000E+09f), "**********"},
    {"f20.15 double", "(f20.15)", rl::out_items(1.00000000000000006E-001), "   0.100000000000000"},
    {"NaN f8.3", "(f8.3)", rl::out_items(kNaNf), "     NaN"},
    {"Inf f8.3", "(f8.3)", rl::out_items(kInff), "Infinity"},
    {"-Inf f8.3", "(f8.3)", rl::out_items(-kInff), "    -Inf"},
    {"-Inf f9.3", "(f9.3)", rl::out_items(-kInff), "-Infinity"},
    {"Inf f3.0", "(f3.0)", rl::out_items(kInff), "Inf"},
    {"Inf f2.0", "(f2.0)", rl::out_items(kInff), "**"},
    {"-Inf f4.0", "(f4.0)", rl::out_items(-kInff), "-Inf"},
    {"-Inf f3.0", "(f3.0)", rl::out_items(-kInff), "***"},
    {"NaN f3.1", "(f3.1)", rl::out_items(kNaNf), "NaN"},
    {"NaN f2.0", "(f2.0)", rl::out_items(kNaNf), "**"},
    {"NaN double f8.3", "(f8.3)", rl::out_items(kNaN), "     NaN"},
    {"Inf double f10.2", "(f10.2)", rl::out_items(kInf), "  Infinity"},
    {"e14.7 zero", "(e14.7)", rl::out_items(0.000000000E+00f), " 0.0000000E+00"},
    {"e14.7 one", "(e14.7)", rl::out_items(1.000000000E+00f), " 0.1000000E+01"},
    {"e14.7 tiny negative", "(e14.7)", rl::out_items(-1.499999952E-20f), "-0.1500000E-19"},
    {"e14.7 large", "(e14.7)", rl::out_items(2.999999984E+25f), " 0.3000000E+26"},
    {"e14.7 three-digit exponent", "(e14.7)", rl::out_items(1.00000000000000002E+100), " 0.1000000+101"},
    {"e14.7 negative three-digit exponent", "(e14.7)", rl::out_items(-1.00000000000000002E-100), "-0.1000000E-99"},
    {"e14.7 rounds to next decade", "(e14.7)", rl::out_items(9.99999998999999917E+000), " 0.1000000E+02"},
    {"e14.7 0.1 double", "(e14.7)", rl::out_items(1.00000000000000006E-001), " 0.1000000E+00"},
    {"e14.7 0.1 float", "(e14.7)", rl::out_items(1.000000015E-01f), " 0.1000000E+00"},
    {"e9.2", "(e9.2)", rl::out_items(1.234560013E+02f), " 0.12E+03"},
    {"e8.2 negative", "(e8.2)", rl::out_items(-1.234560013E+02f), "-.12E+03"},
    {"e7.2 too narrow", "(e7.2)", rl::out_items(-1.234560013E+02f), "*******"},
    {"e14.7 NaN", "(e14.7)", rl::out_items(kNaNf), "           NaN"},
    {"e14.7 Inf", "(e14.7)", rl::out_items(kInff), "      Infinity"},
    {"two E fields", "(/1x,'in trimmed clo > chi. see? ',2e14.7)", rl::out_items(2.500000000E+00f, -9.999999747E-05f), "\n in trimmed clo > chi. see?  0.2500000E+01-0.1000000E-03"},
    {"i3 -5", "(i3)", rl::out_items(-5), " -5"},
    {"i3 -99", "(i3)", rl::out_items(-99), "-99"},
    {"i3 -100", "(i3)", rl::out_items(-100), "***"},
    {"i3 999", "(i3)", rl::out_items(999), "999"},
    {"i4 12345", "(i4)", rl::out_items(12345), "****"},
    {"i2 -10", "(i2)", rl::out_items(-10), "**"},
    {"i1 zero", "(i1)", rl::out_items(0), "0"},
    {"i1 -1", "(i1)", rl::out_items(-1), "*"},
    {"i5 zero", "(i5)", rl::out_items(0), "    0"},
    {"i8 large negative", "(i8)", rl::out_items(-2147483647), "********"},
    {"a without width", "(a)", rl::out_items("hello world"), "hello world"},
    {"a with an empty value", "(a)", rl::out_items(""), ""},
    {"a4 longer value", "(a4)", rl::out_items("ABCDEF"), "ABCD"},
    {"a4 shorter value", "(a4)", rl::out_items("AB"), "  AB"},
    {"a25", "(1x,a25,1x)", rl::out_items("CHAPROT"), "                   CHAPROT"},
    {"a1 of a longer value", "(a1)", rl::out_items("XYZ"), "X"},
    {"24 a1", "(1x,24a1)", rl::out_items("J", "F", "M", "A", "M", "J", "J", "A", "S", "O", "N", "D", "j", "f", "m", "a", "m", "j", "j", "a", "s", "o", "n", "d"), " JFMAMJJASONDjfmamjjasond"},
    {"a, a and integers", "(1x,a,5x,a,2x,6i6)", rl::out_items("PK001", "CHAPROT", 111, 222, 333, 444, 555, 666), " PK001     CHAPROT     111   222   333   444   555   666"},
    {"prompt", "(1x,'Scan headers against the chronologies? y/<n>',t50,'==> ',$)", rl::out_items(), " Scan headers against the chronologies? y/<n>    ==> "},
    {"prompt after an empty record", "(/1x,'Create tree-ring chronology headers now? y/<n>',t50,'==> ',$)", rl::out_items(), "\n Create tree-ring chronology headers now? y/<n>  ==> "},
    {"prompt at column 35", "(1x,'           Enter the minutes ',t35,'==> ',$)", rl::out_items(), "            Enter the minutes     ==> "},
    {"leading slash", "(/1x,a)", rl::out_items("hello"), "\n hello"},
    {"line of =", "(/1x,99('='))", rl::out_items(), "\n ==================================================================================================="},
    {"line of = and a trailing slash", "(/1x,99('=')/)", rl::out_items(), "\n ===================================================================================================\n"},
    {"slashes around a literal", "(/'   ==> NO TREE RINGS PASSED SCREENING, SO ENLARGE SEARCH RADIUS BY 500 KM AND TRY AGAIN!'/)", rl::out_items(), "\n   ==> NO TREE RINGS PASSED SCREENING, SO ENLARGE SEARCH RADIUS BY 500 KM AND TRY AGAIN!\n"},
    {"one blank", "(' ')", rl::out_items(), " "},
    {"two slashes only", "(//)", rl::out_items(), "\n\n"},
    {"slash after the last item", "(1x,'Grid point: ',i5/)", rl::out_items(7), " Grid point:     7\n"},
    {"double slash", "(/10x,'*** ERROR READING TREE-RING DATA ***'//1x,'SERIES # ',I3,2x,'LINE # ',i3,2x,a)", rl::out_items(3, 12, "PK001 1900   123   456"), "\n          *** ERROR READING TREE-RING DATA ***\n\n SERIES #   3  LINE #  12  PK001 1900   123   456"},
    {"doubled apostrophe", "(1x,'It''s a ''test''')", rl::out_items(), " It's a 'test'"},
    {"blanks and upper case", "( 1X, I3 , F5.1 )", rl::out_items(42, -3.250000000E+00f), "  42 -3.2"},
    {"text after the closing parenthesis", "(a,f9.3,f10.1,i8,F8.2,F9.2,4X,a,4x,a))", rl::out_items("PK001", 1.500000000E+00f, -2.250000000E+00f, 30, 1.250000000E-01f, -7.500000000E+00f, "yes", "no"), "PK001    1.500      -2.2      30    0.12    -7.50    yes    no"},
    {"year and values", "(i5,1000f8.3)", rl::out_items(1950, 5.000000000E-01f, -9.989999771E+00f, 3.333333433E-01f), " 1950   0.500  -9.990   0.333"},
    {"format of F fields", "('(',i2,'f',i1,'.0)')", rl::out_items(12, 5), "(12f5.0)"},
    {"format of I fields", "('(',i2,'i',i1,')  ')", rl::out_items(10, 6), "(10i6)  "},
    {"internal i4 overflow", "(i4)", rl::out_items(12345), "****"},
// END write_cases
  };
  return rows;
}

const std::vector<IwriteCase> &iwrite_cases() {
  static const std::vector<IwriteCase> rows = {
// BEGIN iwrite_cases
    {"format into character*10", "('(',i2,'f',i1,'.0)')", rl::out_items(12, 5), 10, "(12f5.0)  "},
    {"overflow into character*4", "(i4)", rl::out_items(12345), 4, "****"},
    {"f8.3 into character*8", "(f8.3)", rl::out_items(1.500000000E+00f), 8, "   1.500"},
    {"padded to character*30", "(a,t10,i3)", rl::out_items("abc", 7), 30, "abc        7                  "},
// END iwrite_cases
  };
  return rows;
}

const std::vector<ReadCase> &read_cases() {
  static const std::vector<ReadCase> rows = {
// BEGIN read_cases
    {"header line", "PK    CHP1JU   JUEX   1640  1993   36 20    74 02   CHAPROT\n", "(21x,i5,2x,i4,1x,f4.0,f3.0,2x,f4.0,f3.0)", {1640,1993,3.600000000E+01f,2.000000000E+01f,7.400000000E+01f,2.000000000E+00f}, rs::ok, 6, false},
    {"short header line", "PK    CHP1JU   JUEX   1640  19\n", "(21x,i5,2x,i4,1x,f4.0,f3.0,2x,f4.0,f3.0)", {1640,19,0.000000000E+00f,0.000000000E+00f,0.000000000E+00f,0.000000000E+00f}, rs::ok, 6, false},
    {"blank line", "\n", "(21x,i5,2x,i4,1x,f4.0,f3.0,2x,f4.0,f3.0)", {0,0,0.000000000E+00f,0.000000000E+00f,0.000000000E+00f,0.000000000E+00f}, rs::ok, 6, false},
    {"letter in a numeric field", "PK    CHP1JU   JUEX   1640  1993   3X 20    74 02   CHAPROT\n", "(21x,i5,2x,i4,1x,f4.0,f3.0,2x,f4.0,f3.0)", {1640,1993,-7.777000000E+03f,-7.777000000E+03f,-7.777000000E+03f,-7.777000000E+03f}, rs::error, 2, false},  // Bad value during floating point read
    {"F: no point: scaled", "   12345\n", "(f8.3)", {1.234500027E+01f}, rs::ok, 1, false},
    {"F: with a point", "  1.5\n", "(f8.3)", {1.500000000E+00f}, rs::ok, 1, false},
    {"F: exponent E", "   1.5E2\n", "(f8.3)", {1.500000000E+02f}, rs::ok, 1, false},
    {"F: exponent e+", "  1.5e+2\n", "(f8.3)", {1.500000000E+02f}, rs::ok, 1, false},
    {"F: exponent D, no point", "    15D1\n", "(f8.3)", {1.500000060E-01f}, rs::ok, 1, false},
    {"F: exponent by sign", "   1.5+2\n", "(f8.3)", {1.500000000E+02f}, rs::ok, 1, false},
    {"F: negative with exponent", "  -1.5-1\n", "(f8.3)", {-1.500000060E-01f}, rs::ok, 1, false},
    {"F: blanks inside", "1 2\n", "(f8.3)", {1.200000010E-02f}, rs::ok, 1, false},
    {"F: all blank", "        \n", "(f8.3)", {0.000000000E+00f}, rs::ok, 1, false},
    {"F: sign only", "       -\n", "(f8.3)", {0.000000000E+00f}, rs::ok, 1, false},
    {"F: minus zero", "      -0\n", "(f8.3)", {-0.000000000E+00f}, rs::ok, 1, false},
    {"F: leading point", "     .5\n", "(f8.3)", {5.000000000E-01f}, rs::ok, 1, false},
    {"F: two points", "  1.5.2\n", "(f8.3)", {-7.777000000E+03f}, rs::error, 0, false},  // Bad value during floating point read
    {"F: letters", "     abc\n", "(f8.3)", {-7.777000000E+03f}, rs::error, 0, false},  // Bad value during floating point read
    {"F: eight digits", "12345678\n", "(f8.3)", {1.234567773E+04f}, rs::ok, 1, false},
    {"no point into double", "   12345\n", "(f8.3)", {1.23450000000000006E+001}, rs::ok, 1, false},
    {"0.1 into double", "  0.1\n", "(f8.3)", {1.00000000000000006E-001}, rs::ok, 1, false},
    {"F: trailing blanks ignored", "1    \n", "(f5.2)", {9.999999776E-03f}, rs::ok, 1, false},
    {"F: E input", " 0.1500000E-19\n", "(e14.7)", {1.499999952E-20f}, rs::ok, 1, false},
    {"I: blank inside", "1 2\n", "(i3)", {12}, rs::ok, 1, false},
    {"I: all blank", "   \n", "(i3)", {0}, rs::ok, 1, false},
    {"I: sign only", "  -\n", "(i3)", {-77777}, rs::error, 0, false},  // Bad value during integer read
    {"I: plus sign", " +5\n", "(i3)", {5}, rs::ok, 1, false},
    {"I: decimal point", "1.5\n", "(i3)", {-77777}, rs::error, 0, false},  // Bad value during integer read
    {"I: trailing blanks", "12   \n", "(i5)", {12}, rs::ok, 1, false},
    {"I: negative", "-1234\n", "(i5)", {-1234}, rs::ok, 1, false},
    {"I: overflow", " 99999999999\n", "(i12)", {-77777}, rs::error, 0, false},  // Value overflowed during integer read
    {"I: empty record", "\n", "(i1)", {0}, rs::ok, 1, false},
    {"climate line", " 1901  -1.23   0.45  12.50 -99.99   3.00   0.00  -0.01   1.11   2.22   3.33   4.44    555\n", "(1x,i4,12f7.2)", {1901,-1.230000019E+00f,4.499999881E-01f,1.250000000E+01f,-9.998999786E+01f,3.000000000E+00f,0.000000000E+00f,-9.999999776E-03f,1.110000014E+00f,2.220000029E+00f,3.329999924E+00f,4.440000057E+00f,5.550000191E+00f}, rs::ok, 13, false},
    {"a into character*1", "yes please\n", "(a)", {"y"}, rs::ok, 1, false},
    {"a into character*3", "yes please\n", "(a)", {"yes"}, rs::ok, 1, false},
    {"a into character*80", "yes please\n", "(a)", {"yes please                                                                      "}, rs::ok, 1, false},
    {"a on an empty line", "\n", "(a)", {" "}, rs::ok, 1, false},
    {"a2 into character*1", "PK\n", "(a2)", {"K"}, rs::ok, 1, false},
    {"a2 into character*4", "PK\n", "(a2)", {"PK  "}, rs::ok, 1, false},
    {"a47 into character*80", "Chaparral Pines, Mogollon Rim, near Payson, Arizona\n", "(a47)", {"Chaparral Pines, Mogollon Rim, near Payson, Ari                                 "}, rs::ok, 1, false},
    {"a47 into character*20", "Chaparral Pines, Mogollon Rim, near Payson, Arizona\n", "(a47)", {"im, near Payson, Ari"}, rs::ok, 1, false},
    {"24a1 on a short line", "JFMAMJJASOND\n", "(24a1)", {"J","F","M","A","M","J","J","A","S","O","N","D"," "," "," "," "," "," "," "," "," "," "," "," "}, rs::ok, 24, false},
    {"decade line", "PK01  1900 123 45 678  9\n", "(a4,t5,i6,10(i4,i3))", {"PK01",1900,123,45,678,9,0,0}, rs::ok, 8, false},
    {"coordinates float", "   35.1234 -110.5678\n", "(2f10.4)", {3.512340164E+01f,-1.105678024E+02f}, rs::ok, 2, false},
    {"coordinates double", "   35.1234 -110.5678\n", "(2f10.4)", {3.51233999999999966E+001,-1.10567800000000005E+002}, rs::ok, 2, false},
    {"coordinates without points", "    351234  -1105678\n", "(2f10.4)", {3.512340164E+01f,-1.105678024E+02f}, rs::ok, 2, false},
    {"T left on input", "1234567\n", "(t5,i2,t1,i2)", {56,12}, rs::ok, 2, false},
    {"reversion reads the next record", "  1  2\n  3\n", "(i3)", {1,3}, rs::ok, 2, false},
    {"reversion past the last record", "  1\n", "(i3)", {1,-77777}, rs::end_of_file, 1, false},  // End of file
    {"slash past the last record", "    1\n", "(i5/i5)", {1,-77777}, rs::end_of_file, 1, false},  // End of file
    {"last line without LF", "    1\n    2", "(i5/i5)", {1,2}, rs::ok, 2, false},
    {"empty file", "", "(i5)", {-77777}, rs::end_of_file, 0, false},  // End of file
    {"empty file, a", "", "(a)", {"##########"}, rs::end_of_file, 0, false},  // End of file
    {"one record", "   42\n", "(i5)", {42}, rs::ok, 1, false},
    {"then end of file", "", "(i5)", {-77777}, rs::end_of_file, 0, true},  // End of file
    {"list: blanks", "1 2 3\n", "*", {1,2,3}, rs::ok, 3, false},
    {"list: commas", "1,2,3\n", "*", {1,2,3}, rs::ok, 3, false},
    {"list: blanks around commas", " 1 , 2 ,3 \n", "*", {1,2,3}, rs::ok, 3, false},
    {"list: repeat", "2*7 8\n", "*", {7,7,8}, rs::ok, 3, false},
    {"list: null values", "1,,3\n", "*", {1,-77777,3}, rs::ok, -1, false},
    {"list: leading null value", ",5\n", "*", {-77777,5}, rs::ok, -1, false},
    {"list: repeated null", "2* 9\n", "*", {-77777,-77777,9}, rs::ok, -1, false},
    {"list: slash ends the read", "1 / 9\n", "*", {1,-77777,-77777}, rs::ok, 1, false},
    {"list: slash only", "/\n", "*", {-77777,-77777}, rs::ok, 0, false},
    {"list: letters into an integer", "abc\n", "*", {-77777}, rs::error, 0, false},  // Bad integer for item 1 in list input
    {"list: decimal into an integer", "1.5\n", "*", {-77777}, rs::error, 0, false},  // Bad integer for item 1 in list input
    {"list: past the last record", "1 2\n", "*", {1,2,-77777}, rs::end_of_file, 2, false},  // End of file
    {"list: values on two records", "1 2\n3\n", "*", {1,2,3}, rs::ok, 3, false},
    {"list: trailing comma continues", "1,2,\n3\n", "*", {1,2,3}, rs::ok, 3, false},
    {"list: empty records skipped", "\n\n7\n", "*", {7}, rs::ok, 1, false},
    {"list: empty file", "", "*", {-77777}, rs::end_of_file, 0, false},  // End of file
    {"repeat float", "3*1.5\n", "*", {1.500000000E+00f,1.500000000E+00f,1.500000000E+00f}, rs::ok, 3, false},
    {"floats with exponent", "2.5e1 -3\n", "*", {2.500000000E+01f,-3.000000000E+00f}, rs::ok, 2, false},
    {"doubles", "0.1, 35.1234\n", "*", {1.00000000000000006E-001,3.51233999999999966E+001}, rs::ok, 2, false},
    {"integer, float, double", "1901 0.5 -9.99\n", "*", {1901,5.000000000E-01f,-9.99000000000000021E+000}, rs::ok, 3, false},
    {"undelimited characters", "abc def\n", "*", {"abc  ","def  "}, rs::ok, 2, false},
    {"satisfied list skips the record", "1 2 3 4\n5\n", "*", {1,2}, rs::ok, 2, false},
    {"next read takes the next record", "", "*", {5}, rs::ok, 1, true},
// END read_cases
  };
  return rows;
}
// clang-format on

// ---- writes against the oracle -------------------------------------------------------

class OracleWrite : public ::testing::TestWithParam<int> {};

TEST_P(OracleWrite, InternalRecordsMatchGfortran) {
  const WriteCase &c = write_cases()[GetParam()];
  SCOPED_TRACE(std::string(c.name) + " | " + c.fmt);
  EXPECT_EQ(rl::iwrite_items(-1, c.fmt, c.items), c.records);
}

// The same records through a file: each ends with CR LF; a record left open by "$" is
// ended by the next write.
TEST_P(OracleWrite, FileRecordsMatchGfortran) {
  const WriteCase &c = write_cases()[GetParam()];
  SCOPED_TRACE(std::string(c.name) + " | " + c.fmt);
  const bool prompt = std::string_view(c.fmt).find(",$)") != std::string_view::npos;
  ScratchDir dir;
  const std::string path = dir.file("records.txt");
  ASSERT_TRUE(rl::open(41, path, rl::Status::unknown));
  rl::write_items(41, c.fmt, c.items);
  if (prompt)
    rl::write(41, "(a)", "y");
  rl::close(41);
  EXPECT_EQ(read_file(path), crlf(prompt ? c.records + "y" : c.records));
}

INSTANTIATE_TEST_SUITE_P(Gfortran, OracleWrite,
                         ::testing::Range(0, static_cast<int>(write_cases().size())),
                         [](const ::testing::TestParamInfo<int> &i) {
                           return gtest_name(i.param, write_cases()[i.param].name);
                         });

TEST(OracleIwrite, FixedLengthValuesMatchGfortran) {
  for (const IwriteCase &c : iwrite_cases()) {
    SCOPED_TRACE(std::string(c.name) + " | " + c.fmt);
    EXPECT_EQ(rl::iwrite_items(c.len, c.fmt, c.items), c.value);
  }
}

// ---- reads against the oracle --------------------------------------------------------

// Targets of one read, built from the expected values and set to the sentinels.
struct Targets {
  std::vector<int> ints;
  std::vector<float> floats;
  std::vector<double> doubles;
  std::vector<std::string> texts;
  std::vector<rl::InItem> items;

  explicit Targets(const std::vector<Val> &expected) {
    const std::size_t n = expected.size();
    ints.reserve(n);
    floats.reserve(n);
    doubles.reserve(n);
    texts.reserve(n);
    for (const Val &v : expected) {
      if (std::holds_alternative<int>(v)) {
        ints.push_back(kSentI);
        items.emplace_back(&ints.back());
      } else if (std::holds_alternative<float>(v)) {
        floats.push_back(kSentF);
        items.emplace_back(&floats.back());
      } else if (std::holds_alternative<double>(v)) {
        doubles.push_back(kSentD);
        items.emplace_back(&doubles.back());
      } else {
        const int len = static_cast<int>(std::get<std::string>(v).size());
        texts.emplace_back(static_cast<std::size_t>(len), kSentC);
        items.emplace_back(rl::CharVar{&texts.back(), len});
      }
    }
  }

  // Compares every target with its expected value (floating values bit for bit).
  void check(const std::vector<Val> &expected) const {
    std::size_t ni = 0, nf = 0, nd = 0, nt = 0;
    for (std::size_t k = 0; k < expected.size(); ++k) {
      SCOPED_TRACE("target " + std::to_string(k + 1));
      const Val &v = expected[k];
      if (const int *i = std::get_if<int>(&v)) {
        EXPECT_EQ(ints[ni++], *i);
      } else if (const float *f = std::get_if<float>(&v)) {
        const float got = floats[nf++];
        EXPECT_EQ(std::memcmp(&got, f, sizeof got), 0) << "got " << got << ", expected " << *f;
      } else if (const double *d = std::get_if<double>(&v)) {
        const double got = doubles[nd++];
        EXPECT_EQ(std::memcmp(&got, d, sizeof got), 0) << "got " << got << ", expected " << *d;
      } else {
        EXPECT_EQ(texts[nt++], std::get<std::string>(v));
      }
    }
  }
};

const char *status_name(rs s) {
  switch (s) {
  case rs::ok:
    return "ok";
  case rs::end_of_file:
    return "end_of_file";
  case rs::error:
    return "error";
  }
  return "?";
}

void check_outcome(const ReadCase &c, const rl::ReadResult &r) {
  EXPECT_STREQ(status_name(r.status), status_name(c.status));
  if (c.assigned >= 0) {
    EXPECT_EQ(r.assigned, c.assigned);
  }
  if (r.error()) {
    EXPECT_FALSE(rl::last_error().empty());
  }
}

// A group: a row that opens the file and the rows that read on from it.
std::vector<int> read_groups() {
  std::vector<int> first;
  for (int k = 0; k < static_cast<int>(read_cases().size()); ++k)
    if (!read_cases()[k].cont)
      first.push_back(k);
  return first;
}

class OracleRead : public ::testing::TestWithParam<int> {};

TEST_P(OracleRead, FileReadsMatchGfortran) {
  const auto &rows = read_cases();
  const int first = GetParam();
  ScratchDir dir;
  const std::string path = dir.file("input.txt");
  write_file(path, rows[first].content);
  ASSERT_TRUE(rl::open(42, path, rl::Status::old));
  for (int k = first; k < static_cast<int>(rows.size()) && (k == first || rows[k].cont); ++k) {
    const ReadCase &c = rows[k];
    SCOPED_TRACE(std::string(c.name) + " | " + c.fmt);
    Targets t(c.expected);
    const rl::ReadResult r = rl::read_items(42, c.fmt, t.items);
    check_outcome(c, r);
    t.check(c.expected);
  }
  rl::close(42);
}

INSTANTIATE_TEST_SUITE_P(Gfortran, OracleRead, ::testing::ValuesIn(read_groups()),
                         [](const ::testing::TestParamInfo<int> &i) {
                           return gtest_name(i.param, read_cases()[i.param].name);
                         });

// A file of one record read the same as that record as a character value.
class OracleIread : public ::testing::TestWithParam<int> {};

std::string one_record(const ReadCase &c) {
  std::string text = c.content;
  if (!text.empty() && text.back() == '\n')
    text.pop_back();
  return text;
}

// Rows whose file is one record, read once.
std::vector<int> single_record_rows() {
  const auto &rows = read_cases();
  std::vector<int> v;
  for (int k = 0; k < static_cast<int>(rows.size()); ++k) {
    const bool alone =
        !rows[k].cont && (k + 1 == static_cast<int>(rows.size()) || !rows[k + 1].cont);
    if (alone && !rows[k].content.empty() && one_record(rows[k]).find('\n') == std::string::npos)
      v.push_back(k);
  }
  return v;
}

TEST_P(OracleIread, InternalReadsMatchGfortran) {
  const ReadCase &c = read_cases()[GetParam()];
  SCOPED_TRACE(std::string(c.name) + " | " + c.fmt);
  Targets t(c.expected);
  const rl::ReadResult r = rl::iread_items(one_record(c), c.fmt, t.items);
  check_outcome(c, r);
  t.check(c.expected);
}

INSTANTIATE_TEST_SUITE_P(Gfortran, OracleIread, ::testing::ValuesIn(single_record_rows()),
                         [](const ::testing::TestParamInfo<int> &i) {
                           return gtest_name(i.param, read_cases()[i.param].name);
                         });

// A read that a "/" ends says so: list-directed, a "/" among the values (the items after it
// unread, `beyond`); under a format, an edit descriptor "/" that calls for a record after
// the one record (an end of file), before or after the last item. A format's end that calls
// for a next record, or a "/" after a satisfied list-directed read, is no such "/".
TEST(RecordReads, SlashThatEndsTheRead) {
  using fs_ = rl::FieldState;
  const struct {
    const char *text, *fmt;
    bool slash;
    rl::ReadStatus status;
    std::vector<fs_> states;
  } cases[] = {
      {"1 / 9", "*", true, rs::ok, {fs_::filled, fs_::beyond, fs_::beyond}},
      {"/ 9", "*", true, rs::ok, {fs_::beyond, fs_::beyond}},
      {"1 2 / 3", "*", false, rs::ok, {fs_::filled, fs_::filled}},
      {"1 2", "*", false, rs::end_of_file, {fs_::filled, fs_::filled, fs_::beyond}},
      {"    1    2", "(i5/i5)", true, rs::end_of_file, {fs_::filled, fs_::unreached}},
      {"    1    2", "(2i5/)", true, rs::end_of_file, {fs_::filled, fs_::filled}},
      {"    1    2", "(i5)", false, rs::end_of_file, {fs_::filled, fs_::unreached}},
      {"    1    2", "(2i5)", false, rs::ok, {fs_::filled, fs_::filled}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.text) + " | " + c.fmt);
    std::vector<int> v(c.states.size(), 0);
    std::vector<fs_> states;
    const rl::ReadResult r = rl::iread_fields(c.text, c.fmt, states, std::span<int>(v));
    EXPECT_EQ(r.slash, c.slash);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(states, c.states);
  }
}

// How a numeric field stood: a field of signs and points only has no digit under I, F, E
// and list-directed alike (it reads as 0 under F, and is an error where the read stops
// under I); a blank field is blank; a field with a digit is filled.
TEST(RecordReads, FieldWithoutADigitUnderEveryDescriptor) {
  using fs_ = rl::FieldState;
  const struct {
    const char *text, *fmt;
    rl::ReadStatus status;
    std::vector<fs_> states;
  } cases[] = {
      {"   -   12", "(i4,i5)", rs::error, {fs_::no_digit, fs_::beyond}},
      {"  +.   12", "(i4,i5)", rs::error, {fs_::no_digit, fs_::beyond}},
      {"       12", "(i4,i5)", rs::ok, {fs_::blank, fs_::filled}},
      {"   -  1.5", "(f4.1,f5.1)", rs::ok, {fs_::no_digit, fs_::filled}},
      {"  -.   .5", "(f4.1,f5.1)", rs::ok, {fs_::no_digit, fs_::filled}},
      {"- 1.5", "*", rs::ok, {fs_::no_digit, fs_::filled}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.text) + " | " + c.fmt);
    std::vector<fs_> states;
    rl::ReadResult r;
    if (c.fmt[1] == 'i') {
      int a = 0, b = 0;
      r = rl::iread_fields(c.text, c.fmt, states, &a, &b);
    } else {
      float a = 0.0f, b = 0.0f;
      r = rl::iread_fields(c.text, c.fmt, states, &a, &b);
    }
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(states, c.states);
  }
}

// ---- formats ---------------------------------------------------------------------------

TEST(RecordFormats, ProgramFormatsAreAccepted) {
  for (const char *fmt :
       {"(1x,i4,12f7.2)", "(2f10.4)", "( 1X, I3 , F5.1 )", "(F6.2,F8.2,12f8.3)",
        "(a,f9.3,f10.1,i8,F8.2,F9.2,4X,a,4x,a))", "(/1x,99('=')/)", "(1x,'It''s',t50,'==> ',$)",
        "((7x,'/',6(i5,1x,i5,' /')))", "(e14.7)", "(24a1,T96,'!selected climate mask months')"}) {
    std::string why = "unchanged";
    EXPECT_TRUE(rl::check_format(fmt, &why)) << fmt << ": " << why;
  }
}

TEST(RecordFormats, MalformedFormatsAreRejectedWithoutCrash) {
  ScratchDir dir;
  const std::string path = dir.file("out.txt");
  ASSERT_TRUE(rl::open(43, path, rl::Status::unknown));
  for (const char *fmt : {"(i5", "(q3)", "(f5.)", "(3x,'abc)", "(2(i3)", "i5", "", "(l2)"}) {
    SCOPED_TRACE(std::string("format \"") + fmt + "\"");
    std::string why;
    EXPECT_FALSE(rl::check_format(fmt, &why));
    EXPECT_FALSE(why.empty());
    int i = kSentI;
    const rl::ReadResult r = rl::iread("12345", fmt, &i);
    EXPECT_TRUE(r.error());
    EXPECT_EQ(r.assigned, 0);
    EXPECT_EQ(i, kSentI);
    EXPECT_THROW(rl::write(43, fmt, 1), rl::FormatError);
  }
  rl::close(43);
}

// Groups nest up to 100 deep; deeper, the format is refused with its reason before parsing,
// interpreting or freeing it recurses once per level (3000 "(" overflowed the stack).
TEST(RecordFormats, NestingIsBounded) {
  const auto nested = [](int depth) {
    return "(" + std::string(static_cast<std::size_t>(depth), '(') + "i5" +
           std::string(static_cast<std::size_t>(depth), ')') + ")";
  };
  std::string why;
  EXPECT_TRUE(rl::check_format(nested(100), &why)) << why;
  int i = 0;
  EXPECT_TRUE(rl::iread("   42", nested(100), &i).ok());
  EXPECT_EQ(i, 42);
  EXPECT_EQ(rl::iwrite(-1, nested(100), 7), "    7");
  for (int depth : {101, 3000}) {
    SCOPED_TRACE(depth);
    EXPECT_FALSE(rl::check_format(nested(depth), &why));
    EXPECT_EQ(why, "groups nested more than 100 deep");
    EXPECT_TRUE(rl::iread("   42", nested(depth), &i).error());
    EXPECT_THROW(rl::iwrite(-1, nested(depth), 7), rl::FormatError);
  }
}

// ---- widened writes ------------------------------------------------------------------

// A field too narrow for its value is widened for that value alone: one blank, then the
// value in the fewest characters its descriptor needs (for these values what gfortran writes
// under I0 and F0.d); every field that fits, also one that fills its width or drops its
// optional leading zero, is the plain write's. Hand-computed records.
TEST(RecordWidened, OnlyFieldsThatDoNotFitAreWidened) {
  struct Case {
    const char *fmt;
    std::vector<rl::OutItem> items;
    std::string plain, widened;
  };
  const Case cases[] = {
      {"(i3,f6.2)", rl::out_items(5, 12345.678f), "  5******", "  5 12345.68"},
      {"(i3,f6.2)", rl::out_items(5, 123.456f), "  5123.46", "  5123.46"},
      {"(f4.2)", rl::out_items(-0.5f), "-.50", "-.50"},
      {"(2f5.1,i2)", rl::out_items(1.0e6f, -2.5e6f, 7), "********** 7", " 1000000.0 -2500000.0 7"},
      {"(i2,a)", rl::out_items(123, "x"), "**x", " 123x"},
      {"(f10.3)", rl::out_items(4.0e9f), "**********", " 4000000000.000"},
      {"(f2.0)", rl::out_items(kNaNf), "**", " NaN"},
      {"(i5/(2f6.1))", rl::out_items(1901, 1.5f, 123456.0f, 2.5f), " 1901\n   1.5******\n   2.5",
       " 1901\n   1.5 123456.0\n   2.5"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.fmt);
    EXPECT_EQ(rl::iwrite_items(-1, c.fmt, c.items), c.plain);
    EXPECT_EQ(rl::iwrite_widened_items(-1, c.fmt, c.items), c.widened);
  }
  EXPECT_EQ(rl::iwrite_widened(8, "(f6.2)", 12345.678f), " 12345.6");
  ScratchDir dir;
  const std::string path = dir.file("out.txt");
  ASSERT_TRUE(rl::open(44, path, rl::Status::unknown));
  rl::write_widened(44, "(i3,f6.2)", 5, 12345.678f);
  rl::write(44, "(i3,f6.2)", 5, 12345.678f);
  rl::close(44);
  EXPECT_EQ(read_file(path), "  5 12345.68\r\n  5******\r\n");
}

// ---- files and units --------------------------------------------------------------------

TEST(RecordFiles, OutputRecordsEndWithCrLf) {
  ScratchDir dir;
  const std::string path = dir.file("out.txt");
  ASSERT_TRUE(rl::open(44, path, rl::Status::unknown));
  rl::write(44, "(a)", "abc");
  rl::write(44, "(i3,f6.2)", 5, 1.5f);
  rl::write(44, "(/1x,a)", "x");
  rl::close(44);
  EXPECT_EQ(read_file(path), "abc\r\n  5  1.50\r\n\r\n x\r\n");
}

TEST(RecordFiles, DollarRecordIsContinuedByTheNextWrite) {
  ScratchDir dir;
  const std::string path = dir.file("out.txt");
  ASSERT_TRUE(rl::open(44, path, rl::Status::unknown));
  rl::write(44, "(a,$)", "ab");
  rl::write(44, "(a,i2)", "cd", 7);
  rl::write(44, "(a)", "ef");
  rl::close(44);
  EXPECT_EQ(read_file(path), "abcd 7\r\nef\r\n");
}

TEST(RecordFiles, InputRecordConventions) {
  ScratchDir dir;
  const std::string path = dir.file("in.txt");
  // CR before LF dropped; a lone CR ends a record too (old Macintosh files); TABs to the
  // next multiple of 8 columns, each read giving the column its record's first TAB had
  // before the expansion; last line without LF
  write_file(path, "a\tb\r\nabcdefgh\tx\r\t12\nlast");
  ASSERT_TRUE(rl::open(45, path, rl::Status::old));
  std::string s;
  int i = kSentI;
  rl::ReadResult r = rl::read(45, "(a)", rl::CharVar{&s, 20});
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(s, "a       b           ");
  EXPECT_EQ(r.tab_column, 2);
  r = rl::read(45, "(a)", rl::CharVar{&s, 20});
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(s, "abcdefgh        x   ");
  EXPECT_EQ(r.tab_column, 9);
  r = rl::read(45, "(8x,i2)", &i);
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(i, 12);
  EXPECT_EQ(r.tab_column, 1);
  r = rl::read(45, "(a)", rl::CharVar{&s, 6});
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(s, "last  ");
  EXPECT_EQ(r.tab_column, 0);
  const rl::ReadResult end = rl::read(45, "(a)", rl::CharVar{&s, 6});
  EXPECT_TRUE(end.eof());
  EXPECT_EQ(end.assigned, 0);
  EXPECT_TRUE(rl::read(45, "(a)", rl::CharVar{&s, 6}).eof()) << "stays at the end";
  rl::close(45);
}

// Marking a unit and cutting it back removes exactly the records written since the mark,
// on a unit opened by name and on one opened implicitly after the mark.
TEST(RecordFiles, CutBackToAMark) {
  ScratchDir dir;
  const std::string path = dir.file("cut.txt");
  ASSERT_TRUE(rl::open(47, path, rl::Status::unknown));
  rl::write(47, "(a)", "kept");
  const long m = rl::mark(47);
  rl::write(47, "(i3)", 1);
  rl::write(47, "(i3)", 2);
  rl::cut_back(47, m);
  rl::write(47, "(a)", "after");
  rl::cut_back(47, rl::mark(47)); // nothing written since: no change
  rl::close(47);
  EXPECT_EQ(read_file(path), "kept\r\nafter\r\n");

  const std::string implicit = dir.file("implicit.txt");
  rl::set_implicit_name(48, implicit);
  const long none = rl::mark(48);
  EXPECT_EQ(none, 0);
  rl::write(48, "(a)", "dropped");
  rl::cut_back(48, none);
  rl::close(48);
  EXPECT_EQ(read_file(implicit), "");
}

// A checkpoint takes back everything written since it began, to whichever units and files,
// and only that: records of a file written before and during it (also of one closed since),
// a unit written only during it, the files created during it by name or implicitly (removed
// once closed, both files of a unit that went on from one to another among them; emptied
// while their unit still holds them, which goes on writing in them, also when another unit
// took the file over from the unit that created it), a unit not written (untouched); the
// console keeps its lines, and so does a unit the take-back is told to keep. A unit stepped
// back and written over loses the records that write truncated, and keeps none it wrote.
// Records written after the take-back are kept; an outer checkpoint takes back what an inner
// one kept.
TEST(RecordFiles, CheckpointTakesBackEveryUnitWrittenSince) {
  ConsoleCapture con;
  ScratchDir dir;
  const std::string before = dir.file("before.txt"), quiet = dir.file("quiet.txt"),
                    idle = dir.file("idle.txt"), named = dir.file("named.txt"),
                    implicit = dir.file("implicit.txt"), closed = dir.file("closed.txt"),
                    first = dir.file("first.txt"), second = dir.file("second.txt"),
                    kept = dir.file("kept.txt"), handed = dir.file("handed.txt"),
                    stepped = dir.file("stepped.txt");
  rl::set_implicit_name(53, implicit);
  ASSERT_TRUE(rl::open(50, before, rl::Status::unknown));
  ASSERT_TRUE(rl::open(51, quiet, rl::Status::unknown));
  ASSERT_TRUE(rl::open(54, idle, rl::Status::unknown));
  ASSERT_TRUE(rl::open(55, closed, rl::Status::unknown));
  ASSERT_TRUE(rl::open(57, kept, rl::Status::unknown));
  ASSERT_TRUE(rl::open(59, stepped, rl::Status::unknown));
  rl::write(59, "(a)", "one");
  rl::write(59, "(a)", "two");
  rl::write(50, "(a)", "kept");
  rl::write(54, "(a)", "idle");
  rl::write(55, "(a)", "old");
  {
    rl::Checkpoint outer;
    rl::write(50, "(a)", "outer");
    {
      rl::Checkpoint inner;
      rl::write(50, "(a)", "one");
      rl::write(51, "(a)", "two");
      ASSERT_TRUE(rl::open(52, named, rl::Status::unknown));
      rl::write(52, "(a)", "three");
      rl::write(53, "(a)", "four");
      rl::write(55, "(a)", "gone");
      rl::close(55);
      for (const std::string &table : {first, second}) {
        ASSERT_TRUE(rl::open(56, table, rl::Status::unknown));
        rl::write(56, "(a)", "table");
        rl::close(56);
      }
      ASSERT_TRUE(rl::open(56, handed, rl::Status::unknown));
      rl::write(56, "(a)", "made");
      rl::close(56);
      ASSERT_TRUE(rl::open(58, handed, rl::Status::unknown));
      rl::write(58, "(a)", "taken over");
      rl::write(57, "(a)", "stays");
      rl::write(59, "(a)", "three");
      rl::backspace(59);
      rl::backspace(59);
      rl::write(59, "(a)", "over");
      rl::write(rl::console_out, "(a)", "said");
      inner.take_back({57});
      for (const std::string &gone : {first, second})
        EXPECT_FALSE(fs::exists(gone)) << gone;
      EXPECT_EQ(read_file(closed), "old\r\n");
      for (int unit : {52, 53})
        EXPECT_TRUE(rl::is_open(unit)) << unit;
      rl::write(50, "(a)", "after");
      rl::write(51, "(a)", "again");
      rl::write(53, "(a)", "more");
      rl::write(58, "(a)", "goes on");
    }
    for (int unit : {50, 51, 52, 53, 57, 58, 59})
      rl::mark(unit); // flushes the units
    EXPECT_EQ(read_file(stepped), "one\r\n");
    EXPECT_EQ(read_file(before), "kept\r\nouter\r\nafter\r\n");
    EXPECT_EQ(read_file(quiet), "again\r\n");
    EXPECT_EQ(read_file(named), "");
    EXPECT_EQ(read_file(implicit), "more\r\n");
    EXPECT_EQ(read_file(kept), "stays\r\n");
    EXPECT_EQ(read_file(handed), "goes on\r\n");
    outer.take_back();
  }
  rl::write(50, "(a)", "last");
  rl::close_all();
  EXPECT_EQ(read_file(before), "kept\r\nlast\r\n");
  EXPECT_EQ(read_file(quiet), "");
  EXPECT_EQ(read_file(idle), "idle\r\n");
  EXPECT_EQ(read_file(named), "");
  EXPECT_EQ(read_file(implicit), "");
  EXPECT_EQ(read_file(kept), "");
  EXPECT_TRUE(fs::exists(handed));
  EXPECT_EQ(read_file(handed), "");
  EXPECT_EQ(con.text(), "said\n");
}

// A mark of a unit being read is the offset of its next record and leaves the reading
// where it was (the unit is not flushed, so nothing is read twice or skipped); a seek to a
// mark reads that record again, and a write after reads starts there.
TEST(RecordFiles, MarksOfAUnitBeingRead) {
  ScratchDir dir;
  const std::string path = dir.file("marks.txt");
  write_file(path, "ab\r\ncd\ref\ngh");
  ASSERT_TRUE(rl::open(47, path, rl::Status::old));
  const struct {
    long mark;
    const char *record;
  } steps[] = {{0, "ab"}, {4, "cd"}, {7, "ef"}, {10, "gh"}};
  for (const auto &st : steps) {
    EXPECT_EQ(rl::mark(47), st.mark) << st.record;
    EXPECT_EQ(rl::mark(47), st.mark) << "a second mark, " << st.record;
    std::string s;
    ASSERT_TRUE(rl::read(47, "(a)", rl::CharVar{&s, 2}).ok()) << st.record;
    EXPECT_EQ(s, st.record);
  }
  std::string s;
  EXPECT_TRUE(rl::read(47, "(a)", rl::CharVar{&s, 2}).eof());
  EXPECT_EQ(rl::mark(47), 12) << "at the end of the file";
  rl::seek(47, 4);
  ASSERT_TRUE(rl::read(47, "(a)", rl::CharVar{&s, 2}).ok());
  EXPECT_EQ(s, "cd");
  EXPECT_EQ(rl::mark(47), 7);
  rl::write(47, "(a)", "XY");
  EXPECT_EQ(rl::mark(47), 11) << "a written unit: the end of what it holds";
  rl::close(47);
  EXPECT_EQ(read_file(path), "ab\r\ncd\rXY\r\n");
}

TEST(RecordFiles, OldRequiresTheFile) {
  ScratchDir dir;
  const std::string path = dir.file("missing.txt");
  EXPECT_FALSE(rl::open(46, path, rl::Status::old));
  EXPECT_FALSE(rl::is_open(46));
  EXPECT_FALSE(fs::exists(path));
}

// An input is a file or a pipe: a folder or a device (which would be read for ever) is
// refused as a missing file is.
TEST(RecordFiles, OldOpensFilesAndPipesOnly) {
  ScratchDir dir;
  write_file(dir / "plain.txt", "x\n");
  fs::create_directory(dir / "folder");
  ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
  const struct {
    std::string name;
    bool opens;
  } cases[] = {{dir.file("plain.txt"), true},
               {dir.file("folder"), false},
               {"/dev/zero", false},
               {"/dev/null", false},
               {dir.file("pipe"), true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    if (c.name == dir.file("pipe")) {
      // A writer, so that opening the pipe for reading does not wait.
      std::thread writer([&] { write_file(c.name, "from a pipe\n"); });
      EXPECT_TRUE(rl::open(46, c.name, rl::Status::old));
      std::string rec;
      EXPECT_TRUE(rl::read(46, "(a)", rl::CharVar{&rec, 11}).ok());
      EXPECT_EQ(rec, "from a pipe");
      writer.join();
    } else {
      EXPECT_EQ(rl::open(46, c.name, rl::Status::old), c.opens);
    }
    EXPECT_EQ(rl::is_open(46), c.opens);
    rl::close(46);
  }
}

TEST(RecordFiles, UnknownCreatesOrReplacesAtTheOpen) {
  ScratchDir dir;
  const std::string fresh = dir.file("fresh.txt");
  ASSERT_TRUE(rl::open(46, fresh, rl::Status::unknown));
  EXPECT_TRUE(rl::is_open(46));
  EXPECT_EQ(rl::unit_name(46), fresh);
  rl::close(46);
  EXPECT_TRUE(fs::exists(fresh));

  const std::string path = dir.file("old.txt");
  write_file(path, "old line one\nold line two\n");
  ASSERT_TRUE(rl::open(46, path, rl::Status::unknown));
  std::string s = "sentinel";
  EXPECT_EQ(rl::read(46, "(a)", rl::CharVar{&s, 12}).status, rl::ReadStatus::end_of_file)
      << "the file of that name is replaced at the open";
  rl::close(46);
  EXPECT_EQ(read_file(path), "");

  ASSERT_TRUE(rl::open(46, path, rl::Status::unknown));
  rl::write(46, "(a)", "new");
  rl::close(46);
  EXPECT_EQ(read_file(path), "new\r\n");
}

TEST(RecordFiles, TrailingBlanksOfTheNameAreDropped) {
  ScratchDir dir;
  const std::string path = dir.file("named.txt");
  ASSERT_TRUE(rl::open(46, path + "   ", rl::Status::unknown));
  rl::write(46, "(a)", "x");
  rl::close(46);
  EXPECT_EQ(read_file(path), "x\r\n");
}

TEST(RecordFiles, CloseWithDeletionRemovesTheFile) {
  ScratchDir dir;
  const std::string path = dir.file("gone.txt");
  ASSERT_TRUE(rl::open(47, path, rl::Status::unknown));
  rl::write(47, "(a)", "x");
  rl::close(47, true);
  EXPECT_FALSE(rl::is_open(47));
  EXPECT_FALSE(fs::exists(path));
  rl::close(47); // closing a unit not connected does nothing
  // the same name opened again starts empty
  ASSERT_TRUE(rl::open(47, path, rl::Status::unknown));
  rl::write(47, "(a)", "y");
  rl::close(47);
  EXPECT_EQ(read_file(path), "y\r\n");
}

TEST(RecordFiles, RewindAndBackspace) {
  ScratchDir dir;
  const std::string path = dir.file("numbers.txt");
  write_file(path, "1\n2\n3\n");
  ASSERT_TRUE(rl::open(48, path, rl::Status::old));
  int i = 0;
  ASSERT_TRUE(rl::read(48, "(i1)", &i).ok());
  EXPECT_EQ(i, 1);
  ASSERT_TRUE(rl::read(48, "(i1)", &i).ok());
  EXPECT_EQ(i, 2);
  rl::backspace(48);
  ASSERT_TRUE(rl::read(48, "(i1)", &i).ok());
  EXPECT_EQ(i, 2) << "backspace re-reads the same record";
  ASSERT_TRUE(rl::read(48, "(i1)", &i).ok());
  EXPECT_EQ(i, 3);
  EXPECT_TRUE(rl::read(48, "(i1)", &i).eof());
  rl::rewind(48);
  ASSERT_TRUE(rl::read(48, "(i1)", &i).ok());
  EXPECT_EQ(i, 1) << "rewind after the end";
  rl::close(48);

  // written records read back after a rewind
  const std::string out = dir.file("written.txt");
  ASSERT_TRUE(rl::open(48, out, rl::Status::unknown));
  rl::write(48, "(i3)", 7);
  rl::write(48, "(i3)", 8);
  rl::rewind(48);
  ASSERT_TRUE(rl::read(48, "(i3)", &i).ok());
  EXPECT_EQ(i, 7);
  ASSERT_TRUE(rl::read(48, "(i3)", &i).ok());
  EXPECT_EQ(i, 8);
  EXPECT_TRUE(rl::read(48, "(i3)", &i).eof());
  rl::close(48);
}

// The unit keeps the offset of each record itself: backspace, and a write after reads,
// land on record starts whatever ends the records (LF, CR LF, a lone CR, none at the end).
TEST(RecordFiles, RecordOffsetsAcrossLineEnds) {
  ScratchDir dir;
  const std::string path = dir.file("ends.txt");
  write_file(path, "ab\r\ncd\ref\ngh");
  ASSERT_TRUE(rl::open(48, path, rl::Status::old));
  struct Step {
    bool back; // backspace first
    const char *record;
  };
  const Step steps[] = {{false, "ab"}, {false, "cd"}, {true, "cd"}, {false, "ef"},
                        {true, "ef"},  {false, "gh"}, {true, "gh"}};
  for (const Step &st : steps) {
    if (st.back)
      rl::backspace(48);
    std::string s;
    ASSERT_TRUE(rl::read(48, "(a)", rl::CharVar{&s, 2}).ok()) << st.record;
    EXPECT_EQ(s, st.record);
  }
  rl::backspace(48);
  rl::backspace(48);
  rl::write(48, "(a)", "XY");
  rl::close(48);
  EXPECT_EQ(read_file(path), "ab\r\ncd\rXY\r\n") << "written over the third record";

  const std::string out = dir.file("rewritten.txt");
  ASSERT_TRUE(rl::open(48, out, rl::Status::unknown));
  rl::write(48, "(a,$)", "pro");
  rl::write(48, "(a)", "mpt");
  rl::write(48, "(a)", "b");
  rl::backspace(48);
  rl::write(48, "(a)", "c");
  rl::rewind(48);
  std::string s;
  ASSERT_TRUE(rl::read(48, "(a)", rl::CharVar{&s, 6}).ok());
  EXPECT_EQ(s, "prompt");
  rl::write(48, "(a)", "d");
  rl::close(48);
  EXPECT_EQ(read_file(out), "prompt\r\nd\r\n");
}

TEST(RecordFiles, OneFileIsNeverConnectedToTwoUnits) {
  ScratchDir dir;
  const std::string path = dir.file("shared.txt");
  write_file(path, "1\n2\n3\n");
  ASSERT_TRUE(rl::open(49, path, rl::Status::old));
  int i = 0;
  ASSERT_TRUE(rl::read(49, "(i1)", &i).ok());
  // the same unit on the same file keeps its position
  ASSERT_TRUE(rl::open(49, path, rl::Status::old));
  ASSERT_TRUE(rl::read(49, "(i1)", &i).ok());
  EXPECT_EQ(i, 2);
  // another unit on the same file: the first connection ends
  ASSERT_TRUE(rl::open(40, path, rl::Status::old));
  EXPECT_FALSE(rl::is_open(49));
  EXPECT_EQ(rl::unit_name(49), "");
  EXPECT_EQ(rl::unit_name(40), path);
  ASSERT_TRUE(rl::read(40, "(i1)", &i).ok());
  EXPECT_EQ(i, 1);
  rl::close(40);
}

// A file is known by its identity, not its name: another path to it (a link, a "./")
// ends the first connection. A missing file is never the file of a connected unit, but
// naming it on a connected unit ends that unit's connection.
TEST(RecordFiles, FileIdentityAcrossNames) {
  ScratchDir dir;
  const std::string path = dir.file("target.txt");
  write_file(path, "1\n2\n");
  const std::string link = dir.file("link.txt");
  fs::create_symlink(path, link);
  const std::string dotted = (fs::path(dir.file("")) / "." / "target.txt").string();
  const std::string missing = dir.file("missing.txt");

  ASSERT_TRUE(rl::open(49, path, rl::Status::old));
  ASSERT_TRUE(rl::open(40, link, rl::Status::old));
  EXPECT_FALSE(rl::is_open(49)) << "a link to the file";
  ASSERT_TRUE(rl::open(41, dotted, rl::Status::old));
  EXPECT_FALSE(rl::is_open(40)) << "a path through ./";
  EXPECT_FALSE(rl::open(42, missing, rl::Status::old));
  EXPECT_TRUE(rl::is_open(41)) << "a missing file on another unit";
  EXPECT_FALSE(rl::open(41, missing, rl::Status::old));
  EXPECT_FALSE(rl::is_open(41)) << "a missing file on the unit itself";
}

TEST(RecordFiles, ReopeningAUnitOnAnotherFileClosesTheFirst) {
  ScratchDir dir;
  const std::string first = dir.file("first.txt");
  const std::string second = dir.file("second.txt");
  ASSERT_TRUE(rl::open(49, first, rl::Status::unknown));
  rl::write(49, "(a)", "one");
  ASSERT_TRUE(rl::open(49, second, rl::Status::unknown));
  EXPECT_EQ(rl::unit_name(49), second);
  rl::write(49, "(a)", "two");
  rl::close(49);
  EXPECT_EQ(read_file(first), "one\r\n");
  EXPECT_EQ(read_file(second), "two\r\n");
}

// What stands under a result name is replaced, never written through: a file, a symbolic
// link (to a file outside the folder, dangling, or to a file the run holds open), a hard
// link. Each case opens unit 41 on "result.txt" with status "unknown" in the run folder,
// writes one record and closes every unit; the folder "outside" beside it, and the run's
// own listing held on unit 40, must be as they were, and "result.txt" must be a new file
// holding that record.
TEST(RecordFiles, UnknownReplacesWhatStandsUnderTheName) {
  struct Case {
    const char *what;
    std::function<void()> make; // run in the run folder, after unit 40 wrote its listing
  } cases[] = {
      {"nothing", [] {}},
      {"an old file", [] { write_file("result.txt", "old\n"); }},
      {"a symbolic link to a file outside",
       [] { fs::create_symlink("../outside/kept.txt", "result.txt"); }},
      {"a dangling symbolic link to a name outside",
       [] { fs::create_symlink("../outside/missing.txt", "result.txt"); }},
      {"a hard link to a file outside",
       [] { fs::create_hard_link("../outside/kept.txt", "result.txt"); }},
      {"a symbolic link to the listing the run holds open",
       [] { fs::create_symlink("run_out.txt", "result.txt"); }},
      {"a hard link to the listing the run holds open",
       [] { fs::create_hard_link("run_out.txt", "result.txt"); }},
      {"a symbolic link to a folder outside",
       [] { fs::create_symlink("../outside", "result.txt"); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir top;
    fs::create_directory(top / "outside");
    fs::create_directory(top / "run");
    write_file(top / "outside" / "kept.txt", "outside\n");
    const fs::path back = fs::current_path();
    fs::current_path(top / "run");
    ConsoleCapture con;
    ASSERT_TRUE(rl::open(40, "run_out.txt", rl::Status::unknown));
    rl::write(40, "(a)", "listing");
    c.make();
    EXPECT_TRUE(rl::open(41, "result.txt", rl::Status::unknown));
    rl::write(41, "(a)", "result");
    EXPECT_TRUE(rl::is_open(40));
    EXPECT_TRUE(rl::close_all());
    EXPECT_EQ(con.text(), "");
    EXPECT_FALSE(fs::is_symlink("result.txt"));
    EXPECT_EQ(read_file("result.txt"), "result\r\n");
    EXPECT_EQ(read_file("run_out.txt"), "listing\r\n");
    fs::current_path(back);
    std::vector<std::string> outside;
    for (const auto &e : fs::directory_iterator(top / "outside"))
      outside.push_back(e.path().filename().string());
    EXPECT_EQ(outside, std::vector<std::string>{"kept.txt"});
    EXPECT_EQ(read_file(top / "outside" / "kept.txt"), "outside\n");
  }
}

// The outcomes of a result open other than a replacement: a folder under the name gives
// false and is left; an input of the run, by its name or through a link, stops the run;
// the name of a file another unit is writing (under that name, or another spelling of its
// path) stops the run naming both, since replacing it would lose that unit's records.
TEST(RecordFiles, UnknownOpensThatStopOrFail) {
  ScratchDir dir(ScratchDir::enter);
  ConsoleCapture con;
  fs::create_directory("folder.txt");
  EXPECT_FALSE(rl::open(41, "folder.txt", rl::Status::unknown));
  EXPECT_TRUE(fs::is_directory("folder.txt"));

  write_file("climate.txt", "climate\n");
  fs::create_symlink("climate.txt", "link_to_input.txt");
  rl::protect_inputs({"climate.txt", "!CO.crns"});
  for (const char *name : {"climate.txt", "./climate.txt", "link_to_input.txt", "!CO.crns"}) {
    SCOPED_TRACE(name);
    const std::size_t at = con.text().size();
    EXPECT_THROW(rl::open(41, name, rl::Status::unknown), vok::RunEnd);
    EXPECT_EQ(con.text().substr(at),
              std::string("\n RESULT FILE WOULD REPLACE AN INPUT FILE OF THE RUN: ") + name + "\n");
    EXPECT_FALSE(rl::is_open(41));
  }
  EXPECT_EQ(read_file("climate.txt"), "climate\n");
  EXPECT_FALSE(fs::exists("!CO.crns"));

  ASSERT_TRUE(rl::open(40, "run_out.txt", rl::Status::unknown));
  rl::write(40, "(a)", "listing");
  for (const char *name : {"run_out.txt", "./run_out.txt"}) {
    SCOPED_TRACE(name);
    const std::size_t at = con.text().size();
    EXPECT_THROW(rl::open(41, name, rl::Status::unknown), vok::RunEnd);
    EXPECT_EQ(con.text().substr(at),
              std::string("\n RESULT FILE WOULD REPLACE ANOTHER FILE OF THE RUN: ") + name +
                  " IS ALREADY OPEN AS run_out.txt\n");
    EXPECT_TRUE(rl::is_open(40));
  }
  EXPECT_TRUE(rl::close_all());
  EXPECT_EQ(read_file("run_out.txt"), "listing\r\n");
}

// A unit opened again on the file it created, under the same name or another spelling of
// it, keeps its position; under a link to it the link is replaced and the file is kept. A
// file whose unit has been closed is replaced when its name is opened again, and an "old"
// open still ends the connection of another unit holding the file.
TEST(RecordFiles, ReopeningOnItsOwnFileOrAfterTheCloseGoesOn) {
  ScratchDir dir(ScratchDir::enter);
  ConsoleCapture con;
  fs::create_symlink("run_out.txt", "link.txt");
  ASSERT_TRUE(rl::open(40, "run_out.txt", rl::Status::unknown));
  rl::write(40, "(a)", "one");
  ASSERT_TRUE(rl::open(40, "run_out.txt", rl::Status::unknown));
  rl::write(40, "(a)", "two");
  ASSERT_TRUE(rl::open(40, "./run_out.txt", rl::Status::unknown));
  rl::write(40, "(a)", "three");
  ASSERT_TRUE(rl::open(40, "link.txt", rl::Status::unknown));
  rl::write(40, "(a)", "four");
  rl::close(40);
  EXPECT_EQ(read_file("run_out.txt"), "one\r\ntwo\r\nthree\r\n");
  EXPECT_FALSE(fs::is_symlink("link.txt"));
  EXPECT_EQ(read_file("link.txt"), "four\r\n");

  ASSERT_TRUE(rl::open(41, "run_out.txt", rl::Status::unknown));
  rl::write(41, "(a)", "anew");
  ASSERT_TRUE(rl::open(40, "run_out.txt", rl::Status::old));
  EXPECT_FALSE(rl::is_open(41)) << "an old open closes the other unit";
  std::string s;
  ASSERT_TRUE(rl::read(40, "(a)", rl::CharVar{&s, 4}).ok());
  EXPECT_EQ(s, "anew");
  rl::close(40);
  EXPECT_EQ(con.text(), "");
}

TEST(RecordFiles, UnopenedUnitGoesToItsRegisteredName) {
  ScratchDir dir;
  const std::string path = dir.file("table57.txt");
  rl::set_implicit_name(57, path);
  rl::write(57, "(i5,2f8.3)", 1901, 0.5f, -9.99f);
  rl::write(57, "(a)", "end");
  rl::close(57);
  EXPECT_EQ(read_file(path), " 1901   0.500  -9.990\r\nend\r\n");
}

TEST(RecordFiles, ReadErrorKeepsAReason) {
  int i = kSentI, j = kSentI;
  const rl::ReadResult r = rl::iread("   12  abc", "(2i5)", &i, &j);
  EXPECT_TRUE(r.error());
  EXPECT_EQ(r.assigned, 1);
  EXPECT_EQ(i, 12);
  EXPECT_EQ(j, kSentI);
  EXPECT_FALSE(rl::last_error().empty());
}

// ---- write failures ----------------------------------------------------------------

// Runs `body` in a child process whose files may grow to `limit` bytes, with SIGXFSZ
// ignored so that a write past the limit fails (EFBIG) as on a full disk. The child's
// console output goes to `console`; the result is the child's exit status (body's value).
template <class Body> int run_with_file_limit(long limit, const std::string &console, Body body) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit lim{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
    std::FILE *con = std::fopen(console.c_str(), "w");
    if (con == nullptr || ::setrlimit(RLIMIT_FSIZE, &lim) != 0)
      ::_exit(99);
    rl::set_console(stdin, con);
    const int code = body();
    std::fclose(con);
    ::_exit(code);
  }
  int raw = 0;
  ::waitpid(pid, &raw, 0);
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// 51 records of 98 characters and CR LF: 5100 bytes, more than one 4 KiB buffer.
void write_5100_bytes(int unit) {
  for (int i = 0; i < 51; ++i)
    rl::write(unit, "(a)", std::string(98, 'x'));
}

// A limit between a file's last 4 KiB boundary and its size: the records are accepted into
// the buffer, and the failure comes when the last block is written, at a flush or a close.
// Each is reported once and never passes for a complete file.
TEST(RecordFiles, WriteFailuresAreFatalAndReportedOnce) {
  constexpr long limit = 4608;
  constexpr int fatal = 10, no_throw = 11, close_all_failed = 12;
  const auto fatal_of = [](auto step) {
    try {
      step();
    } catch (const vok::RunEnd &e) {
      // After the fatal exit the run's ending closes every unit: the failed unit is no
      // longer connected and is not reported again.
      const bool closed = rl::close_all();
      return e.kind == vok::EndKind::fatal && closed ? fatal : close_all_failed;
    }
    return no_throw;
  };
  struct Case {
    const char *what;
    std::function<int()> body;
    int status;
  } cases[] = {
      {"a close during the run",
       [&] { return fatal_of([] { write_5100_bytes(47), rl::close(47); }); }, fatal},
      {"the flush of a rewind", [&] { return fatal_of([] { write_5100_bytes(47), rl::rewind(47); }); },
       fatal},
      {"the flush of a mark", [&] { return fatal_of([] { write_5100_bytes(47), rl::mark(47); }); },
       fatal},
      {"a write past the limit", [&] {
         return fatal_of([] {
           for (int k = 0; k < 4; ++k)
             write_5100_bytes(47);
         });
       },
       fatal},
      {"the closing at the end of the run: reported, the other units closed, no throw",
       [&] {
         rl::write(48, "(a)", "kept");
         write_5100_bytes(47);
         return rl::close_all() ? 0 : close_all_failed;
       },
       close_all_failed},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    const std::string path = dir.file("result.txt");
    const std::string other = dir.file("other.txt");
    const std::string console = dir.file("console.txt");
    const int status = run_with_file_limit(limit, console, [&] {
      if (!rl::open(47, path, rl::Status::unknown) || !rl::open(48, other, rl::Status::unknown))
        return 98;
      return c.body();
    });
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(read_file(console), " ERROR WRITING FILE: " + path + "\n");
    EXPECT_LT(fs::file_size(path), 5100u);
    if (c.status == close_all_failed) {
      EXPECT_EQ(read_file(other), "kept\r\n");
    }
  }
}

// ---- fixed-length character helpers ---------------------------------------------------------

TEST(RecordText, FixedLengthSemantics) {
  EXPECT_EQ(rl::fixlen("ab", 4), "ab  ");
  EXPECT_EQ(rl::fixlen("abcdef", 3), "abc");
  EXPECT_EQ(rl::fixlen("", 2), "  ");
  EXPECT_TRUE(rl::same_text("ab", "ab   "));
  EXPECT_TRUE(rl::same_text("", "  "));
  EXPECT_FALSE(rl::same_text("ab", "abc"));
  EXPECT_FALSE(rl::same_text("ab", " ab"));
  EXPECT_EQ(rl::len_trim("ab  "), 2);
  EXPECT_EQ(rl::len_trim(" a b "), 4);
  EXPECT_EQ(rl::len_trim("   "), 0);
}

// ---- console -------------------------------------------------------------------------------

TEST(RecordConsole, PromptKeepsTheCaret) {
  ConsoleCapture con;
  rl::write(rl::console_out, "(/1x,'Use an existing file? <y>/n',t50,'==> ',$)");
  EXPECT_EQ(con.text(), "\n Use an existing file? <y>/n                     ==> ");
}

TEST(RecordConsole, RecordsEndWithLf) {
  ConsoleCapture con;
  rl::write(rl::console_out, "(/1x,a)", "hello");
  rl::write(rl::console_out, "(1x,i4,f6.2)", 1901, -1.5f);
  EXPECT_EQ(con.text(), "\n hello\n 1901 -1.50\n");
}

// The signs of the program's own texts (Latin-1 bytes of a format's quoted text) show as
// UTF-8 on the console and stay Latin-1 in files; bytes of items reach the console as
// they are, so a UTF-8 name is not encoded twice and a Latin-1 one is not changed.
TEST(RecordConsole, OnlyTheFormatsOwnSignsAreUtf8OnTheConsole) {
  // The last sign is written back over the Latin-1 letter of the second item.
  const char *fmt = "(1x,'\xA1',a,'5\xB1',a,t15,'\xB1')";
  const std::string utf8 = "Pe\xC3\xB1"
                           "asco";
  const std::string latin1 = "Pe\xF1"
                             "a\xB1";
  ConsoleCapture con;
  rl::write(rl::console_out, fmt, utf8, latin1);
  // A prompt kept with $ and continued keeps the marks of both parts.
  rl::write(rl::console_out, "(1x,'\xA1',a,$)", utf8);
  rl::write(rl::console_out, "('\xB1',a)", latin1);
  EXPECT_EQ(con.text(), " \xC2\xA1Pe\xC3\xB1"
                        "asco5\xC2\xB1Pe\xC2\xB1"
                        "a\xB1\n"
                        " \xC2\xA1Pe\xC3\xB1"
                        "asco\xC2\xB1Pe\xF1"
                        "a\xB1\n");

  ScratchDir dir;
  const std::string path = dir.file("signs.txt");
  ASSERT_TRUE(rl::open(41, path, rl::Status::unknown));
  rl::write(41, fmt, utf8, latin1);
  rl::close(41);
  EXPECT_EQ(read_file(path), " \xA1Pe\xC3\xB1"
                             "asco5\xB1Pe\xB1"
                             "a\xB1\r\n");
}

TEST(RecordConsole, RepliesAreReadALineAtATime) {
  ConsoleCapture con;
  con.feed("y\r\n\n12 3.5\n");
  std::string answer;
  ASSERT_TRUE(rl::read(rl::console_in, "(a)", rl::CharVar{&answer, 1}).ok());
  EXPECT_EQ(answer, "y");
  ASSERT_TRUE(rl::read(rl::console_in, "(a)", rl::CharVar{&answer, 1}).ok());
  EXPECT_EQ(answer, " ") << "an empty line gives a blank";
  int i = 0;
  float x = 0.0f;
  ASSERT_TRUE(rl::read(rl::console_in, "*", &i, &x).ok());
  EXPECT_EQ(i, 12);
  EXPECT_EQ(x, 3.5f);
}

// The end of standard input, and a read error on it (here: a folder as input), end the
// run as a quit; neither is taken as an empty reply.
TEST(RecordConsole, ReadAtTheEndOfInputOrAfterAReadErrorQuits) {
  for (bool read_error : {false, true}) {
    SCOPED_TRACE(read_error ? "read error" : "end of input");
    ConsoleCapture con;
    ScratchDir dir;
    std::FILE *folder = nullptr;
    if (read_error) {
      folder = std::fopen(dir.path().c_str(), "r");
      ASSERT_NE(folder, nullptr);
      rl::set_console(folder, stdout);
    } else {
      con.feed("");
    }
    std::string answer;
    try {
      rl::read(rl::console_in, "(a)", rl::CharVar{&answer, 1});
      ADD_FAILURE() << "no RunEnd thrown";
    } catch (const vok::RunEnd &e) {
      EXPECT_EQ(e.kind, vok::EndKind::quit_eof);
    }
    if (folder != nullptr)
      std::fclose(folder);
  }
}

TEST(RecordConsole, PauseWaitsForOneLine) {
  ConsoleCapture con;
  con.feed("\nabc\n");
  rl::pause("Press Enter");
  std::string s;
  ASSERT_TRUE(rl::read(rl::console_in, "(a)", rl::CharVar{&s, 3}).ok());
  EXPECT_EQ(s, "abc") << "the pause took one line";
  // A reply that does not come from a terminal is echoed; the pause's line is not.
  EXPECT_EQ(con.text(), "Press Enter\nabc\n");
}

TEST(RecordConsole, PauseReturnsAtTheEndOfInput) {
  ConsoleCapture con;
  con.feed("");
  rl::pause(" ");
  EXPECT_EQ(con.text(), " \n");
}

} // namespace
