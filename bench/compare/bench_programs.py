"""The project's own benchmark programs run once beside the rounds: memory
while recording, the position timer's cost, and how soon Pause, Stop and a
seek are heard."""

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


def tick_cost(build, rounds):
    """bench_tick_cost's output over ROUNDS rounds, or "(not run)" when ROUNDS
    is not above 0."""
    log("## Position timer cost (bench_tick_cost)")
    tick = subprocess.run([f"{build}/bench/bench_tick_cost", str(rounds)], stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True).stdout.strip() if rounds > 0 else "(not run)"
    log(tick)
    return tick


def bar_delay(build, seconds):
    """bench_bar_delay's output for a SECONDS-long playback."""
    log("## Position bar's delay (bench_bar_delay)")
    out = subprocess.run([f"{build}/bench/bench_bar_delay", str(seconds)], stdout=subprocess.PIPE,
                         stderr=subprocess.STDOUT, text=True).stdout.strip()
    log(out)
    return out


def sound_latency(build, runs):
    """bench_sound_latency's output over RUNS runs."""
    log("## Pause, Stop and seek to silence (bench_sound_latency)")
    latency = subprocess.run([f"{build}/bench/bench_sound_latency", str(runs)], stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, text=True).stdout.strip()
    log(latency)
    return latency
