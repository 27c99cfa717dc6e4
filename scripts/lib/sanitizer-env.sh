# sanitizer_env ROOT: the options of the sanitizer build's runs, with the
# suppressions of ROOT/tests/sanitizers. Sourced by the scripts that run it.
sanitizer_env() {
  local sanitizers=$1/tests/sanitizers
  # fast_unwind_on_malloc=0: full stacks at allocation time (system libraries
  # have no frame pointers); without them a leak shows only "g_malloc" and
  # cannot be told apart.
  # intercept_tls_get_addr=0: the runtime of this compiler takes a thread's
  # dynamic TLS block for one with the header old C libraries put before it
  # whenever the block happens to start 16 bytes into a page, and reads the
  # two words before it as an address and a length; the leak check's tracer
  # then dies on that address at exit ("Tracer caught signal 11") at random,
  # after every test of the program passed. The blocks are the C library's
  # own allocations, reached from each thread's descriptor, so the leak
  # check still sees what they point to.
  export ASAN_OPTIONS="detect_leaks=1:fast_unwind_on_malloc=0:intercept_tls_get_addr=0:suppressions=$sanitizers/asan.supp"
  export LSAN_OPTIONS="suppressions=$sanitizers/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="suppressions=$sanitizers/ubsan.supp:print_stacktrace=1:halt_on_error=1"
}
