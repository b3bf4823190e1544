#!/usr/bin/env python3
"""Side-by-side speed of the main job against a bare read-and-write.

Generates a journal CSV (Date, Num, Account, Debit, Credit, Name, Memo,
Class) of one or both shapes:

  flat    balanced two-line entries over 1,000 accounts and 5,000 names
          (the generator of the earlier runs, unchanged: figures stay
          comparable);
  nested  balanced entries of 2 to 4 lines (debits equal credits to the
          cent) over 1,000 accounts, most of them two or three levels deep
          ("Assets:Current:Checking 0012"), and 5,000 names;

and runs, alternating, for ROUNDS rounds:

  talvo /OUTPUT x.csv x.iif
  talvo /OUTPUT x.csv x.qbj
  PYTHON -c 'import csv,sys; ...' x.csv x.tsv   (csv reader into a tab writer)

It reports per size and shape the median wall time of each, the median
ratio of talvo's IIF run to the Python run, the QBJ/IIF ratio and talvo's
peak memory per line (maximum resident set of the child, from wait4).

The Python run is the referee: by default the distribution's interpreter,
/usr/bin/python3, as a user has it, not the one running this script (a
Python built by hand can be much slower at the same job); --python names
another. The interpreter used and its version are printed first.

With --xlsx it also times the export of a 1,000,000-cell .xlsx to text
(the workbook_bench generator's file) against xlsx2csv on the same file,
both pinned to one CPU. xlsx2csv is a Debian package (apt-get install
xlsx2csv); it is not needed by the build or the tests.

  bench/compare_python.py [--talvo PATH] [--python PATH]
                          [--lines 100000,1000000] [--shapes flat,nested]
                          [--rounds 5] [--numbered] [--xlsx]

Without --talvo, a Release build in build-rel/ is made (or reused).
"""
import argparse
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PY_COPY = ('import csv,sys; w=csv.writer(open(sys.argv[2],"w",newline=""),delimiter="\\t"); '
           '[w.writerow(r) for r in csv.reader(open(sys.argv[1],newline=""))]')
ACCOUNT_TYPES = ["Bank", "Income", "Expense", "Accounts Receivable", "Accounts Payable",
                 "Other Current Asset", "Equity", "Cost of Goods Sold"]
DEFAULT_PYTHON = "/usr/bin/python3"
# The nested shape's accounts: top level, middle levels, leaves.
ACCOUNT_TREE = [
    ("Assets", ["Current", "Fixed", "Other"], ["Checking", "Savings", "Deposits", "Equipment"]),
    ("Liabilities", ["Current", "Long Term"], ["Card", "Loan", "Payroll Taxes"]),
    ("Equity", ["Owner", "Retained"], ["Draws", "Capital"]),
    ("Income", ["Sales", "Services", "Other"], ["Products", "Consulting", "Interest"]),
    ("Cost of Goods Sold", ["Materials", "Freight"], ["Parts", "Shipping"]),
    ("Expenses", ["Office", "Payroll", "Travel", "Rent", "Utilities"], ["Supplies", "Wages", "Fuel", "Repairs"]),
]


def generate(path, lines, numbered):
    """Writes `lines` journal lines (two per entry) with a fixed seed."""
    rnd = random.Random(42)
    if numbered:
        accounts = ["%d \u00b7 Account %d" % (1000 + i, i) for i in range(1000)]
    else:
        accounts = ["Account %04d" % i for i in range(1000)]
    kinds = ["VENDOR", "CUSTOMER", "EMPLOYEE", "OTHER"]
    names = ["%s/Name %04d" % (kinds[i % 4], i) for i in range(5000)]
    classes = ["Admin", "Ops", "Sales", ""]
    with open(path, "w", newline="", encoding="utf-8") as f:
        f.write("Date,Num,Account,Debit,Credit,Name,Memo,Class\r\n")
        entry = 0
        written = 0
        while written < lines:
            entry += 1
            date = "%02d/%02d/2024" % (1 + entry % 12, 1 + entry % 28)
            amount = "%d.%02d" % (rnd.randint(1, 5000), rnd.randint(0, 99))
            a1 = accounts[rnd.randrange(1000)]
            a2 = accounts[rnd.randrange(1000)]
            name = names[rnd.randrange(5000)]
            memo = "Entry %d memo text" % entry
            cls = classes[entry % 4]
            f.write("%s,%d,%s,%s,,%s,%s,%s\r\n" % (date, entry, a1, amount, name, memo, cls))
            written += 1
            if written < lines:
                f.write("%s,%d,%s,,%s,%s,%s,%s\r\n" % (date, entry, a2, amount, name, memo, cls))
                written += 1


def generate_nested(path, lines):
    """Writes `lines` journal lines in balanced entries of 2 to 4 lines over
    nested accounts, with a fixed seed."""
    rnd = random.Random(4242)
    accounts = []
    for i in range(1000):
        top, middles, leaves = ACCOUNT_TREE[i % len(ACCOUNT_TREE)]
        leaf = "%s %04d" % (leaves[(i // 6) % len(leaves)], i)
        depth = i % 5  # 0: one level, 1-2: two levels, 3-4: three levels
        if depth == 0:
            accounts.append(leaf)
        elif depth <= 2:
            accounts.append("%s:%s" % (top, leaf))
        else:
            accounts.append("%s:%s:%s" % (top, middles[(i // 30) % len(middles)], leaf))
    kinds = ["VENDOR", "CUSTOMER", "EMPLOYEE", "OTHER"]
    names = ["%s/Name %04d" % (kinds[i % 4], i) for i in range(5000)]
    classes = ["Admin", "Ops", "Sales", ""]

    def split(cents, parts):
        """`cents` in `parts` positive amounts that add up to it."""
        cuts = sorted(rnd.sample(range(1, cents), parts - 1))
        return [b - a for a, b in zip([0] + cuts, cuts + [cents])]

    def money(cents):
        return "%d.%02d" % divmod(cents, 100)

    with open(path, "w", newline="", encoding="utf-8") as f:
        f.write("Date,Num,Account,Debit,Credit,Name,Memo,Class\r\n")
        entry = 0
        written = 0
        while written < lines:
            entry += 1
            left = lines - written
            count = min(rnd.randint(2, 4), left)
            if left - count == 1:  # never leave one line for a last entry
                count = count + 1 if count < 4 else count - 1
            debits = rnd.randint(1, count - 1)
            total = rnd.randint(count * 100, 500000)
            date = "%02d/%02d/2024" % (1 + entry % 12, 1 + entry % 28)
            name = names[rnd.randrange(5000)]
            memo = "Entry %d memo text" % entry
            cls = classes[entry % 4]
            sides = [(money(c), "") for c in split(total, debits)]
            sides += [("", money(c)) for c in split(total, count - debits)]
            for debit, credit in sides:
                f.write("%s,%d,%s,%s,%s,%s,%s,%s\r\n" % (date, entry, accounts[rnd.randrange(1000)],
                                                         debit, credit, name, memo, cls))
            written += count


SHAPES = {"flat": generate, "nested": lambda path, lines, numbered: generate_nested(path, lines)}


def referee(python):
    """The Python that runs the bare read-and-write: its path and version."""
    try:
        out = subprocess.run([python, "-c", "import sys; print(sys.executable); print(sys.version)"],
                             stdin=subprocess.DEVNULL, capture_output=True, text=True, check=True).stdout
    except (OSError, subprocess.CalledProcessError) as e:
        sys.exit("the Python to compare with cannot be run: %s (%s)" % (python, e))
    path, version = out.split("\n", 1)
    return path or python, " ".join(version.split())


def run(cmd, env=None):
    """Runs cmd; returns (seconds, peak resident KiB)."""
    # Standard error goes to a file: the journal check's warnings can fill a
    # pipe nobody reads while the child runs.
    with tempfile.TemporaryFile() as errfile:
        start = time.perf_counter()
        proc = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=errfile, env=env)
        _, status, usage = os.wait4(proc.pid, 0)
        seconds = time.perf_counter() - start
        errfile.seek(0)
        err = errfile.read().decode("utf-8", "replace")
    code = os.waitstatus_to_exitcode(status)
    if code != 0:
        sys.exit("failed (%d): %s\n%s" % (code, " ".join(cmd), err[-2000:]))
    return seconds, usage.ru_maxrss


def build_talvo():
    build = os.path.join(ROOT, "build-rel")
    subprocess.check_call(["cmake", "-S", ROOT, "-B", build, "-G", "Ninja",
                           "-DCMAKE_BUILD_TYPE=Release", "-DTALVO_SANITIZE=OFF",
                           "-DTALVO_TESTS=OFF"], stdout=subprocess.DEVNULL)
    subprocess.check_call(["cmake", "--build", build, "--target", "talvo", "workbook_bench"],
                          stdout=subprocess.DEVNULL)
    return os.path.join(build, "talvo")


def compare(talvo, python, shape, lines, rounds, numbered, work, env):
    csv_path = os.path.join(work, "x.csv")
    SHAPES[shape](csv_path, lines, numbered)
    iif = os.path.join(work, "x.iif")
    qbj = os.path.join(work, "x.qbj")
    tsv = os.path.join(work, "x.tsv")
    t_iif, t_qbj, t_py, ratios, peaks, peaks_qbj = [], [], [], [], [], []
    for _ in range(rounds):
        s_iif, kib = run([talvo, "/OUTPUT", csv_path, iif], env)
        s_py, _ = run([python, "-c", PY_COPY, csv_path, tsv], env)
        s_qbj, kib_qbj = run([talvo, "/OUTPUT", csv_path, qbj], env)
        t_iif.append(s_iif)
        t_py.append(s_py)
        t_qbj.append(s_qbj)
        ratios.append(s_iif / s_py)
        peaks.append(kib)
        peaks_qbj.append(kib_qbj)
    med = statistics.median
    print("lines %d, %s%s (%.1f MB of CSV), %d rounds" %
          (lines, shape, " numbered accounts" if numbered and shape == "flat" else "",
           os.path.getsize(csv_path) / 1e6, rounds))
    print("  talvo IIF    %8.3f s   python csv %8.3f s   ratio (median) %.2f" %
          (med(t_iif), med(t_py), med(ratios)))
    print("  talvo QBJ    %8.3f s   QBJ/IIF %.2f" % (med(t_qbj), med(t_qbj) / med(t_iif)))
    print("  peak memory  IIF %.0f bytes/line, QBJ %.0f bytes/line" %
          (med(peaks) * 1024 / lines, med(peaks_qbj) * 1024 / lines))
    sys.stdout.flush()


def compare_xlsx(talvo_dir, rounds, env):
    bench = os.path.join(talvo_dir, "bench", "workbook_bench")
    if not os.path.exists(bench):
        print("xlsx: %s is missing (build with -DTALVO_BENCH=ON)" % bench)
        return
    if shutil.which("xlsx2csv") is None:
        print("xlsx: xlsx2csv is not installed (apt-get install xlsx2csv)")
        return
    pin = ["taskset", "-c", "0"] if shutil.which("taskset") else []
    # The benchmark writes the workbook into the temporary folder on its first run.
    xlsx = os.path.join(tempfile.gettempdir(), "talvo_workbook_bench_1000000.xlsx")
    ours, theirs = [], []
    for _ in range(rounds):
        out = subprocess.run(pin + [bench, "--benchmark_repetitions=1", "--benchmark_format=csv"],
                             env=env, capture_output=True, text=True, check=True).stdout
        row = [line for line in out.splitlines() if line.startswith('"BM_ExportXlsx')][0]
        # Columns: name, iterations, real_time, cpu_time (of the calling thread
        # only: the reader's other threads are in real_time), in ms.
        ours.append(float(row.split(",")[2]) / 1000.0)
        s, _ = run(pin + ["xlsx2csv", xlsx, os.devnull], env)
        theirs.append(s)
    med = statistics.median
    print("xlsx 1,000,000 cells on one CPU: talvo export %.3f s, xlsx2csv %.3f s, %.1f times as fast" %
          (med(ours), med(theirs), med(theirs) / med(ours)))


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--talvo")
    ap.add_argument("--python", default=DEFAULT_PYTHON,
                    help="the Python that runs the csv copy (default %s)" % DEFAULT_PYTHON)
    ap.add_argument("--lines", default="100000,1000000")
    ap.add_argument("--shapes", default="flat,nested", help="flat, nested or both (default both)")
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--numbered", action="store_true", help="flat shape's accounts written as 1000 \u00b7 Name")
    ap.add_argument("--xlsx", action="store_true")
    args = ap.parse_args()
    shapes = [x for x in args.shapes.split(",") if x]
    unknown = [x for x in shapes if x not in SHAPES]
    if unknown or not shapes:
        ap.error("--shapes takes %s: %s" % (" and/or ".join(SHAPES), args.shapes))
    sizes = [int(x) for x in args.lines.split(",") if x]
    if "nested" in shapes and any(n < 2 for n in sizes):
        ap.error("the nested shape needs at least 2 lines (one balanced entry)")
    python, version = referee(args.python)
    print("python: %s (%s)" % (python, version))
    sys.stdout.flush()
    talvo = args.talvo or build_talvo()
    work = tempfile.mkdtemp(prefix="talvo-compare.")
    try:
        env = dict(os.environ, HOME=os.path.join(work, "home"),
                   XDG_CONFIG_HOME=os.path.join(work, "home", ".config"))
        os.makedirs(env["HOME"])
        for n in sizes:
            for shape in shapes:
                compare(talvo, python, shape, n, args.rounds, args.numbered, work, env)
        if args.xlsx:
            compare_xlsx(os.path.dirname(os.path.abspath(talvo)), args.rounds, env)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
