#!/usr/bin/env python3
"""Runs the program with its standard output on a pipe of one page (4 KiB) and passes what it
writes on to our own standard output, like a browser reading the native-messaging channel.
SIGUSR1 stops the reading (a busy or hung browser), SIGUSR2 resumes it. SIGTERM is passed on to
the program and resumes the reading; we exit with its exit code once its output has been passed
on."""
import fcntl
import os
import select
import signal
import subprocess
import sys
import time

F_SETPIPE_SZ = 1031

read_end, write_end = os.pipe()
fcntl.fcntl(write_end, F_SETPIPE_SZ, 4096)
program = subprocess.Popen(sys.argv[1:], stdout=write_end)
os.close(write_end)

stalled = False


def stall(*_):
    global stalled
    stalled = True


def resume(*_):
    global stalled
    stalled = False


signal.signal(signal.SIGUSR1, stall)
signal.signal(signal.SIGUSR2, resume)


def terminate(*_):
    # Reading again, so that the program's end is seen however it was stalled.
    resume()
    program.terminate()


signal.signal(signal.SIGTERM, terminate)

while True:
    if stalled:
        time.sleep(0.05)
        continue
    ready, _, _ = select.select([read_end], [], [], 0.05)
    if not ready:
        continue
    chunk = os.read(read_end, 65536)
    if not chunk:
        break
    while chunk:
        chunk = chunk[os.write(sys.stdout.fileno(), chunk):]
sys.exit(program.wait())
