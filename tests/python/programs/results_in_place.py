"""A run's results put in place as one whole, seen from outside: the helpers
of the tests that end a program at the moment the first result of its run
is in place.

A program's run is given as a function that starts it (a subprocess.Popen
in its folder) and its results as names relative to that folder. The
moment a result is put in place is the moment its name gets a new inode:
the rename of its temporary over it, seen as an inotify event of its folder
(IN_MOVED_TO), with no slowing of the program. signal_at_first_result sends
the signal then (or, asked so, the moment the run makes its first
temporary); signalled_run tries again a run that ended before the signal
came; result_bytes gives the bytes of each result and state_of tells
whether the folder holds the results of the run before (old), of the run
(new) or a mix; last_and_longer makes a program's last good run and a
longer job beside it, with the results of both; leftovers lists the
temporaries and commit records (and their copies) in it; TEMP, RECORD and
RECORD_COPY match their names, and reseal makes a record's check anew."""
import ctypes
import os
import pathlib
import re
import select
import shutil
import signal
import struct
import threading
import time

# A temporary of a result: "." + the result's name + ".tmp" + pid + "_" + count,
# then "@" and the tag of its host.
TEMP = re.compile(r"^\..+\.tmp\d+_\d+(@[A-Za-z0-9._-]+)?$")
# A commit record of a set being put in place: ".result_set" + pid + "_" + count.
RECORD = re.compile(r"^\.result_set\d+_\d+$")
# The copy of a record beside it, of a set that appends: ".result_was" + the same.
RECORD_COPY = re.compile(r"^\.result_was\d+_\d+$")


def reseal(text):
    """A commit record's text with its check made anew over its fields as
    they are now: the 64-bit FNV-1a hash, in 16 hexadecimal digits, of
    every byte before the check's own field (the record ends in the check
    and "end")."""
    body = text[:-len(b"0123456789abcdef\0end\0")]
    h = 14695981039346656037
    for c in body:
        h = ((h ^ c) * 1099511628211) % (1 << 64)
    return body + b"%016x\0end\0" % h

_IN_MOVED_TO = 0x00000080
_IN_CREATE = 0x00000100
_libc = ctypes.CDLL("libc.so.6", use_errno=True)


class _Watch:
    """The names moved into (or made in) a set of folders, as inotify
    reports them."""

    def __init__(self, folders, events):
        self.fd = _libc.inotify_init1(os.O_CLOEXEC | os.O_NONBLOCK)
        if self.fd < 0:
            raise OSError(ctypes.get_errno(), "inotify_init1")
        self.folders = {}
        for f in folders:
            wd = _libc.inotify_add_watch(self.fd, os.fsencode(str(f)), events)
            if wd < 0:
                raise OSError(ctypes.get_errno(), f"inotify_add_watch {f}")
            self.folders[wd] = pathlib.Path(f)

    def moved(self, timeout):
        """The paths moved in since the last call, waiting at most timeout
        seconds for the first."""
        ready, _, _ = select.select([self.fd], [], [], timeout)
        if not ready:
            return []
        try:
            data = os.read(self.fd, 1 << 16)
        except BlockingIOError:
            return []
        out, at = [], 0
        while at + 16 <= len(data):
            wd, _mask, _cookie, size = struct.unpack_from("iIII", data, at)
            name = data[at + 16:at + 16 + size].rstrip(b"\0")
            out.append(self.folders[wd] / os.fsdecode(name))
            at += 16 + size
        return out

    def close(self):
        os.close(self.fd)


def signal_at_first_result(start, folder, results, sig, timeout=300, at_first_temporary=False, times=1):
    """Starts the run (start() returns its Popen, its output piped), sends
    `sig` the moment the first of `results` (names relative to folder) is put
    in place (with at_first_temporary, the moment the run makes its first
    temporary in a folder of the results), `times` times with no gap (as
    `timeout` and batch systems send it again), and waits for the run to end.
    Returns (the run's exit status, its output). Fails when the run ended
    before that moment."""
    folder = pathlib.Path(folder)
    wanted = {(folder / r).resolve() for r in results}
    folders = sorted({p.parent for p in wanted})
    for f in folders:
        f.mkdir(parents=True, exist_ok=True)
    watch = _Watch(folders, _IN_CREATE if at_first_temporary else _IN_MOVED_TO)

    def the_moment(p):
        return TEMP.match(p.name) if at_first_temporary else p.resolve() in wanted

    # the run's output is read as it comes: a run must not wait on a full pipe
    chunks = []
    try:
        proc = start()
        reader = threading.Thread(target=lambda: chunks.extend(iter(lambda: proc.stdout.read(1 << 16), b"")))
        reader.start()
        end = time.monotonic() + timeout
        sent = False
        while not sent:
            if any(the_moment(p) for p in watch.moved(0.05)):
                for _ in range(times):
                    os.kill(proc.pid, sig)
                sent = True
            elif proc.poll() is not None:
                reader.join()
                raise AssertionError(f"the run ended (status {proc.returncode}) before that moment:\n"
                                     + b"".join(chunks).decode(errors="replace")[-3000:])
            elif time.monotonic() > end:
                proc.kill()
                proc.wait()
                reader.join()
                raise AssertionError("the moment did not come in time")
    finally:
        watch.close()
    proc.wait(timeout=timeout)
    reader.join()
    return proc.returncode, b"".join(chunks).decode(errors="replace")


def signalled_run(attempt, sig, attempts=5):
    """Runs attempt(k) (k = 0, 1, ...: each run in a folder of its own, with
    its own checks; it returns the run's exit status) until a run is ended
    by `sig`. A run may end by itself before the signal reaches it (the
    moment is seen from outside, and a loaded machine wakes the watcher
    late): it exits with status 0 and is tried again. Fails after `attempts`
    runs none of which the signal reached, or on another exit status."""
    for k in range(attempts):
        rc = attempt(k)
        if rc == -sig:
            return
        assert rc == 0, f"run {k + 1}: exit status {rc}"
    raise AssertionError(f"the signal reached none of {attempts} runs before its end")


def result_bytes(folder, results):
    """The bytes of each result (None when absent)."""
    folder = pathlib.Path(folder)
    return {r: (folder / r).read_bytes() if (folder / r).is_file() else None for r in results}


def state_of(folder, old, new):
    """"old" when every result is as in `old`, "new" when as in `new` (both
    dicts of a name's bytes, None for a name absent), else "mix" with the
    names that differ from each."""
    names = sorted(set(old) | set(new))
    now = result_bytes(folder, names)
    not_old = [n for n in names if now[n] != old.get(n)]
    not_new = [n for n in names if now[n] != new.get(n)]
    if not not_old:
        return "old"
    if not not_new:
        return "new"
    return f"mix: {len(not_old)} new ({not_old[:3]}...), {len(not_new)} old ({not_new[:3]}...)"


def last_and_longer(tmp_path_factory, name, make, longer, results, run):
    """The last good run of a program and a longer job beside it, seen as
    results: make(d) makes the example's inputs and returns the command-line
    arguments, longer(d) puts the longer job in place of the example's,
    results(names) keeps of a set of names the results (no records), run(name,
    folder, args) gives (exit status, output). Returns (the folder of the
    last good run with the longer job beside it, the arguments, what longer
    returned, the bytes of the results of the last run, those of the longer
    run from a run of it in a copy, the names of the longer run's results);
    the two runs' results differ in two files at least, so that a set put in
    place in part shows."""
    def names_in(d):
        return {str(f.relative_to(d)) for f in d.rglob("*") if f.is_file()}
    d = tmp_path_factory.mktemp(name)
    args = make(d)
    inputs = names_in(d)
    rc, out = run(name, d, args)
    assert rc == 0, out[-3000:]
    old_names = results(names_in(d) - inputs)
    made = longer(d)
    inputs = names_in(d) - old_names
    ref = tmp_path_factory.mktemp(name + "_ref")
    shutil.copytree(d, ref, dirs_exist_ok=True)
    rc, out = run(name, ref, args)
    assert rc == 0, out[-3000:]
    new_names = results(names_in(ref) - inputs)
    names = sorted(old_names | new_names)
    old, new = result_bytes(d, names), result_bytes(ref, names)
    assert old_names and sum(old[n] != new[n] for n in names) >= 2, \
        "the longer run's results differ from the last run's in fewer than two files"
    return d, args, made, old, new, new_names


def leftovers(folder):
    """The temporaries and commit records (and their copies) anywhere under
    folder."""
    folder = pathlib.Path(folder)
    return sorted(str(f.relative_to(folder)) for f in folder.rglob("*")
                  if TEMP.match(f.name) or RECORD.match(f.name) or RECORD_COPY.match(f.name))


CLEANUP_SIGNALS = [signal.SIGTERM, signal.SIGINT, signal.SIGHUP]

# A program started after this prefix has the cleanup signals at their
# default action, whatever the test run inherited (a shell's background job
# ignores SIGINT, nohup SIGHUP, and a program keeps a signal it was started
# with ignored): the signal a test sends then reaches the program's handler.
DEFAULT_SIGNALS = ["env", "--default-signal=HUP,INT,TERM"]
