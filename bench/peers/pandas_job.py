"""One job of bench/compare.sh through pandas (Debian's python3-pandas):

    python3 pandas_job.py JOB FILE TMP

LOAD and FILTER print a count, SCAN writes the table as TSV to standard
output, SAVE writes it to TMP (the launcher flushes TMP and renames it over
FILE). Every value is read as text, as lstore reads it.
"""
import csv
import sys

import pandas as pd

job, path, tmp = sys.argv[1], sys.argv[2], sys.argv[3]
df = pd.read_csv(path, sep="\t", dtype=str, keep_default_na=False, quoting=csv.QUOTE_NONE)
if job == "LOAD":
    print(len(df))
elif job == "SCAN":
    df.to_csv(sys.stdout, sep="\t", index=False, quoting=csv.QUOTE_NONE, lineterminator="\n")
elif job == "FILTER":
    print(int((df["city"] == "Rome").sum()))
elif job == "SAVE":
    df.iat[len(df) // 2 - 1, 2] = "Paris"
    df.to_csv(tmp, sep="\t", index=False, quoting=csv.QUOTE_NONE, lineterminator="\r\n")
