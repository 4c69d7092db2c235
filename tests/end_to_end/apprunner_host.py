#!/usr/bin/env python3
"""A hosting program of its own: drives velmoran.command -apprunner through the channel's
byte layout with nothing but libc (shm_open, sem_open) through ctypes, against the test
server's sample system.

    apprunner_host.py <velmoran.command> <velmoran_testserver>

Exits 0 when Demo.Hello, named by its ID, answers status 1 with its result and "QUIT"
answers status 5 and the program ends with exit code 0."""
import ctypes
import ctypes.util
import mmap
import os
import secrets
import struct
import subprocess
import sys
import tempfile
import time

# The ID of the sample application Demo.Hello: a command names its application by ID.
HELLO_APP_ID = "5A3E1C0000000000000000000000D001"

BLOCK_SIZE = 573456
COMMAND_AT, ARGS_AT, RESULT_AT, META_AT = 6, 32776, 294922, 557068
COMMAND_UNITS, ARGS_UNITS, RESULT_UNITS, META_UNITS = 16385, 131073, 131073, 8194
ARGS_IN_MEMORY, NEED_META, NEED_RESULT, NEED_ERROR = 1, 4, 8, 16
WAIT_LIMIT_SECONDS = 300

libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
libc.shm_open.argtypes = [ctypes.c_char_p, ctypes.c_int, ctypes.c_uint]
libc.shm_unlink.argtypes = [ctypes.c_char_p]
libc.sem_open.restype = ctypes.c_void_p
libc.sem_post.argtypes = [ctypes.c_void_p]
libc.sem_trywait.argtypes = [ctypes.c_void_p]
libc.sem_close.argtypes = [ctypes.c_void_p]
libc.sem_unlink.argtypes = [ctypes.c_char_p]
SEM_FAILED = ctypes.c_void_p(0).value


def fail(text):
    print("FAILED: " + text, file=sys.stderr)
    sys.exit(1)


def put_text(block, offset, units, text):
    data = text.encode("utf-16-le")
    if len(data) // 2 >= units:
        fail("text too long for its field")
    block[offset:offset + len(data) + 2] = data + b"\0\0"


def get_text(block, offset, units):
    raw = block[offset:offset + 2 * units]
    for i in range(0, len(raw), 2):
        if raw[i] == 0 and raw[i + 1] == 0:
            raw = raw[:i]
            break
    return raw.decode("utf-16-le")


class Channel:
    def __init__(self):
        self.name = "velmoran-py-%d-%s" % (os.getpid(), secrets.token_hex(4))
        fd = libc.shm_open(("/" + self.name).encode(), os.O_RDWR | os.O_CREAT | os.O_EXCL, 0o600)
        if fd < 0:
            fail("shm_open: " + os.strerror(ctypes.get_errno()))
        os.ftruncate(fd, BLOCK_SIZE)
        self.block = mmap.mmap(fd, BLOCK_SIZE)
        os.close(fd)
        self.command = self._semaphore("Command")
        self.result = self._semaphore("Result")

    def _semaphore(self, suffix):
        handle = libc.sem_open(("/" + self.name + suffix).encode(), ctypes.c_int(os.O_CREAT | os.O_EXCL),
                               ctypes.c_uint(0o600), ctypes.c_uint(0))
        if handle is None or handle == SEM_FAILED:
            fail("sem_open: " + os.strerror(ctypes.get_errno()))
        return ctypes.c_void_p(handle)

    def close(self):
        self.block.close()
        for suffix, handle in (("Command", self.command), ("Result", self.result)):
            libc.sem_close(handle)
            libc.sem_unlink(("/" + self.name + suffix).encode())
        libc.shm_unlink(("/" + self.name).encode())

    def send(self, program, command, flags, args=""):
        self.block[4] = flags
        self.block[5] = 0
        put_text(self.block, COMMAND_AT, COMMAND_UNITS, command)
        put_text(self.block, ARGS_AT, ARGS_UNITS, args)
        libc.sem_post(self.command)
        deadline = time.monotonic() + WAIT_LIMIT_SECONDS
        while libc.sem_trywait(self.result) != 0:
            if program.poll() is not None and libc.sem_trywait(self.result) != 0:
                fail("the program ended without answering %r" % command)
            if time.monotonic() > deadline:
                fail("no answer to %r" % command)
            time.sleep(0.01)
        return (self.block[5], get_text(self.block, RESULT_AT, RESULT_UNITS),
                get_text(self.block, META_AT, META_UNITS))


def main():
    if len(sys.argv) != 3:
        fail("usage: apprunner_host.py <velmoran.command> <velmoran_testserver>")
    program_path, server_path = sys.argv[1], sys.argv[2]
    password = secrets.token_urlsafe(18)
    with tempfile.TemporaryDirectory() as work:
        home = os.path.join(work, "home")
        os.mkdir(home, 0o700)
        env = {k: v for k, v in os.environ.items() if not k.startswith("XDG_")}
        env["HOME"] = home
        server = subprocess.Popen([server_path, "--sample"], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                  env=dict(env, VELMORAN_SAMPLE_PASSWORD=password), text=True)
        channel = Channel()
        program = None
        try:
            port = server.stdout.readline().split()[1]
            ca = server.stdout.readline().split()[1]
            program = subprocess.Popen(
                [program_path, "-host", "127.0.0.1:" + port, "-user", "demo", "-apprunner", channel.name],
                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                env=dict(env, VELMORAN_PASSWORD=password, VELMORAN_CA_FILE=ca))
            status, result, meta = channel.send(program, HELLO_APP_ID,
                                                ARGS_IN_MEMORY | NEED_RESULT | NEED_META | NEED_ERROR,
                                                '{"count":2,"values":[1,2]}')
            if (status, result, meta) != (1, '{"app":"Demo.Hello","count":2,"sum":3}', ""):
                fail("Demo.Hello answered %r" % ((status, result[:200], meta),))
            status, _, _ = channel.send(program, "QUIT", 0)
            if status != 5:
                fail("QUIT answered status %d" % status)
            out, err = program.communicate(timeout=WAIT_LIMIT_SECONDS)
            if program.returncode != 0:
                fail("exit code %d\n%s\n%s" % (program.returncode, out.decode(errors="replace"),
                                               err.decode(errors="replace")))
            errors = err.decode(errors="replace")
            if "Sanitizer" in errors or "runtime error:" in errors:
                fail("the sanitizers reported a fault:\n" + errors)
        finally:
            if program is not None and program.poll() is None:
                program.kill()
                program.wait()
            channel.close()
            server.terminate()
            server.wait()
    print("apprunner host: passed")


if __name__ == "__main__":
    main()
