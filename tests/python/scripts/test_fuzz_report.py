"""The line of the fuzz step's summary for a finding (tools/fuzz_report.py):
from a fuzz target's log it tells the kind of finding and the top frame of
its stack that is the suite's, or that there is none, so that a report from
the C library or the sanitizer's run-time is told apart from a fault of ours,
and the input libFuzzer kept, or that none was kept (a finding that cannot
be replayed).
The logs are sanitizer reports as the fuzz programs print them, laid in a
made-up checkout ROOT."""
import subprocess

import pytest

from conftest import SOURCE_DIR

SCRIPT = SOURCE_DIR / "tools" / "fuzz_report.py"
ROOT = "/src/vtlo"
PROGRAM = "{root}/build-fuzz/fuzz/legacy_symmetry_texts_fuzz"

# What the fuzz program printed before its report.
PREAMBLE = """\
INFO: Running with entropic power schedule (0xFF, 100).
INFO: Seed: 1234
INFO: seed corpus: files: 31 min: 1b max: 60b total: 700b rss: 38Mb
\tNEW_FUNC[1/11]: 0x5555556f2380 in vtlo_legacy::Legacy_Symmetry_Symbol_Text(std::basic_string_view<char, \
std::char_traits<char> >, vtlo::Fixed_String&) {root}/build-fuzz/../legacy/crystallographic_symmetry/a.cpp:266
#3\tINITED cov: 314 ft: 315 corp: 1/4b exec/s: 0 rss: 38Mb
"""

# A new thread's attributes, allocated by glibc while the sanitizer's
# run-time reads the thread's stack bounds: the run-time's frames are in the
# fuzz program, which lies in the checkout, but have no source file.
THREAD_START_LEAK = """\
Direct leak of 152 byte(s) in 1 object(s) allocated from:
    #0 0x561b88b56858 in __interceptor_calloc ({program}+0x152858) (BuildId: 17c4e17fce289be5ad08bc98c35442a0b0f80269)
    #1 0x7f922cca1f02 in __pthread_attr_extension nptl/./nptl/pthread_attr_extension.c:28:21
    #2 0x7f922cca21c7 in pthread_attr_setaffinity_np nptl/./nptl/pthread_attr_setaffinity.c:45:17
    #3 0x7f922cca55bd in pthread_getattr_np nptl/./nptl/pthread_getattr_np.c:194:8
    #4 0x561b88b79474 in __sanitizer::GetThreadStackTopAndBottom(bool, unsigned long*, unsigned long*) \
({program}+0x175474) (BuildId: 17c4e17fce289be5ad08bc98c35442a0b0f80269)
    #5 0x561b88b63911 in __asan::AsanThread::ThreadStart(unsigned long long) ({program}+0x15f911) \
(BuildId: 17c4e17fce289be5ad08bc98c35442a0b0f80269)
    #6 0x7f922cca41f4 in start_thread nptl/./nptl/pthread_create.c:442:8
    #7 0x7f922cd248eb in clone3 misc/../sysdeps/unix/sysv/linux/x86_64/clone3.S:81

Indirect leak of 32 byte(s) in 1 object(s) allocated from:
    #0 0x561b88b56a96 in __interceptor_realloc ({program}+0x152a96) (BuildId: 17c4e17fce289be5ad08bc98c35442a0b0f80269)
    #1 0x7f922cca21e0 in pthread_attr_setaffinity_np nptl/./nptl/pthread_attr_setaffinity.c:51:17
    #2 0x7f922cca55bd in pthread_getattr_np nptl/./nptl/pthread_getattr_np.c:194:8
    #3 0x561b88b63911 in __asan::AsanThread::ThreadStart(unsigned long long) ({program}+0x15f911) \
(BuildId: 17c4e17fce289be5ad08bc98c35442a0b0f80269)
"""

# A block that the suite's reader lost: the standard library's header and
# the allocator above it are not the suite's.
SUITE_LEAK = """\
Direct leak of 16 byte(s) in 1 object(s) allocated from:
    #0 0x55d0c0e5c1ad in operator new(unsigned long) ({program}+0x1531ad) (BuildId: 17c4e17fce289be5ad08bc98c35442a0b0f80269)
    #1 0x55d0c0e9e001 in std::__new_allocator<int>::allocate(unsigned long, void const*) \
/usr/bin/../lib/gcc/x86_64-linux-gnu/12/../../../../include/c++/12/bits/new_allocator.h:137:27
    #2 0x55d0c0e9f2a2 in vtlo_legacy::Legacy_Read_Symmetry_Code(std::basic_string_view<char, \
std::char_traits<char> >, int&, std::array<float, 3ul>&) \
{root}/build-fuzz/../legacy/crystallographic_symmetry/vtlo_symmetry_codes.cpp:41:18
    #3 0x55d0c0e8a0b3 in LLVMFuzzerTestOneInput {root}/build-fuzz/../tests/fuzz/legacy_symmetry_texts_fuzz.cpp:29:13
    #4 0x55d0c0db00e3 in fuzzer::Fuzzer::ExecuteCallback(unsigned char const*, unsigned long) ({program}+0x7c0e3)
"""


def leak_report(*leaks, total="184 byte(s) leaked in 2 allocation(s)"):
    return ("=================================================================\n"
            "==12064==ERROR: LeakSanitizer: detected memory leaks\n\n" + "\n".join(leaks) +
            f"\nSUMMARY: AddressSanitizer: {total}.\n")


OVERFLOW = """\
==7==ERROR: AddressSanitizer: heap-buffer-overflow on address 0x602000000031 at pc 0x55d0 bp 0x7ffd sp 0x7ffd
READ of size 1 at 0x602000000031 thread T0
    #0 0x55d0c0e9f2a2 in std::basic_string_view<char, std::char_traits<char> >::operator[](unsigned long) const \
/usr/bin/../lib/gcc/x86_64-linux-gnu/12/../../../../include/c++/12/string_view:239:9
    #1 0x55d0c0e9f3b3 in vtlo::Scan_Words(std::basic_string_view<char>)::$_0::operator()(int) const \
{root}/library/runtime/vtlo_text.cpp:88:20
    #2 0x55d0c0e8a0b3 in LLVMFuzzerTestOneInput {root}/tests/fuzz/listread_fuzz.cpp:20:5

0x602000000031 is located 0 bytes to the right of 1-byte region [0x602000000030,0x602000000031)
allocated by thread T0 here:
    #0 0x55d0c0e5c1ad in operator new[](unsigned long) ({program}+0x1531ad)
    #1 0x55d0c0db00e3 in fuzzer::Fuzzer::ExecuteCallback(unsigned char const*, unsigned long) ({program}+0x7c0e3)

SUMMARY: AddressSanitizer: heap-buffer-overflow {root}/library/runtime/vtlo_text.cpp:88:20 in \
vtlo::Scan_Words(std::basic_string_view<char>)::$_0::operator()(int) const
Shadow bytes around the buggy address:
"""

# A checkout beside ROOT whose name starts with ROOT's is not the suite, and
# a crash reads the first stack only: the suite's frame under "allocated by"
# is the block's, not the crash's.
SIBLING_SEGV = """\
==7==ERROR: AddressSanitizer: SEGV on unknown address 0x000000000000 (pc 0x7f00 bp 0x0 sp 0x7ffd T1)
==7==The signal is caused by a READ memory access.
    #0 0x7f922cca1f02 in H5C_protect {root}-old/hdf5/src/H5C.c:2200:7
    #1 0x7f922cd248eb in clone3 misc/../sysdeps/unix/sysv/linux/x86_64/clone3.S:81

allocated by thread T0 here:
    #0 0x55d0c0e5c1ad in malloc ({program}+0x1531ad)
    #1 0x55d0c0e9f3b3 in vtlo::Nexus_Open(std::string const&) {root}/library/HDF5/nexus_read.cpp:88:20

SUMMARY: AddressSanitizer: SEGV {root}-old/hdf5/src/H5C.c:2200:7 in H5C_protect
"""

# A frame whose path, as written, begins with ROOT but climbs out of it
# (a library built beside the checkout) is not the suite's: the paths are
# compared as real paths.
CLIMBING_SEGV = """\
==7==ERROR: AddressSanitizer: SEGV on unknown address 0x000000000000 (pc 0x7f00 bp 0x0 sp 0x7ffd T0)
==7==The signal is caused by a READ memory access.
    #0 0x7f922cca1f02 in H5C_protect {root}/build-fuzz/../../hdf5/src/H5C.c:2200:7
    #1 0x55d0c0e9f3b3 in vtlo::Nexus_Open(std::string const&) {root}/build-fuzz/../library/HDF5/nexus_read.cpp:88:20

SUMMARY: AddressSanitizer: SEGV {root}/build-fuzz/../../hdf5/src/H5C.c:2200:7 in H5C_protect
"""

UNDEFINED = """\
{root}/build-fuzz/../legacy/foundation/vtlo_math.cpp:10:14: runtime error: signed integer overflow: \
2147483647 + 1 cannot be represented in type 'int'
    #0 0x55d0c0e9f2a2 in vtlo_legacy::Legacy_Gcd(int, int) {root}/build-fuzz/../legacy/foundation/vtlo_math.cpp:10:14
    #1 0x55d0c0e8a0b3 in LLVMFuzzerTestOneInput {root}/tests/fuzz/legacy_geometry_fuzz.cpp:31:5

SUMMARY: UndefinedBehaviorSanitizer: undefined-behavior {root}/build-fuzz/../legacy/foundation/vtlo_math.cpp:10:14 in
"""

TIMEOUT = """\
ALARM: working on the last Unit for 10 seconds
       and the timeout value is 10 (use -timeout=N to change)
==7== ERROR: libFuzzer: timeout after 10 seconds
    #0 0x55d0c0e5c1ad in __sanitizer_print_stack_trace ({program}+0x1531ad)
    #1 0x55d0c0db00e3 in fuzzer::Fuzzer::AlarmCallback() ({program}+0x7c0e3)
    #2 0x7f922cc5b04f  (/lib/x86_64-linux-gnu/libc.so.6+0x3c04f) (BuildId: 4f7b0c955c3d81d7cac1501a2498b69d1d82bfe7)
    #3 0x55d0c0e9f2a2 in tarvo::Read_Config(std::istream&) {root}/programs/tarvo/tarvo_config.cpp:120:9
    #4 0x55d0c0e8a0b3 in LLVMFuzzerTestOneInput {root}/tests/fuzz/tarvo_config_fuzz.cpp:15:5

SUMMARY: libFuzzer: timeout
"""

RSS_LIMIT = """\
==7== ERROR: libFuzzer: out-of-memory (used: 2100Mb; exceeds: 2048Mb)
   To change the out-of-memory limit use -rss_limit_mb=<N>

SUMMARY: libFuzzer: out-of-memory
"""

NOT_SYMBOLIZED = """\
==7==ERROR: AddressSanitizer: stack-overflow on address 0x7ffd (pc 0x55d0 bp 0x7ffd sp 0x7ffd T0)
    #0 0x55d0c0e9f2a2  ({program}+0x16a2a2)
    #1 0x55d0c0e9f2a2  ({program}+0x16a2a2)

SUMMARY: AddressSanitizer: stack-overflow ({program}+0x16a2a2)
"""

# A trap of the suite's own invariant check, caught by libFuzzer's handler.
DEADLY_SIGNAL = """\
==7== ERROR: libFuzzer: deadly signal
    #0 0x55d0c0e5c1ad in __sanitizer_print_stack_trace ({program}+0x1531ad)
    #1 0x55d0c0db00e3 in fuzzer::PrintStackTrace() ({program}+0x7c0e3)
    #2 0x55d0c0db00e4 in fuzzer::Fuzzer::CrashCallback() ({program}+0x7c0e4)
    #3 0x7f922cc5b04f  (/lib/x86_64-linux-gnu/libc.so.6+0x3c04f) (BuildId: 4f7b0c955c3d81d7cac1501a2498b69d1d82bfe7)
    #4 0x55d0c0e9f2a2 in vtlo::Ombrix_Crystal_Check(int) {root}/build-fuzz/../programs/ombrix/ombrix_crystal.cpp:77:5
    #5 0x55d0c0e8a0b3 in LLVMFuzzerTestOneInput {root}/build-fuzz/../tests/fuzz/ombrix_crystal_fuzz.cpp:30:5

NOTE: libFuzzer has rudimentary signal handlers.
      Combine libFuzzer with AddressSanitizer or similar for better crash reports.
SUMMARY: libFuzzer: deadly signal
"""

# What libFuzzer writes after a report once it has kept the input.
ARTIFACTS = "{root}/build-fuzz/fuzz-run/artifacts/ombrix_crystal_fuzz/"
KEPT = """\
MS: 2 ChangeByte-InsertByte-; base unit: 8a3c9e2b71d6a0f3a1b2c3d4e5f60718293a4b5c
0x74,0x72,0x61,0x70,
trap
artifact_prefix='{artifacts}'; Test unit written to {artifacts}{kind}-c1b7b2a5e0d9f3a4b6c8d0e2f4a6b8c0d2e4f6a8
Base64: dHJhcA==
"""


def kept(kind, artifacts=ARTIFACTS):
    return KEPT.replace("{artifacts}", artifacts).replace("{kind}", kind)


KEPT_NAME = "input kept: build-fuzz/fuzz-run/artifacts/ombrix_crystal_fuzz/{kind}-c1b7b2a5e0d9f3a4b6c8d0e2f4a6b8c0d2e4f6a8"

CASES = [
    ("thread start leak", leak_report(THREAD_START_LEAK) + kept("leak"),
     "leak of 184 byte(s) in 2 allocation(s); no frame of the suite in its stack; " + KEPT_NAME.format(kind="leak")),
    # any of a leak report's stacks: the suite's leak after glibc's
    ("suite leak after glibc's", leak_report(THREAD_START_LEAK, SUITE_LEAK, total="200 byte(s) leaked in 3 allocation(s)"),
     "leak of 200 byte(s) in 3 allocation(s); top frame of the suite: vtlo_legacy::Legacy_Read_Symmetry_Code "
     "(legacy/crystallographic_symmetry/vtlo_symmetry_codes.cpp:41); no input kept"),
    ("overflow in a lambda", OVERFLOW + kept("crash"),
     "heap-buffer-overflow; top frame of the suite: vtlo::Scan_Words(std::basic_string_view<char>)::$_0::operator() "
     "(library/runtime/vtlo_text.cpp:88); " + KEPT_NAME.format(kind="crash")),
    ("sibling checkout", SIBLING_SEGV, "SEGV; no frame of the suite in its stack; no input kept"),
    ("a path that climbs out", CLIMBING_SEGV,
     "SEGV; top frame of the suite: vtlo::Nexus_Open (library/HDF5/nexus_read.cpp:88); no input kept"),
    ("undefined behaviour", UNDEFINED,
     "undefined-behavior (signed integer overflow); top frame of the suite: vtlo_legacy::Legacy_Gcd "
     "(legacy/foundation/vtlo_math.cpp:10); no input kept"),
    ("timeout", TIMEOUT + kept("timeout"),
     "timeout; top frame of the suite: tarvo::Read_Config (programs/tarvo/tarvo_config.cpp:120); " +
     KEPT_NAME.format(kind="timeout")),
    ("memory limit", RSS_LIMIT + kept("oom"), "out-of-memory; no stack in the report; " + KEPT_NAME.format(kind="oom")),
    ("not symbolized", NOT_SYMBOLIZED, "stack-overflow; its stack has no source file (not symbolized?); no input kept"),
    ("no report", "INFO: Seed: 1\n#3\tINITED cov: 314 ft: 315 corp: 1/4b exec/s: 0 rss: 38Mb\n",
     "no sanitizer report in the log; no input kept"),
    # a trap the suite's own check made, its input kept by libFuzzer's
    # handler of the signal
    ("deadly signal", DEADLY_SIGNAL + kept("crash"),
     "deadly signal; top frame of the suite: vtlo::Ombrix_Crystal_Check (programs/ombrix/ombrix_crystal.cpp:77); " +
     KEPT_NAME.format(kind="crash")),
    # an input kept outside the checkout is named as libFuzzer wrote it
    ("kept elsewhere", RSS_LIMIT + kept("oom", "/tmp/art/"),
     "out-of-memory; no stack in the report; input kept: /tmp/art/oom-c1b7b2a5e0d9f3a4b6c8d0e2f4a6b8c0d2e4f6a8"),
]


def run(root, log, *status):
    return subprocess.run(["/usr/bin/python3", str(SCRIPT), root, str(log), *status], capture_output=True,
                          text=True, timeout=60)


@pytest.mark.parametrize("report,line", [c[1:] for c in CASES], ids=[c[0] for c in CASES])
def test_summary_line_of_a_finding(tmp_path, report, line):
    log = tmp_path / "target.log"
    log.write_text((PREAMBLE + report).replace("{program}", PROGRAM).replace("{root}", ROOT))
    res = run(ROOT, log)
    assert res.returncode == 0, res.stderr
    assert res.stdout == line + "\n"


# A target ended by a signal that leaves no report (its own timer's SIGALRM
# taken by a handler that ends the process) says the signal; the status of a
# target that exits, and a report, stand as they are.
@pytest.mark.parametrize("report,status,line", [
    ("INFO: Seed: 1\n#187\tNEW cov: 1750\n", "142", "ended by SIGALRM, no sanitizer report in the log; no input kept"),
    ("INFO: Seed: 1\n", "137", "ended by SIGKILL, no sanitizer report in the log; no input kept"),
    # a trap whose signal another handler took, ending the target before
    # libFuzzer could keep its input
    ("INFO: Seed: 1\n", "132", "ended by SIGILL, no sanitizer report in the log; no input kept"),
    ("INFO: Seed: 1\n", "1", "no sanitizer report in the log; no input kept"),
    (TIMEOUT, "134",
     "timeout; top frame of the suite: tarvo::Read_Config (programs/tarvo/tarvo_config.cpp:120); no input kept"),
], ids=["alarm", "killed", "trap", "exit 1", "report"])
def test_exit_status_of_a_target_without_a_report(tmp_path, report, status, line):
    log = tmp_path / "target.log"
    log.write_text((PREAMBLE + report).replace("{program}", PROGRAM).replace("{root}", ROOT))
    res = run(ROOT, log, status)
    assert res.returncode == 0, res.stderr
    assert res.stdout == line + "\n"


def test_a_log_that_is_not_there_is_said_so(tmp_path):
    res = run(ROOT, tmp_path / "missing.log")
    assert res.returncode == 0 and res.stdout.startswith("log not read: "), res.stdout + res.stderr
