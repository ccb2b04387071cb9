"""Runs a command on which the system refuses every new namespace, as a
system does that gives its users none:

    /usr/bin/python3 tests/python/no_namespaces.py COMMAND [ARGUMENT...]

A seccomp filter, which the command and everything it starts inherit and
cannot drop, answers "Operation not permitted" (EPERM) to unshare and clone
asking for a namespace and to setns, for root too; clone3, whose flags a
filter cannot read, answers "Function not implemented" (ENOSYS), on which
the C library starts its threads and processes with clone. The tests that
need a namespace (privilege.py) are then skipped with the system's reason,
and every other test runs as it does elsewhere."""
import ctypes
import errno
import os
import platform
import struct
import sys

# The system calls of each architecture this runs on (their numbers) and
# the architecture's word in the seccomp data.
ARCHES = {
    "x86_64": dict(arch=0xC000003E, unshare=272, clone=56, setns=308, clone3=435),
    "aarch64": dict(arch=0xC00000B7, unshare=97, clone=220, setns=268, clone3=435),
}
# CLONE_NEWNS, CLONE_NEWCGROUP, CLONE_NEWUTS, CLONE_NEWIPC, CLONE_NEWUSER,
# CLONE_NEWPID, CLONE_NEWNET
NAMESPACE_FLAGS = 0x00020000 | 0x02000000 | 0x04000000 | 0x08000000 | 0x10000000 | 0x20000000 | 0x40000000

LD_W_ABS, JEQ_K, JSET_K, RET_K = 0x20, 0x15, 0x45, 0x06
RET_ALLOW = 0x7FFF0000
RET_ERRNO = 0x00050000
PR_SET_NO_NEW_PRIVS, PR_SET_SECCOMP, SECCOMP_MODE_FILTER = 38, 22, 2


def program(a):
    """The filter: (code, jump if true, jump if false, operand) for each
    instruction; a jump counts the instructions it passes over. The seccomp
    data give the call's number at offset 0, the architecture at 4 and the
    low word of its first argument at 16."""
    return [
        (LD_W_ABS, 0, 0, 4),
        (JEQ_K, 0, 5, a["arch"]),           # another architecture: allowed
        (LD_W_ABS, 0, 0, 0),
        (JEQ_K, 8, 0, a["clone3"]),         # -> ENOSYS
        (JEQ_K, 3, 0, a["unshare"]),        # -> the flags
        (JEQ_K, 2, 0, a["clone"]),          # -> the flags
        (JEQ_K, 4, 0, a["setns"]),          # -> EPERM
        (RET_K, 0, 0, RET_ALLOW),
        (LD_W_ABS, 0, 0, 16),
        (JSET_K, 1, 0, NAMESPACE_FLAGS),    # a namespace asked for -> EPERM
        (RET_K, 0, 0, RET_ALLOW),
        (RET_K, 0, 0, RET_ERRNO | errno.EPERM),
        (RET_K, 0, 0, RET_ERRNO | errno.ENOSYS),
    ]


def refuse_namespaces():
    arch = ARCHES.get(platform.machine())
    if arch is None:
        sys.exit(f"no_namespaces: no filter for the architecture {platform.machine()}")
    code = b"".join(struct.pack("HBBI", *ins) for ins in program(arch))
    buf = ctypes.create_string_buffer(code, len(code))

    class Fprog(ctypes.Structure):
        _fields_ = [("len", ctypes.c_ushort), ("filter", ctypes.c_void_p)]
    prog = Fprog(len(code) // 8, ctypes.addressof(buf))
    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl.argtypes = [ctypes.c_int, ctypes.c_ulong, ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong]
    if libc.prctl(PR_SET_NO_NEW_PRIVS, 1, None, 0, 0) != 0:
        sys.exit(f"no_namespaces: prctl(PR_SET_NO_NEW_PRIVS): {os.strerror(ctypes.get_errno())}")
    if libc.prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, ctypes.addressof(prog), 0, 0) != 0:
        sys.exit(f"no_namespaces: prctl(PR_SET_SECCOMP): {os.strerror(ctypes.get_errno())}")


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: no_namespaces.py COMMAND [ARGUMENT...]")
    refuse_namespaces()
    try:
        os.execvp(sys.argv[1], sys.argv[1:])
    except OSError as e:
        sys.exit(f"no_namespaces: {sys.argv[1]}: {e.strerror}")
