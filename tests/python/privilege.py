"""Tests whose outcome depends on the user who runs the suite.

The suite runs as root and as an ordinary user alike. Two kinds of test
depend on who runs them, and both carry the mark @pytest.mark.privileged:
CI runs the tests so marked once more as an ordinary user (.ci/run), and a
test that uses this module without the mark fails, so that it cannot miss
that run.

- A test that needs a privilege (a host name of its own, mounts of its own:
  a folder bound read-only, a small disk) takes it through
  namespace_command or call_in_namespaces: as root directly (`unshare`), as
  any other user through a user namespace that maps the user to root
  (`unshare -r`), with the same assertions either way. Inside, the command
  runs as root of that namespace: the running user's files are its own,
  and file permissions do not bind it. Only where the system refuses the
  namespaces is the test skipped, with the privilege it lacks and the
  system's reason in its skip line: the one skip the suite allows.
- A test of a read or write that file permissions refuse asks
  permissions_bind(): they do not bind root, whose case takes another way to
  the failure where there is one; each branch asserts what the program says
  to that user.
- A test of runs of two users (a folder shared by a group) starts the other
  user's runs through other_user_command (a user of no group but its own)
  or group_member_command (a member of the folder's group, under a mask):
  as root it switches to an unprivileged uid; an ordinary user cannot (a
  user namespace maps its own uid only), and the test is skipped, naming
  that privilege.

The test seam VTLO_TEST_REFUSE_NAMESPACES (set and not empty) makes every
namespace refused, as on a system that gives the running user none (for
root too), so that the skipped path can be run anywhere.
"""
import functools
import os
import pathlib
import pickle
import stat
import subprocess
import sys
import tempfile

import pytest

REFUSE = "VTLO_TEST_REFUSE_NAMESPACES"

# What each kind of namespace gives a test, for its skip line, and the
# options of unshare that make it (mount namespaces are private: nothing
# mounted in them reaches the system's).
KINDS = {
    "uts": ("a host name of its own (a UTS namespace)", ["--uts"]),
    "mount": ("mounts of its own (a mount namespace)", ["--mount", "--propagation", "private"]),
    "pid": ("process ids of its own (a pid namespace, with its own /proc)", ["--pid", "--fork", "--mount-proc"]),
}

# The test being run (set by conftest.py as each test is set up).
current_item = None


def _require_mark(what):
    if current_item is not None and current_item.get_closest_marker("privileged") is None:
        pytest.fail(f"{current_item.nodeid} uses privilege.{what} but carries no @pytest.mark.privileged: "
                    "mark it, so that CI runs it as an ordinary user too")


def permissions_bind():
    """Whether file permissions bind the running user (false for root)."""
    _require_mark("permissions_bind")
    return os.geteuid() != 0


@functools.lru_cache(maxsize=None)
def _prefix(kinds):
    """(the command prefix of namespaces of these kinds, the reason they
    are refused or None)."""
    for k in kinds:
        if k not in KINDS:
            raise ValueError(f"no namespace kind {k!r}: one of {sorted(KINDS)}")
    prefix = ["unshare"] + ([] if os.geteuid() == 0 else ["-r"])
    for k in kinds:
        prefix += KINDS[k][1]
    if os.environ.get(REFUSE):
        return prefix, f"refused by the test seam {REFUSE}"
    res = subprocess.run(prefix + ["true"], capture_output=True, text=True, stdin=subprocess.DEVNULL)
    if res.returncode != 0:
        return prefix, (res.stderr.strip() or f"exit status {res.returncode}")
    return prefix, None


def closed_to_others(folder):
    """The first folder on the way to folder (itself included) that other
    users may not pass through, "" when there is none: a temporary folder
    made by mktemp -d (mode 0700) is closed."""
    p = pathlib.Path(folder).resolve()
    for way in [*reversed(p.parents), p]:
        if not os.stat(way).st_mode & stat.S_IXOTH:
            return str(way)
    return ""


def other_user_command(uid):
    """The command prefix of a run as another, unprivileged user (uid, a
    user of no name, no group but its own); skipped where the running user
    may not switch to another (only root may)."""
    _require_mark("other_user_command")
    if os.geteuid() != 0:
        pytest.skip("runs of two distinct real users need root (setpriv to another uid): "
                    "a user namespace of an ordinary user maps its own uid only")
    closed = closed_to_others(tempfile.gettempdir())
    if closed:
        pytest.fail(f"{closed} is closed to other users, whose runs this test starts: run the tests in a "
                    "temporary folder (TMPDIR) that every user may pass through")
    return ["setpriv", f"--reuid={uid}", f"--regid={uid}", "--clear-groups"]


def group_member_command(uid, group, mask):
    """The command prefix of a run as another, unprivileged user (uid, a
    user of no name) who is a member of `group` too (a group's shared
    folder), under the mask `mask` (an int: 0o022, Debian's default, takes
    the group's write); skipped as other_user_command is."""
    _require_mark("group_member_command")
    other_user_command(uid)  # its skip and its check of the temporary folder
    return ["setpriv", f"--reuid={uid}", f"--regid={uid}", f"--groups={group}", "sh", "-c",
            f'umask {mask:03o}; exec "$@"', "sh"]


def namespace_command(*kinds):
    """The command prefix that starts a command in new namespaces of these
    kinds ("uts", "mount", "pid"): `unshare` and its options, with `-r` for a user
    who is not root. Skips the test, naming the privilege and the system's
    reason, where they are refused."""
    _require_mark("namespace_command")
    kinds = tuple(sorted(set(kinds)))
    prefix, refused = _prefix(kinds)
    if refused is not None:
        needs = " and ".join(KINDS[k][0] for k in kinds)
        how = "" if os.geteuid() == 0 else ", which an ordinary user takes through a user namespace"
        pytest.skip(f"needs {needs}{how}: refused here ({' '.join(prefix)}: {refused})")
    return list(prefix)


# The child interpreter of call_in_namespaces: it reads the call from its
# standard input and writes the value on the descriptor that was its standard
# output, whose place standard error takes, so that a line the call prints
# cannot spoil the value.
_CHILD = """\
import os, pickle, sys
fn, args = pickle.load(sys.stdin.buffer)
out = os.fdopen(os.dup(1), "wb")
os.dup2(2, 1)
value = fn(*args)
sys.stdout.flush()
out.write(pickle.dumps(value))
out.close()
"""


def call_in_namespaces(kinds, fn, *args):
    """fn(*args) called in a new interpreter started by namespace_command(*kinds)
    (skipped where they are refused), and its value. fn is a function of a
    module's top level (the child imports the module by name), its
    arguments and value are such that pickle takes them; what it mounts is
    gone when it returns. An exception in fn fails the test with its
    traceback."""
    prefix = namespace_command(*kinds)
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(p for p in sys.path if p))
    res = subprocess.run(prefix + [sys.executable, "-c", _CHILD], input=pickle.dumps((fn, args)),
                         capture_output=True, env=env)
    if res.returncode != 0:
        pytest.fail(f"{fn.__qualname__} in {' '.join(prefix)} exited {res.returncode}:\n"
                    + res.stderr.decode(errors="replace")[-5000:])
    return pickle.loads(res.stdout)
