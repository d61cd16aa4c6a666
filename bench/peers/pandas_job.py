"""One job of bench/compare.sh through pandas (Debian's python3-pandas):

    python3 pandas_job.py JOB FILE TMP

LOAD and FILTER print a count, SCAN writes the table as TSV to standard
output, SAVE writes it to TMP (the launcher flushes TMP and renames it over
FILE). Every value is read as text, as lstore reads it, but for STATS
(describe) and GROUP (groupby), which read numbers as pandas does; STATS
writes describe's table, FREQ (value_counts) and GROUP their rows as
lstore's freq and group write them.
"""
import csv
import sys

import pandas as pd

job, path, tmp = sys.argv[1], sys.argv[2], sys.argv[3]
if job == "STATS":
    df = pd.read_csv(path, sep="\t", quoting=csv.QUOTE_NONE)
    df.describe(include="all").to_csv(sys.stdout, sep="\t", lineterminator="\n")
    sys.exit(0)
if job == "GROUP":
    df = pd.read_csv(path, sep="\t", quoting=csv.QUOTE_NONE, usecols=["city", "age"])
    g = df.groupby("city")["age"].agg(["count", "sum", "mean"]).sort_index()
    out = sys.stdout
    out.write("city\tcount\tsum:age\tmean:age\n")
    for city, row in g.iterrows():
        out.write(f"{city}\t{int(row['count'])}\t{int(row['sum'])}\t{row['mean']!r}\n")
    sys.exit(0)
df = pd.read_csv(path, sep="\t", dtype=str, keep_default_na=False, quoting=csv.QUOTE_NONE)
if job == "LOAD":
    print(len(df))
elif job == "SCAN":
    df.to_csv(sys.stdout, sep="\t", index=False, quoting=csv.QUOTE_NONE, lineterminator="\n")
elif job == "FILTER":
    print(int((df["city"] == "Rome").sum()))
elif job == "FREQ":
    counts = df["city"].value_counts()
    total = len(df)
    rows = sorted(counts.items(), key=lambda kv: (-kv[1], kv[0]))
    sys.stdout.write("city\tcount\tpercent\n")
    for city, n in rows:
        sys.stdout.write(f"{city}\t{n}\t{n / total * 100:.2f}\n")
elif job == "SAVE":
    df.iat[len(df) // 2 - 1, 2] = "Paris"
    df.to_csv(tmp, sep="\t", index=False, quoting=csv.QUOTE_NONE, lineterminator="\r\n")
