"""The rounds: every measure taken once per round, the players alternating
within it (the order rotating from round to round) so that the machine's
drift hits all alike, and the medians over the rounds."""

import os
import queue
import re
import statistics
import subprocess
import threading
import time

from media import FILES, VIDEO_720P
from peers import PEER_ENV, paused_command, play_command, players_for, preroll_reference_command, window_starters
from report import log
from sampling import STEADY_FROM_S, STEADY_TO_END_S, Run, desktop_process, proc_cpu, proc_cpu_fine


def rotate(items, n):
    n %= len(items)
    return items[n:] + items[:n]


def run_jobs(jobs, workers):
    """Runs the callables in JOBS, WORKERS at a time, in the given order."""
    q = queue.Queue()
    for j in jobs:
        q.put(j)

    def worker():
        while True:
            try:
                job = q.get_nowait()
            except queue.Empty:
                return
            job()

    threads = [threading.Thread(target=worker) for _ in range(workers)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()


class Bench:
    """The samples of every measure over the rounds, and the ways of taking
    them: each method measures one thing once."""

    def __init__(self, args):
        self.args = args
        self.build = os.path.abspath(args.build)
        self.media = os.path.abspath(args.media)
        self.samples = {}  # key -> list of values
        self.failures = {}  # key -> count
        self.xvfb = desktop_process("Xvfb")
        self.panel = self.panel_size()

    def panel_size(self):
        """The size our video panel draws the picture at (the window is
        screen-sized once a video is open)."""
        run = Run([f"{self.build}/bench/bench_play", "size", os.path.join(self.media, VIDEO_720P)], time_limit=60)
        m = re.search(r"panel (\d+)x(\d+)", run.output)
        if not m:
            raise SystemExit("bench_play size: no panel size")
        log(f"video panel {m.group(1)} x {m.group(2)}")
        return int(m.group(1)), int(m.group(2))

    def add(self, key, value):
        self.samples.setdefault(key, []).append(value)

    def fail(self, key):
        self.failures[key] = self.failures.get(key, 0) + 1

    def median(self, key):
        values = self.samples.get(key)
        return statistics.median(values) if values else None

    # CPU per media second and peak memory.
    def play(self, player, name, has_video, has_audio, seconds, with_x_server):
        path = os.path.join(self.media, name)
        argv = play_command(self.build, player, path, has_video, has_audio, self.panel)
        x_before = proc_cpu(self.xvfb) if with_x_server and self.xvfb else None
        steady = None if player == "floor" else (STEADY_FROM_S, seconds - STEADY_TO_END_S)
        run = Run(argv, env=PEER_ENV.get(player), time_limit=seconds * 3 + 30, steady=steady)
        x_after = proc_cpu(self.xvfb) if x_before is not None else None
        # A run that ends far too early did not play the file.
        short = player != "floor" and run.wall < seconds * 0.8
        if not run.ok or short:
            self.fail(("cpu", name, player))
            log(f"  {player:10} {name}: failed (exit {run.proc.returncode}, {run.wall:.1f} s)")
            return
        self.add(("cpu", name, player), run.cpu / seconds)
        self.add(("rss", name, player), run.rss_kib / 1024)
        if run.steady is not None:
            self.add(("steady", name, player), run.steady)
        if run.anon_kib is not None:
            self.add(("anon", name, player), run.anon_kib / 1024)
        if x_before is not None and x_after is not None:
            self.add(("cpuX", name, player), (run.cpu + x_after - x_before) / seconds)
        frames = re.search(r"frames_drawn (\d+) frames_dropped (\d+)", run.output or "")
        if player == "sonarium" and frames:
            self.add(("drawn", name), int(frames.group(1)))
            self.add(("dropped", name), int(frames.group(2)))
        log(f"  {player:10} {name}: {run.cpu / seconds:.3f} CPU s/s, {run.rss_kib / 1024:.0f} MiB, {run.wall:.1f} s")

    # Sonarium's preroll, from its own report (`bench_play size`: the file
    # chosen to the device ready and the window laid out). Alone, like the
    # reference below: the play runs go two or four at once.
    def preroll(self, name):
        run = Run([f"{self.build}/bench/bench_play", "size", os.path.join(self.media, name)], time_limit=60)
        m = re.search(r"preroll_ms ([0-9.]+)", run.output)
        if run.ok and m:
            self.add(("preroll", name, "sonarium"), float(m.group(1)))
        else:
            self.fail(("preroll", name, "sonarium"))

    # A bare GStreamer pipeline's preroll, for reference: gst-launch's own
    # report from setting the pipeline to PAUSED to PREROLLED. A video's
    # picture at its own size, or (scaled) at the size of our panel, the
    # same work as ours.
    def preroll_reference(self, name, has_video, scaled=False):
        path = os.path.join(self.media, name)
        argv = preroll_reference_command(path, has_video, scaled, self.panel)
        key = ("preroll", name, "gst-launch-scaled" if scaled else "gst-launch")
        proc = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL, text=True)
        start = None
        timer = threading.Timer(20, proc.kill)
        timer.start()
        try:
            for line in proc.stdout:
                now = time.monotonic()
                if "Setting pipeline to PAUSED" in line:
                    start = now
                elif "PREROLLED" in line and start is not None:
                    self.add(key, (now - start) * 1000)
                    break
            else:
                self.fail(key)
        finally:
            timer.cancel()
            proc.terminate()
            proc.wait()

    # Start to window mapped: polls the X server for a visible window of
    # the process.
    def window(self, key, argv, settle_idle=False):
        """Start to a mapped window; with SETTLE_IDLE, the CPU used over 10 s
        afterwards instead (the start-up time is then not kept: the programs
        start side by side)."""
        start = time.monotonic()
        proc = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, env=dict(os.environ, **PEER_ENV.get(key, {})))
        mapped = None
        while time.monotonic() - start < 20 and proc.poll() is None:
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(proc.pid)],
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout.strip()
            if found:
                mapped = time.monotonic() - start
                break
            time.sleep(0.005)
        if settle_idle:
            pass
        elif mapped is None:
            self.fail(("window", key))
        else:
            self.add(("window", key), mapped)
        idle = None
        if settle_idle and mapped is not None:
            time.sleep(3)
            before = proc_cpu_fine(proc.pid)
            time.sleep(10)
            after = proc_cpu_fine(proc.pid)
            if before is not None and after is not None:
                idle = after - before
                self.add(("idle", key), idle / 10)
        if settle_idle and idle is None:
            self.fail(("idle", key))
        proc.terminate()
        try:
            proc.wait(5)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()

    # CPU over 10 s paused on the 720p file. MEASURE names the figure: the
    # sound server as the test desktop runs it, or one that suspends idle
    # outputs (see paused_suspending).
    def paused(self, key, measure="paused"):
        path = os.path.join(self.media, VIDEO_720P)
        if key == "sonarium":
            run = Run([f"{self.build}/bench/bench_play", "paused", path], time_limit=60)
            m = re.search(r"paused_cpu_s ([0-9.]+)", run.output)
            if run.ok and m:
                self.add((measure, key), float(m.group(1)) / 10)
            else:
                self.fail((measure, key))
            return
        argv = paused_command(path)
        proc = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        time.sleep(4)
        before = proc_cpu_fine(proc.pid)
        time.sleep(10)
        after = proc_cpu_fine(proc.pid)
        if before is not None and after is not None and proc.poll() is None:
            self.add((measure, key), (after - before) / 10)
        else:
            self.fail((measure, key))
        proc.terminate()
        proc.wait()

    # Paused again, both players at once, with the sound server suspending
    # an output nobody plays to after 5 s, as a desktop's sound server does
    # (PulseAudio's default configuration, PipeWire's sessions). A paused
    # stream's client library asks the server for timing every 1.5 s until
    # its output is suspended; the test desktop's server never suspends.
    def paused_suspending(self):
        loaded = subprocess.run(["pactl", "load-module", "module-suspend-on-idle", "timeout=5"],
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        if loaded.returncode != 0:
            self.fail(("paused-suspending", "sonarium"))
            self.fail(("paused-suspending", "mpv"))
            return
        try:
            run_jobs([lambda: self.paused("sonarium", "paused-suspending"),
                      lambda: self.paused("mpv", "paused-suspending")], workers=2)
        finally:
            subprocess.run(["pactl", "unload-module", loaded.stdout.strip()],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    # The toolkit's baseline: a plain window of the same toolkit, its peak
    # memory as the sound files' players are measured.
    def bare_window(self):
        run = Run([f"{self.build}/bench/bench_bare_window"], time_limit=30, steady=(1, 2.5))
        if not run.ok:
            self.fail(("rss", "bare-window"))
            return
        self.add(("rss", "bare-window"), run.rss_kib / 1024)
        if run.anon_kib is not None:
            self.add(("anon", "bare-window"), run.anon_kib / 1024)

    def round(self, r):
        a = self.args
        log(f"round {r + 1} of {a.runs}")
        # Start-up, one program at a time.
        starters = window_starters(self.build, self.media)
        for key in rotate(list(starters), r):
            self.window(key, starters[key])
        # Idle and paused programs hardly use the machine: all at once.
        run_jobs([lambda: self.window("sonarium", starters["sonarium"], settle_idle=True),
                  lambda: self.window("mpv", starters["mpv"], settle_idle=True),
                  lambda: self.paused("sonarium"),
                  lambda: self.paused("mpv")], workers=4)
        self.paused_suspending()
        self.bare_window()
        for i, (name, _, has_video, _) in enumerate(rotate(FILES, r)):
            steps = [lambda: self.preroll(name), lambda: self.preroll_reference(name, has_video)]
            if has_video:
                steps.append(lambda: self.preroll_reference(name, has_video, scaled=True))
            for step in rotate(steps, i + r):
                step()
        # The 720p file one player at a time, the X server's work measured
        # beside each; the lighter files two (video) or four (sound) at once.
        groups = [([f for f in FILES if f[0] == VIDEO_720P], 1, True),
                  ([f for f in FILES if f[2] and f[0] != VIDEO_720P], 2, False),
                  ([f for f in FILES if not f[2]], 4, False)]
        for files, workers, with_x in groups:
            jobs = []
            for name, _, has_video, has_audio in files:
                seconds = self.args.seconds * (2 / 3 if name.endswith(".mid") else 1)
                for player in rotate(players_for(has_video, name), r):
                    jobs.append(lambda p=player, n=name, v=has_video, au=has_audio, s=seconds:
                                self.play(p, n, v, au, s, with_x))
            run_jobs(jobs, workers)
