#!/usr/bin/python3
"""Compares Sonarium with other players on the same media, inside the
private test desktop (bench/run starts it there).

  measure.py --build DIR --media DIR --runs N --seconds S
             --record-minutes M --results FILE [--mode NAME]

Every measure is taken N times, the players alternating within each round
(the order rotates from round to round) so that the machine's drift hits all
alike; the table gives medians. CPU time and peak resident memory of a
player come from the kernel's accounting of the process (wait4), so they
include its start-up and everything it does in its own threads; the X
server's and the sound server's work is not in them (the X server's is
shown apart for the 720p file).
"""

import argparse
import datetime
import os
import platform
import queue
import re
import resource
import shutil
import signal
import statistics
import subprocess
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TICK = os.sysconf("SC_CLK_TCK")

VIDEO_720P = "video-720p-h264.mov"
FILES = [
    # name, label, has video, has audio, seconds factor
    (VIDEO_720P, "720p25 H.264 + AAC (.mov)", True, True),
    ("video-576p-mpeg2.mpg", "576p25 MPEG-2 (.mpg)", True, True),
    ("video-480p-mpeg4.avi", "480p25 MPEG-4 (.avi)", True, True),
    ("audio-44k-stereo.wav", "WAV 44.1 kHz stereo", False, True),
    ("audio-128k.mp3", "MP3 128 kbit/s", False, True),
    ("music.mid", "MIDI", False, True),
]

PEERS = ["gst-play-scaled", "gst-launch-scaled", "mpv-x11-scaled", "gst-play", "gst-play-x", "mpv", "mpv-x11",
         "ffplay", "playbin", "direct", "floor"]
PEER_LABEL = {
    "gst-play-scaled": "gst-play-1.0, X11 scaled to the panel",
    "gst-launch-scaled": "gst-launch-1.0 playbin, X11 scaled to the panel",
    "mpv-x11-scaled": "mpv --vo=x11 at the panel's size",
    "gst-play": "gst-play-1.0",
    "gst-play-x": "gst-play-1.0 --videosink=ximagesink",
    "mpv": "mpv",
    "mpv-x11": "mpv --vo=x11",
    "ffplay": "ffplay -autoexit",
    "playbin": "gst-launch-1.0 playbin",
    "direct": "gst-launch-1.0 direct pipeline",
    "floor": "decode-only floor",
}
# Peers that draw the picture at the size of our video panel.
SCALED = ["gst-play-scaled", "gst-launch-scaled", "mpv-x11-scaled"]
# A direct pipeline for the plain sound files, without the decoding bin.
DIRECT = {
    "audio-44k-stereo.wav": ["wavparse"],
    "audio-128k.mp3": ["mpegaudioparse", "!", "mpg123audiodec"],
}
# The steady-state window: from this long after the start to this long
# before the end of the media.
STEADY_FROM_S = 2.0
STEADY_TO_END_S = 1.0
# ffplay's audio goes through SDL: send it to the same sound server.
PEER_ENV = {"ffplay": {"SDL_AUDIODRIVER": "pulseaudio"}}


def log(*parts):
    print(*parts, flush=True)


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


def scaled_sink(panel):
    w, h = panel
    return (f"videoconvert ! videoscale add-borders=false ! video/x-raw,width={w},height={h} ! "
            "ximagesink handle-events=false")


def play_command(build, player, path, has_video, has_audio, panel=None):
    if player == "sonarium":
        return [f"{build}/bench/bench_play", "play", path]
    if player == "gst-play":
        return ["gst-play-1.0", "--no-interactive", path]
    if player == "gst-play-x":
        return ["gst-play-1.0", "--no-interactive", "--videosink=ximagesink", path]
    if player == "mpv":
        return ["mpv", "--no-config", "--really-quiet", path]
    if player == "mpv-x11":
        return ["mpv", "--no-config", "--really-quiet", "--vo=x11", path]
    if player == "gst-play-scaled":
        return ["gst-play-1.0", "--no-interactive", "--videosink=" + scaled_sink(panel), path]
    if player == "gst-launch-scaled":
        return ["gst-launch-1.0", "-q", "playbin", "uri=file://" + path, "video-sink=" + scaled_sink(panel)]
    if player == "mpv-x11-scaled":
        w, h = panel
        return ["mpv", "--no-config", "--really-quiet", "--vo=x11", f"--geometry={w}x{h}", "--no-keepaspect",
                "--no-keepaspect-window", path]
    if player == "playbin":
        return ["gst-launch-1.0", "-q", "playbin", "uri=file://" + path]
    if player == "direct":
        name = os.path.basename(path)
        return (["gst-launch-1.0", "-q", "filesrc", f"location={path}", "!"] + DIRECT[name] +
                ["!", "audioconvert", "!", "audioresample", "!", "pulsesink"])
    if player == "ffplay":
        # Without a picture ffplay would draw the sound's waves in a window:
        # for sound files it runs without a window, the cheapest it can.
        return ["ffplay", "-autoexit", "-loglevel", "quiet"] + ([] if has_video else ["-nodisp"]) + [path]
    if player == "floor":
        streams = int(has_video) + int(has_audio)
        sinks = []
        for _ in range(streams):
            sinks += ["d.", "!", "fakesink", "sync=false"]
        return ["gst-launch-1.0", "-q", "filesrc", f"location={path}", "!", "decodebin", "name=d"] + sinks
    raise ValueError(player)


def players_for(has_video, name):
    """Which players run on a file: the X11 variants of the peers only differ
    from their defaults where there is a picture; the default (OpenGL) video
    outputs run on the 720p file only, to keep the run's length in bounds."""
    if name.endswith(".mid"):
        # mpv and ffplay have no MIDI decoder (ffplay then idles silently).
        return ["sonarium", "gst-play", "playbin", "floor"]
    if not has_video:
        return ["sonarium", "gst-play", "mpv", "ffplay", "playbin"] + (["direct"] if name in DIRECT else []) + ["floor"]
    if name == VIDEO_720P:
        return ["sonarium"] + SCALED + ["gst-play", "gst-play-x", "mpv", "mpv-x11", "ffplay", "floor"]
    return ["sonarium"] + SCALED + ["gst-play-x", "mpv-x11", "ffplay", "floor"]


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
        argv = ["gst-launch-1.0", "playbin", "uri=file://" + path]
        key = ("preroll", name, "gst-launch-scaled" if scaled else "gst-launch")
        if has_video:
            argv.append("video-sink=" + (scaled_sink(self.panel) if scaled else "ximagesink"))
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
        argv = ["mpv", "--no-config", "--really-quiet", "--pause", "--vo=x11", path]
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
        starters = {
            "sonarium": [f"{self.build}/app/sonarium"],
            "mpv": ["mpv", "--no-config", "--really-quiet", "--force-window", "--idle=yes"],
            "ffplay": ["ffplay", "-loglevel", "quiet", os.path.join(self.media, "audio-44k-stereo.wav")],
        }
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


def fmt(v, unit=""):
    if v is None:
        return "—"
    if abs(v) >= 100:
        return f"{v:.0f}{unit}"
    if abs(v) >= 10:
        return f"{v:.1f}{unit}"
    if abs(v) >= 1:
        return f"{v:.2f}{unit}"
    return f"{v:.3f}{unit}"


def ratio(a, b):
    if a is None or b is None or b <= 0:
        return None
    return a / b


def machine():
    cpu = "unknown processor"
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    cpu = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    mem = os.sysconf("SC_PAGE_SIZE") * os.sysconf("SC_PHYS_PAGES") / 2**30
    debian = ""
    try:
        with open("/etc/debian_version") as f:
            debian = "Debian " + f.read().strip()
    except OSError:
        pass
    versions = []
    for cmd in (["gst-play-1.0", "--version"], ["mpv", "--version"], ["ffplay", "-version"]):
        try:
            out = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True).stdout
            versions.append(out.splitlines()[0].strip())
        except (OSError, IndexError):
            pass
    return (f"{cpu}, {os.cpu_count()} logical CPUs, {mem:.1f} GiB RAM; {debian}, Linux {platform.release()}",
            "; ".join(versions))


def load_average():
    try:
        return os.getloadavg()
    except OSError:
        return None


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--build", required=True)
    p.add_argument("--media", required=True)
    p.add_argument("--runs", type=int, default=5)
    p.add_argument("--seconds", type=int, default=30)
    p.add_argument("--record-minutes", type=int, default=10)
    p.add_argument("--results", required=True)
    p.add_argument("--mode", default="default")
    p.add_argument("--tick-rounds", type=int, default=3)
    p.add_argument("--only", default="", help="comma-separated media names: measure these files only")
    args = p.parse_args()
    if args.only:
        wanted = args.only.split(",")
        FILES[:] = [f for f in FILES if f[0] in wanted]

    bench = Bench(args)
    started = datetime.datetime.now()
    load_before = load_average()

    # Recording runs beside everything else: it hardly uses the processor
    # and only its own memory is watched.
    record = subprocess.Popen([f"{bench.build}/bench/bench_record_memory", str(args.record_minutes)],
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)

    log("## Position timer cost (bench_tick_cost)")
    tick = subprocess.run([f"{bench.build}/bench/bench_tick_cost", str(args.tick_rounds)], stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True).stdout.strip() if args.tick_rounds > 0 else "(not run)"
    log(tick)

    log("## Pause, Stop and seek to silence (bench_sound_latency)")
    latency = subprocess.run([f"{bench.build}/bench/bench_sound_latency", str(args.runs)], stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, text=True).stdout.strip()
    log(latency)

    for r in range(args.runs):
        bench.round(r)

    record_out = record.communicate()[0].strip()
    log("## Memory while recording (bench_record_memory)")
    log(record_out)
    m = re.search(r"memory grew (-?\d+) KiB over (\d+) minutes", record_out)
    record_growth = int(m.group(1)) if m else None
    load_after = load_average()

    lines = []
    out = lines.append
    med = bench.median
    out("| measure | Sonarium | " + " | ".join(PEER_LABEL[k] for k in PEERS) + " |")
    out("|---|---|" + "---|" * len(PEERS))

    def row(label, key_of, peers_of, unit=""):
        ours = med(key_of("sonarium"))
        cells = []
        for k in PEERS:
            kk = peers_of(k)
            if kk is None:
                cells.append("")
                continue
            theirs = med(kk)
            if theirs is None:
                cells.append("fails" if bench.failures.get(kk) else "")
                continue
            rr = ratio(ours, theirs)
            cells.append(f"**{fmt(rr)}** ({fmt(theirs, unit)})" if rr is not None else f"({fmt(theirs, unit)})")
        ours_text = fmt(ours, unit) if ours is not None else ("fails" if bench.failures.get(key_of("sonarium")) else "—")
        out(f"| {label} | {ours_text} | " + " | ".join(cells) + " |")

    # Video: the peers that draw at the panel's size first (the same work),
    # then the native-size ones; sound: every peer. Whole process, then the
    # steady part of the playback.
    for key, what in (("cpu", "whole process"), ("steady", "steady playback")):
        for name, label, has_video, _ in FILES:
            allowed = players_for(has_video, name)
            if has_video:
                row(f"CPU s per media s, {what}, {label}, peers scaled to the panel", lambda k, n=name, kk=key: (kk, n, k),
                    lambda k, n=name, kk=key: (kk, n, k) if k in SCALED else None)
                row(f"CPU s per media s, {what}, {label}, peers at the picture's own size",
                    lambda k, n=name, kk=key: (kk, n, k),
                    lambda k, n=name, al=allowed, kk=key: (kk, n, k) if k in al and k not in SCALED else None)
            else:
                row(f"CPU s per media s, {what}, {label}", lambda k, n=name, kk=key: (kk, n, k),
                    lambda k, n=name, al=allowed, kk=key: (kk, n, k) if k in al else None)
    row(f"CPU s per media s incl. X server, {FILES[0][1]}",
        lambda k: ("cpuX", VIDEO_720P, k), lambda k: ("cpuX", VIDEO_720P, k) if k != "floor" else None)
    row(f"peak RSS playing {FILES[0][1]}", lambda k: ("rss", VIDEO_720P, k),
        lambda k: ("rss", VIDEO_720P, k) if k != "floor" else None, " MiB")
    row(f"peak anonymous memory playing {FILES[0][1]}", lambda k: ("anon", VIDEO_720P, k),
        lambda k: ("anon", VIDEO_720P, k) if k != "floor" else None, " MiB")
    row("peak RSS playing the WAV", lambda k: ("rss", "audio-44k-stereo.wav", k),
        lambda k: ("rss", "audio-44k-stereo.wav", k) if k != "floor" else None, " MiB")
    row("peak anonymous memory playing the WAV", lambda k: ("anon", "audio-44k-stereo.wav", k),
        lambda k: ("anon", "audio-44k-stereo.wav", k) if k != "floor" else None, " MiB")
    out(f"| toolkit's baseline: peak RSS of a bare window of the same toolkit | "
        f"{fmt(med(('rss', 'bare-window')), ' MiB')} |" + " |" * len(PEERS))
    out(f"| toolkit's baseline: peak anonymous memory of that window | "
        f"{fmt(med(('anon', 'bare-window')), ' MiB')} |" + " |" * len(PEERS))
    win_peer = {"mpv": ("window", "mpv"), "ffplay": ("window", "ffplay")}
    row("start to window mapped", lambda k: ("window", k), lambda k: win_peer.get(k), " s")
    preroll_peer = {"playbin": "gst-launch", "gst-launch-scaled": "gst-launch-scaled"}
    for name, label, has_video, _ in FILES:
        row(f"choosing the file to preroll done, {label} (peer: gst-launch playbin" +
            (", at the picture's own size and scaled to the panel)" if has_video else ")"),
            lambda k, n=name: ("preroll", n, k),
            lambda k, n=name: ("preroll", n, preroll_peer[k]) if k in preroll_peer else None, " ms")
    for name, label, has_video, _ in FILES:
        if has_video and med(("drawn", name)) is not None:
            out(f"| video frames drawn / dropped as late by Sonarium's output, {label} "
                f"({args.seconds * 25} in the file) | {med(('drawn', name)):.0f} / {med(('dropped', name)):.0f} |"
                + " |" * len(PEERS))
    row("CPU share over 10 s with nothing open", lambda k: ("idle", k),
        lambda k: ("idle", "mpv") if k == "mpv" else None)
    row(f"CPU share over 10 s paused, {FILES[0][1]}", lambda k: ("paused", k),
        lambda k: ("paused", "mpv") if k == "mpv-x11" else None)
    row(f"CPU share over 10 s paused, {FILES[0][1]}, sound server suspending idle outputs after 5 s",
        lambda k: ("paused-suspending", k),
        lambda k: ("paused-suspending", "mpv") if k == "mpv-x11" else None)
    out(f"| memory growth over {args.record_minutes} min recording into a WAV | "
        f"{fmt(record_growth / 1024 if record_growth is not None else None, ' MiB')} |" + " |" * len(PEERS))
    table = "\n".join(lines)

    # Targets, from the medians above.
    targets = []

    # The players the targets compare with: for video the peers doing the
    # same work (scaled to the panel), for sound the other players (not the
    # bare pipelines, which are there to compare ways of building one).
    def best_peer(key, name, has_video):
        pool = SCALED if has_video else [k for k in PEERS if k not in SCALED + ["floor", "playbin", "direct"]]
        vals = [(med((key, name, k)), k) for k in pool if med((key, name, k)) is not None]
        return min(vals) if vals else (None, None)

    for key, what in (("cpu", "whole process"), ("steady", "steady playback")):
        for name, label, has_video, _ in FILES:
            ours = med((key, name, "sonarium"))
            best, who = best_peer(key, name, has_video)
            rr = ratio(ours, best)
            limit = 1.0 if has_video else 0.9
            verdict = "no peer played it" if rr is None else ("met" if rr <= limit else "missed")
            floor_r = ratio(ours, med((key, name, "floor")))
            targets.append(f"- CPU per media second ({what}), {label}: {fmt(rr)} × the best peer"
                           f"{' (' + PEER_LABEL[who] + ')' if who else ''}"
                           f"{', ' + fmt(floor_r) + ' × the decode-only floor' if floor_r else ''}"
                           f" (target ≤ {limit} × best peer): **{verdict}**")
    wins = [(med(("window", k)), k) for k in ("mpv", "ffplay") if med(("window", k)) is not None]
    ours = med(("window", "sonarium"))
    if wins and ours is not None:
        fastest, who = min(wins)
        rr = ratio(ours, fastest)
        targets.append(f"- start to window: {fmt(rr)} × the fastest peer ({who}, {fmt(fastest, ' s')}) "
                       f"(target ≤ 0.7): **{'met' if rr <= 0.7 else 'missed'}**")
    for name, label in ((VIDEO_720P, "720p file"), ("audio-44k-stereo.wav", "WAV")):
        vals = [(med(("rss", name, k)), k) for k in PEERS
                if k not in ("floor", "playbin", "direct") and med(("rss", name, k)) is not None]
        ours = med(("rss", name, "sonarium"))
        if vals and ours is not None:
            lightest, who = min(vals)
            rr = ratio(ours, lightest)
            targets.append(f"- peak memory, {label}: {fmt(rr)} × the lightest peer ({PEER_LABEL[who]}, "
                           f"{fmt(lightest, ' MiB')}) (target ≤ 1.0): **{'met' if rr <= 1.0 else 'missed'}**"
                           f"; anonymous memory {fmt(ratio(med(('anon', name, 'sonarium')), med(('anon', name, who))))}"
                           f" × that peer's")
            bare = med(("rss", "bare-window"))
            if name != VIDEO_720P and bare is not None:
                # No peer here is built on the same toolkit: the toolkit's
                # own window is shown beside the figure.
                targets.append(f"  - with the toolkit's baseline: a bare window of the same toolkit alone takes "
                               f"{fmt(bare, ' MiB')} ({fmt(ratio(bare, lightest))} × that peer; anonymous "
                               f"{fmt(med(('anon', 'bare-window')), ' MiB')}); Sonarium above that baseline: "
                               f"{fmt(ours - bare, ' MiB')}")
    for name, label, has_video, _ in FILES:
        ours = med(("preroll", name, "sonarium"))
        native = ratio(ours, med(("preroll", name, "gst-launch")))
        scaled = ratio(ours, med(("preroll", name, "gst-launch-scaled")))
        # A video's headline is the same work: playbin drawing at the panel's size.
        rr = scaled if has_video else native
        if rr is not None:
            peer = "gst-launch's playbin scaled to the panel" if has_video else "gst-launch's playbin"
            extra = f"; {fmt(native)} × playbin at the picture's own size" if has_video and native is not None else ""
            targets.append(f"- choosing the file to preroll done, {label}: {fmt(rr)} × {peer}{extra} "
                           f"(target ≤ 1.1): **{'met' if rr <= 1.1 else 'missed'}**")
    for key, label in (("idle", "nothing open"), ("paused", "paused"),
                       ("paused-suspending", "paused, the sound server suspending idle outputs after 5 s")):
        v = med((key, "sonarium"))
        if v is not None:
            targets.append(f"- CPU with {label}: {v * 100:.2f} % of a core (target ~0 %, under 0.1 %): "
                           f"**{'met' if v < 0.001 else 'missed'}**")
    if record_growth is not None:
        targets.append(f"- recording memory: grew {record_growth} KiB over {args.record_minutes} min "
                       f"(target flat): **{'met' if abs(record_growth) < 2048 else 'missed'}**")

    failures = [f"{k}: {v} of {args.runs}" for k, v in sorted(bench.failures.items(), key=str)]
    desc, versions = machine()
    gl = subprocess.run(["gst-inspect-1.0", "--exists", "glimagesink"]).returncode == 0
    gst_default = ("OpenGL (`glimagesink`, rendered in software here)" if gl else
                   "`ximagesink` (the OpenGL sink's package, gstreamer1.0-gl, is not installed, so "
                   "autovideosink falls back to it: its default and X11 columns measure the same sink)")
    finished = datetime.datetime.now()
    shared = ""
    if load_before and load_before[0] > 0.5:
        shared = (f" The machine was shared with other work: load average {load_before[0]:.2f} at the start, "
                  f"{load_after[0]:.2f} at the end.")

    report = f"""# Benchmark results

Written by `bench/run` ({args.mode} mode) on {started:%Y-%m-%d %H:%M}–{finished:%H:%M}.

Machine: {desc}.{shared}
Peers: {versions}.

Medians of {args.runs} runs, the players alternating within each run. Media
{args.seconds} s long (the MIDI file {args.seconds * 2 // 3} s), made by `bench/compare/make_media`.
Each cell for a peer is **Sonarium ÷ peer** with the peer's own value in
brackets; the Sonarium column is our value.

{table}

How it was measured:
- Sonarium plays through its real main window (`bench_play`: the file
  chosen as the open dialog hands it over, then the transport bar's Play
  button), in the private test desktop (Xvfb without XVideo, openbox,
  PulseAudio null sink). Our video sink there is `ximagesink` behind a
  software scaler to the video panel's size; the sound goes to PulseAudio.
- Video: the headline rows compare with peers that draw the picture at the
  size of our video panel ({bench.panel[0]} × {bench.panel[1]}, the window being
  screen-sized once a video is open), the same work: gst-play-1.0 and
  gst-launch-1.0's playbin with `videoconvert ! videoscale ! caps ! ximagesink`
  to that size, and mpv's X11 output in a window of that size with no aspect
  kept. The peers drawing at the picture's own size are the second row.
- Steady playback: the CPU a player used from {STEADY_FROM_S:.0f} s after its start to
  {STEADY_TO_END_S:.0f} s before the media's end, read from `/proc`, so start-up and
  shutdown are left out. For the WAV and the MP3, `gst-launch-1.0 playbin`
  (the generic decoding bin) and a direct pipeline (`filesrc ! wavparse` or
  `mpegaudioparse ! mpg123audiodec`, then `audioconvert ! audioresample !
  pulsesink`) show what the decoding bin costs; they are not counted as
  players in the targets.
- Anonymous memory: the peak of `RssAnon` (the process's own pages, without
  the shared libraries'), sampled every quarter second.
- CPU and peak memory are the whole process's (kernel accounting at exit),
  start-up included. The X server's CPU for drawing is not in them; for the
  720p file, played one player at a time, the row "incl. X server" adds what
  Xvfb used meanwhile. The 576p/480p files ran two players at a time and the
  sound files four at a time (each process's own CPU is still its own).
- The peers' default video outputs run on the 720p file only. mpv's default
  is OpenGL, rendered in software here (no GPU); gst-play-1.0's default
  here is {gst_default}. For sound files
  ffplay runs with `-nodisp` (otherwise it draws the waves in a window).
  mpv and ffplay have no MIDI decoder.
- Start to window: from starting the program to a visible window of its
  process (polled with xdotool): `sonarium` with nothing open, `mpv
  --force-window --idle=yes`, `ffplay` on the WAV file.
- Preroll: Sonarium's time from the chosen file to the device ready, the
  window laid out and the picture made for its panel (`AbrirMedio` and the
  calls it queues, `bench_play size`); the reference is gst-launch-1.0's
  `playbin` from PAUSED requested to PREROLLED, for video with `ximagesink`
  at the picture's own size and, the same work as ours (the headline), with
  the scaler to the panel's size the scaled peers above use. One program at
  a time, alternating.
- Idle: `sonarium` with nothing open and `mpv --force-window --idle=yes`,
  10 s after 3 s of settling; paused: the 720p file paused after 2 s of play,
  against `mpv --pause --vo=x11`. These four ran at the same time; the
  peers' CPU is the scheduler's account of their threads, in nanoseconds
  (the 10 ms ticks of /proc/PID/stat round a quiet program to 0 or 0.1 %).
  The test desktop's sound server never suspends its output, so a paused
  stream's client library keeps asking it for timing every 1.5 s; the two
  paused programs ran once more, together, with the server suspending an
  output nobody plays to after 5 s (`module-suspend-on-idle`), as the sound
  servers of desktops are set up by default.
- Recording: `bench_record_memory {args.record_minutes}`, beside the rest.

Targets:
{chr(10).join(targets)}

Failed or missing runs: {', '.join(failures) if failures else 'none'}.

## Position timer cost (bench_tick_cost)

{tick}

## Pause, Stop and seek to silence (bench_sound_latency)

How long the sound went on after the request, heard on the sound server's
monitor: the tone heard in all, less the position the player reported (what
was audible) when the request was made. The file device against a bare
playbin with GStreamer's default sound sink (10 ms periods), alternating.

{latency}

## Memory while recording (bench_record_memory)

{record_out}
"""
    # A soak section written by other runs at the end of the file is kept.
    kept = ""
    try:
        with open(args.results) as f:
            old = f.read()
        at = old.find("\n## Soak")
        if at >= 0:
            kept = old[at:]
    except OSError:
        pass
    with open(args.results, "w") as f:
        f.write(report.rstrip("\n") + "\n" + kept)
    log("")
    log(table)
    log("")
    log("\n".join(targets))


if __name__ == "__main__":
    main()
