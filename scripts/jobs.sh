# Sourced by the build scripts: sets `jobs`, the parallel jobs of builds and CTest, from
# VOK_JOBS (all cores unless set); stops with status 2 on a value that is no whole number
# of 1 or more.
jobs=${VOK_JOBS:-$(nproc 2>/dev/null || echo 2)}
case $jobs in
  '' | *[!0-9]* | 0*)
    echo "VOK_JOBS must be a whole number of 1 or more, not '$jobs'" >&2
    exit 2
    ;;
esac
