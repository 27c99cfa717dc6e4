"""The report: the progress printed while the benchmark runs, and the
results, a table of ratios with the targets met or missed, written to the
results file and printed at the end."""

import dataclasses
import datetime
import os
import platform
import subprocess

from media import FILES, VIDEO_720P
from peers import PEER_LABEL, PEERS, SCALED, players_for
from sampling import STEADY_FROM_S, STEADY_TO_END_S


def log(*parts):
    print(*parts, flush=True)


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
    # A run pinned to some of the CPUs (taskset) says so: the players had
    # only those.
    usable = len(os.sched_getaffinity(0))
    cpus = f"{os.cpu_count()} logical CPUs"
    if usable < os.cpu_count():
        cpus += f", the run pinned to {usable} of them"
    return (f"{cpu}, {cpus}, {mem:.1f} GiB RAM; {debian}, Linux {platform.release()}", "; ".join(versions))


def load_average():
    try:
        return os.getloadavg()
    except OSError:
        return None


@dataclasses.dataclass
class Session:
    """What the report tells besides the rounds' medians: when the run was
    and how loaded the machine, and the outputs of the benchmark programs
    run once beside the rounds."""
    started: datetime.datetime
    load_before: tuple | None
    load_after: tuple | None
    tick: str
    bar_delay: str
    latency: str
    record_out: str
    record_growth: int | None


def results_table(bench, args, record_growth):
    """The table of medians: Sonarium's value, and for each peer the ratio
    Sonarium ÷ peer with the peer's own value."""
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
    return "\n".join(lines)


def target_lines(bench, args, record_growth):
    """The targets, one line each, met or missed by the medians."""
    med = bench.median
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
    return targets


def document(bench, args, session, table, targets):
    """The whole results file but for the soak section other runs write."""
    started = session.started
    load_before = session.load_before
    load_after = session.load_after
    tick = session.tick
    latency = session.latency
    record_out = session.record_out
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

## Position bar's delay (bench_bar_delay)

A 60 s WAV played from the transport bar's Play in the real window; each
time the bar shows a new second, the device's position is read at once:
how far past that second it already was is how late the bar showed it.
Beside it, per second of steady playback, the event loop's wake-ups and
the main thread's sleeps.

```
{session.bar_delay}
```

## Pause, Stop and seek to silence (bench_sound_latency)

How long the sound went on after the request, heard on the sound server's
monitor: the tone heard in all, less the position the player reported (what
was audible) when the request was made. The file device against a bare
playbin with GStreamer's default sound sink (10 ms periods), alternating.

{latency}

## Memory while recording (bench_record_memory)

{record_out}
"""
    return report


def write(path, report):
    """Writes REPORT to the results file at PATH."""
    # A soak section written by other runs at the end of the file is kept.
    kept = ""
    try:
        with open(path) as f:
            old = f.read()
        at = old.find("\n## Soak")
        if at >= 0:
            kept = old[at:]
    except OSError:
        pass
    with open(path, "w") as f:
        f.write(report.rstrip("\n") + "\n" + kept)


def publish(bench, args, session):
    """Writes the results file and prints the table and the targets."""
    table = results_table(bench, args, session.record_growth)
    targets = target_lines(bench, args, session.record_growth)
    write(args.results, document(bench, args, session, table, targets))
    log("")
    log(table)
    log("")
    log("\n".join(targets))
