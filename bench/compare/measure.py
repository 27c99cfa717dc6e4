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

The work is shared out: media.py names the files played, sampling.py
samples a process, peers.py holds the programs compared and their command
lines, rounds.py takes the measures round after round, bench_programs.py
runs the project's own benchmark programs beside them, and report.py
writes the results.
"""

import argparse
import datetime

import report
from bench_programs import bar_delay, recording_result, sound_latency, start_recording, tick_cost
from media import keep_only
from rounds import Bench


def parse_args():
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
    return p.parse_args()


def main():
    args = parse_args()
    if args.only:
        keep_only(args.only.split(","))

    bench = Bench(args)
    started = datetime.datetime.now()
    load_before = report.load_average()
    record = start_recording(bench.build, args.record_minutes)
    tick = tick_cost(bench.build, args.tick_rounds)
    delay = bar_delay(bench.build, 60)
    latency = sound_latency(bench.build, args.runs)

    for r in range(args.runs):
        bench.round(r)

    record_out, record_growth = recording_result(record)
    load_after = report.load_average()
    report.publish(bench, args, report.Session(started, load_before, load_after, tick, delay, latency,
                                               record_out, record_growth))


if __name__ == "__main__":
    main()
