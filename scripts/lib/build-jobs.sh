# build_jobs: how many compilers run at once. CMAKE_BUILD_PARALLEL_LEVEL
# decides when it is set; otherwise one per processor, at least two, and no
# more than the memory holds (a sanitizer build's compiler takes up to about
# 1.5 GiB). Sourced by the scripts that build.
build_jobs() {
  if [ -n "${CMAKE_BUILD_PARALLEL_LEVEL:-}" ]; then
    echo "$CMAKE_BUILD_PARALLEL_LEVEL"
    return
  fi
  local cpus mem_kib by_memory
  cpus=$(nproc 2>/dev/null || echo 2)
  mem_kib=$(awk '/^MemAvailable:/ { print $2 }' /proc/meminfo 2>/dev/null || echo 0)
  by_memory=$((mem_kib / (1536 * 1024)))
  [ "$by_memory" -lt "$cpus" ] && cpus=$by_memory
  [ "$cpus" -lt 2 ] && cpus=2
  echo "$cpus"
}
