"""The project's own benchmark programs run once beside the rounds: memory
while recording, the position timer's cost, how late the position bar shows
each second, and how soon Pause, Stop and a seek are heard."""

import re
import subprocess

from report import log


def start_recording(build, minutes):
    """Starts bench_record_memory for MINUTES minutes. Recording runs beside
    everything else: it hardly uses the processor and only its own memory is
    watched."""
    return subprocess.Popen([f"{build}/bench/bench_record_memory", str(minutes)],
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)


def recording_result(record):
    """Waits for the recording started by start_recording to end; its output
    and the memory growth it reports in KiB (None if it reports none)."""
    record_out = record.communicate()[0].strip()
    log("## Memory while recording (bench_record_memory)")
    log(record_out)
    m = re.search(r"memory grew (-?\d+) KiB over (\d+) minutes", record_out)
    return record_out, int(m.group(1)) if m else None


def _run_once(title, argv, errors=subprocess.STDOUT):
    """Runs one of the benchmark programs to its end under the heading
    TITLE in the log; its output."""
    log(f"## {title}")
    out = subprocess.run(argv, stdout=subprocess.PIPE, stderr=errors, text=True).stdout.strip()
    log(out)
    return out


def tick_cost(build, rounds):
    """bench_tick_cost's output over ROUNDS rounds, or "(not run)" when ROUNDS
    is not above 0."""
    if rounds <= 0:
        return "(not run)"
    return _run_once("Position timer cost (bench_tick_cost)", [f"{build}/bench/bench_tick_cost", str(rounds)])


def bar_delay(build, seconds):
    """bench_bar_delay's output for a SECONDS-long playback."""
    return _run_once("Position bar's delay (bench_bar_delay)", [f"{build}/bench/bench_bar_delay", str(seconds)])


def sound_latency(build, runs):
    """bench_sound_latency's output over RUNS runs."""
    return _run_once("Pause, Stop and seek to silence (bench_sound_latency)",
                     [f"{build}/bench/bench_sound_latency", str(runs)], errors=subprocess.DEVNULL)
