# Sourced by the benchmarks and the identity runs: the input folder of a run on the
# Colorado network (June-August mean, NLAG 2, SCREEN 90, AR modelling).
# colorado_inputs DATA DIR POINTS NBOOT SAVE: links the data of DATA into DIR, flags the
# first POINTS grid points and writes params.txt with the given NBOOT and SAVE.
colorado_inputs() {
  local data=$1 dir=$2 npoints=$3 nboot=$4 save=$5 f
  mkdir -p "$dir"
  for f in ppt_co.txt headers_co.txt CO.crns; do ln -s "$data/$f" "$dir/$f"; done
  awk -v n="$npoints" '{ sub(/\r$/, ""); print $0 (NR <= n ? " *" : "") }' \
    "$data/coords_co.txt" >"$dir/coords_co.txt"
  {
    printf '%s\r\n' ppt_co.txt '(1x,i4,12f7.2)' coords_co.txt '(2f10.4,1x,a1)' latlon \
      headers_co.txt '1931 1990' '1901 1930' 1 JFMAMJJASONDJFMAMJJASOND 00000111 NO 2 NO NO \
      0 0.50 0
    printf 'DVAR   DIST  MINS  MINFY  MINC  ARMOD  NLAG  SCREEN  NTAIL  SCALE  SAVE    WGT   HPLP   NBOOT\r\n'
    printf '%-4s%7d%5d%7d%6d%6d%7d%7d%7d%7d%7d%8.3f%7d%8d\r\n' PPT 100 8 1700 5 1 2 90 2 2 \
      "$save" 1.0 0 "$nboot"
  } >"$dir/params.txt"
}
