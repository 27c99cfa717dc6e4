"""Sampling of a process: its CPU time and memory from /proc while it runs,
and the kernel's accounting of it once it has ended."""

import os
import subprocess
import threading
import time

TICK = os.sysconf("SC_CLK_TCK")
# The steady-state window of a playback, over which its CPU is sampled:
# from this long after the start to this long before the end of the media.
STEADY_FROM_S = 2.0
STEADY_TO_END_S = 1.0


def proc_cpu(pid):
    """CPU seconds (user + system) a running process has used, or None."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / TICK
    except (OSError, IndexError, ValueError):
        return None


def proc_cpu_fine(pid):
    """CPU seconds a running process's live threads have used, to the
    nanosecond (the scheduler's own account), or None. For the short, nearly
    idle spans where /proc/PID/stat's 10 ms ticks would round a quiet
    program to nothing or to a whole tick."""
    try:
        total = 0
        for task in os.listdir(f"/proc/{pid}/task"):
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                total += int(f.read().split()[0])
        return total / 1e9
    except (OSError, IndexError, ValueError):
        return None


def proc_anon_kib(pid):
    """Anonymous resident memory of a running process in KiB, or None."""
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("RssAnon:"):
                    return int(line.split()[1])
    except (OSError, ValueError, IndexError):
        pass
    return None


def desktop_process(name):
    """The pid of this test desktop's process named NAME (Xvfb, pulseaudio)."""
    marker = os.environ.get("SONARIUM_TEST_DESKTOP")
    if not marker:
        return None
    want = f"SONARIUM_TEST_DESKTOP={marker}".encode()
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/comm") as f:
                if f.read().strip() != name:
                    continue
            with open(f"/proc/{entry}/environ", "rb") as f:
                if want in f.read().split(b"\0"):
                    return int(entry)
        except OSError:
            continue
    return None


class Run:
    """One process run to its end: CPU seconds, peak RSS (KiB), wall time."""

    def __init__(self, argv, env=None, time_limit=None, steady=None):
        self.argv = argv
        self.steady = None
        self.anon_kib = None
        full_env = dict(os.environ)
        full_env.update(env or {})
        start = time.monotonic()
        self.proc = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, env=full_env, text=True)
        timer = None
        self.timed_out = False
        if time_limit:
            def kill():
                self.timed_out = True
                self.proc.kill()
            timer = threading.Timer(time_limit, kill)
            timer.start()
        out = []
        reader = threading.Thread(target=lambda: out.append(self.proc.stdout.read()))
        reader.start()
        sampler = None
        if steady:
            # CPU over the steady part of the playback, read from /proc.
            # Anonymous memory (RssAnon: the process's own, without the
            # libraries' pages) is sampled meanwhile; its peak is kept.
            def sample(pid=self.proc.pid, t0=steady[0], t1=steady[1]):
                begin = time.monotonic()
                c0 = None
                while True:
                    now = time.monotonic() - begin
                    anon = proc_anon_kib(pid)
                    if anon is not None:
                        self.anon_kib = max(self.anon_kib or 0, anon)
                    if c0 is None and now >= t0:
                        c0, at0 = proc_cpu(pid), now
                    if now >= t1:
                        c1 = proc_cpu(pid)
                        if c0 is not None and c1 is not None:
                            self.steady = (c1 - c0) / (now - at0)
                        return
                    time.sleep(min(0.25, max(0.0, (t0 if c0 is None else t1) - now)) or 0.01)
            sampler = threading.Thread(target=sample)
            sampler.start()
        # The sampler reads /proc while the process lives: the process is
        # reaped (its accounting read) only once the sampler is done or the
        # process has ended; a sample cut short by the end is not kept.
        cut_short = False
        if sampler:
            while sampler.is_alive():
                if os.waitid(os.P_PID, self.proc.pid, os.WEXITED | os.WNOHANG | os.WNOWAIT) is not None:
                    cut_short = True
                    break
                sampler.join(0.05)
        _, status, usage = os.wait4(self.proc.pid, 0)
        if cut_short:
            sampler.join()
            self.steady = None
        self.proc.returncode = os.waitstatus_to_exitcode(status)
        reader.join()
        if timer:
            timer.cancel()
        self.wall = time.monotonic() - start
        self.cpu = usage.ru_utime + usage.ru_stime
        self.rss_kib = usage.ru_maxrss
        self.output = out[0] if out else ""
        self.ok = self.proc.returncode == 0 and not self.timed_out
