"""One job of bench/compare.sh through Python's csv module:

    python3 csv_job.py JOB FILE TMP

As pandas_job.py: LOAD and FILTER print a count, SCAN writes the table as
TSV to standard output, SAVE writes it to TMP.
"""
import csv
import sys

job, path, tmp = sys.argv[1], sys.argv[2], sys.argv[3]
with open(path, newline="", encoding="latin-1") as f:
    rows = list(csv.reader(f, delimiter="\t", quoting=csv.QUOTE_NONE))
if job == "LOAD":
    print(len(rows) - 1)
elif job == "SCAN":
    out = open(sys.stdout.fileno(), "w", newline="", encoding="latin-1", closefd=False)
    csv.writer(out, delimiter="\t", lineterminator="\n", quoting=csv.QUOTE_NONE).writerows(rows)
    out.flush()
elif job == "FILTER":
    print(sum(1 for r in rows[1:] if r[2] == "Rome"))
elif job == "SAVE":
    rows[len(rows) // 2][2] = "Paris"
    with open(tmp, "w", newline="", encoding="latin-1") as f:
        csv.writer(f, delimiter="\t", lineterminator="\r\n", quoting=csv.QUOTE_NONE).writerows(rows)
