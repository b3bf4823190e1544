#!/bin/bash
# End-to-end speed of the main job: generates a journal CSV of ROWS rows
# (balanced two-line entries; Entry, Date, Account, Debit, Credit, Memo,
# Name, Class), converts it with `talvo /OUTPUT big.csv big.iif` from a
# Release build and reports rows per second and peak memory per row.
#
#   bench/run_end_to_end.sh [ROWS]        (default 1000000)
#   TALVO=/path/to/talvo bench/run_end_to_end.sh   (use an existing build)
set -euo pipefail

ROWS=${1:-1000000}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
WORK=$(mktemp -d "${TMPDIR:-/tmp}/talvo-e2e.XXXXXX")
trap 'rm -rf "$WORK"' EXIT

if [ -z "${TALVO:-}" ]; then
    BUILD=${BUILD_DIR:-$ROOT/build-bench-release}
    cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTALVO_TESTS=OFF \
        -DTALVO_BENCH=OFF >/dev/null
    cmake --build "$BUILD" --target talvo -j"${JOBS:-4}" >/dev/null
    TALVO=$BUILD/talvo
fi

awk -v rows="$ROWS" 'BEGIN {
    srand(42);
    split("Checking,Savings,Office Expense,Sales,Payroll Expenses,Rent,Utilities,Accounts Payable", acc, ",");
    split("VENDOR/Acme Ltd,CUSTOMER/Smith & Sons,EMPLOYEE/Jones,OTHER/Misc,VENDOR/Power Co", nm, ",");
    split("Admin,Ops,Sales,", cl, ",");
    printf "Entry,Date,Account,Debit,Credit,Memo,Name,Class\r\n";
    for (e = 1; 2 * e - 1 <= rows; e++) {
        m = 1 + (e % 12); d = 1 + (e % 28);
        date = sprintf("%02d/%02d/2024", m, d);
        amt = sprintf("%d.%02d", 1 + int(rand() * 5000), int(rand() * 100));
        a1 = acc[1 + (e % 8)]; a2 = acc[1 + ((e + 3) % 8)];
        n = nm[1 + (e % 5)]; c = cl[1 + (e % 4)];
        memo = "Entry " e " memo text";
        printf "%d,%s,%s,%s,,%s,%s,%s\r\n", e, date, a1, amt, memo, n, c;
        if (2 * e <= rows)
            printf "%d,%s,%s,,%s,%s,%s,%s\r\n", e, date, a2, amt, memo, n, c;
    }
}' > "$WORK/big.csv"

export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config"
mkdir -p "$HOME"
BYTES=$(stat -c %s "$WORK/big.csv")

/usr/bin/time -v "$TALVO" /OUTPUT "$WORK/big.csv" "$WORK/big.iif" 2> "$WORK/time.txt" || {
    cat "$WORK/time.txt" >&2
    echo "talvo failed" >&2
    exit 1
}

ELAPSED=$(grep "Elapsed (wall clock)" "$WORK/time.txt" | awk '{print $NF}')
PEAK_KB=$(grep "Maximum resident set size" "$WORK/time.txt" | awk '{print $NF}')
SECONDS_TOTAL=$(echo "$ELAPSED" | awk -F: '{ if (NF == 3) print $1 * 3600 + $2 * 60 + $3; else print $1 * 60 + $2 }')
LINES_OUT=$(wc -l < "$WORK/big.iif")
ENTRIES_OUT=$(grep -c '^ENDTRNS' "$WORK/big.iif" || true)

awk -v rows="$ROWS" -v s="$SECONDS_TOTAL" -v kb="$PEAK_KB" -v bytes="$BYTES" \
    -v lines="$LINES_OUT" -v entries="$ENTRIES_OUT" 'BEGIN {
    printf "rows:              %d (%.1f MB of CSV)\n", rows, bytes / 1e6;
    printf "wall time:         %.2f s\n", s;
    printf "rows per second:   %.0f\n", (s > 0 ? rows / s : 0);
    printf "peak memory:       %.1f MB\n", kb / 1024;
    printf "peak memory/row:   %.3f KB\n", kb / rows;
    printf "IIF lines written: %d (%d entries)\n", lines, entries;
}'
