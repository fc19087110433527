#!/usr/bin/python3
"""Waits until a process is where a test may go on: until it catches the
given signals (its handlers are in place), and with --blocked-on-input, until
it has taken every byte of its standard input (a pipe) and sleeps waiting for
more. Exits 0 then, or 1 with what was missing when the deadline passes.

Usage: await_process.py PID [--catches SIGNAL]... [--blocked-on-input] [--seconds N]
"""
import argparse
import fcntl
import os
import signal
import struct
import sys
import termios
import time


def caught_signals(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("SigCgt:"):
                return int(line.split()[1], 16)
    return 0


def state(pid):
    with open(f"/proc/{pid}/stat") as stat:
        return stat.read().rsplit(")", 1)[1].split()[0]


def unread_input(pid):
    fd = os.open(f"/proc/{pid}/fd/0", os.O_RDONLY | os.O_NONBLOCK)
    try:
        return struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, b"\0\0\0\0"))[0]
    finally:
        os.close(fd)


def missing(args):
    mask = caught_signals(args.pid)
    absent = [name for name in args.catches if not mask >> (signal.Signals["SIG" + name] - 1) & 1]
    if absent:
        return "no handler for " + ", ".join(absent)
    if args.blocked_on_input:
        if unread_input(args.pid):
            return "its input is not all read"
        if state(args.pid) != "S":
            return "it is not waiting"
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("pid", type=int)
    parser.add_argument("--catches", action="append", default=[], metavar="SIGNAL")
    parser.add_argument("--blocked-on-input", action="store_true")
    parser.add_argument("--seconds", type=float, default=10)
    args = parser.parse_args()
    deadline = time.monotonic() + args.seconds
    while True:
        try:
            why = missing(args)
        except FileNotFoundError:
            why = "the process has ended"
            break
        if why is None:
            return 0
        if time.monotonic() > deadline:
            break
        time.sleep(0.005)
    print(f"await_process: process {args.pid}: {why} after {args.seconds} s", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
