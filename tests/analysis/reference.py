#!/usr/bin/env python3
"""The statistics, frequencies and groups of a TAB-divided table, worked out
with Python's statistics module and collections.Counter, for the analysis
tests to compare theirs with.

    reference.py FILE TYPES [--where FIELD=TEXT] JOB...

TYPES is "Name=Type,..." (Integer, Largeint, Float, Boolean, Date, DateTime;
other fields are String). A job is "stats", "freq:F[,G]" or
"group:K[,K2]:AGG[,AGG]" (count, count:F, sum:F, mean:F, stdev:F, min:F,
max:F, distinct:F). Each result is one line of TAB-separated texts: its path,
then the values (whole numbers in decimal, floats as repr, None as \\N).
The file is read as Latin-1, so that texts keep their bytes and their order.
"""
import collections
import datetime
import math
import re
import statistics
import sys

INT = re.compile(r"^[+-]?[0-9]+$")
FLOAT = re.compile(r"^[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?$")
DATE = re.compile(r"^([0-9]{4})-([0-9]{2})-([0-9]{2})$")
MARKS = {"na", "n/a", "#n/a", "nan", "null", "none", "<na>"}
BOOLS = {"true": True, "yes": True, "1": True, "false": False, "no": False, "0": False}


def typed(kind, text):
    """The value of a typed cell, or None when it is not of the type's form."""
    t = text.strip(" ")
    if kind in ("Integer", "Largeint"):
        if not INT.match(t):
            return None
        v = int(t)
        bits = 31 if kind == "Integer" else 63
        return v if -(2 ** bits) <= v < 2 ** bits else None
    if kind == "Float":
        return float(t) if FLOAT.match(t) else None
    if kind == "Boolean":
        return BOOLS.get(t.lower())
    if kind == "Date":
        m = DATE.match(t)
        if not m:
            return None
        try:
            return datetime.date(int(m[1]), int(m[2]), int(m[3]))
        except ValueError:
            return None
    raise SystemExit(f"reference.py: no type {kind}")


def text_of(v):
    if v is None:
        return "\\N"
    if isinstance(v, bool):
        return "true" if v else "false"
    if isinstance(v, float):
        return repr(v)
    if isinstance(v, datetime.date):
        return v.isoformat()
    return str(v)


def order(v):
    """A sort key: None first, then the values by their type's order."""
    return (0, 0) if v is None else (1, v)


def main():
    path, types = sys.argv[1], sys.argv[2]
    kinds = dict(t.split("=") for t in types.split(",") if t)
    args = sys.argv[3:]
    where = None
    if args and args[0] == "--where":
        where = args[1].split("=", 1)
        args = args[2:]
    with open(path, encoding="latin-1", newline="") as f:
        lines = f.read().split("\n")
    names = lines[0].split("\t")
    raw = [dict(zip(names, (l.split("\t") + [""] * len(names))[: len(names)])) for l in lines[1:] if l]
    if where:
        raw = [r for r in raw if r[where[0]] == where[1]]
    out = []
    emit = lambda *fields: out.append("\t".join(text_of(f) if not isinstance(f, str) else f for f in fields))

    def key_value(name, text):
        """A cell as a key: a text as it stands, a typed value or None."""
        return typed(kinds[name], text) if name in kinds else text

    def stat_value(name, text):
        """A cell as a value of the statistics: None for a null one."""
        if name in kinds:
            return typed(kinds[name], text)
        t = text.strip(" ")
        return None if t == "" or t.lower() in MARKS else text

    emit("records", len(raw))
    for job in args:
        if job == "stats":
            for name in names:
                values = [stat_value(name, r[name]) for r in raw]
                present = [v for v in values if v is not None]
                p = f"stats/{name}"
                emit(p + "/count", len(values))
                emit(p + "/nulls", len(values) - len(present))
                emit(p + "/distinct", len(set(present)))
                emit(p + "/min", min(present) if present else None)
                emit(p + "/max", max(present) if present else None)
                if name not in kinds:
                    emit(p + "/minlen", min(map(len, present)) if present else None)
                    emit(p + "/maxlen", max(map(len, present)) if present else None)
                if kinds.get(name) in ("Integer", "Largeint", "Float") and present:
                    emit(p + "/sum", math.fsum(present) if kinds[name] == "Float" else sum(present))
                    emit(p + "/mean", float(statistics.mean(present)))
                    emit(p + "/stdev", statistics.stdev(present) if len(present) > 1 else None)
                    emit(p + "/median", float(statistics.median(present)))
                    q = (statistics.quantiles(present, n=4, method="inclusive")
                         if len(present) > 1 else [present[0]] * 3)
                    emit(p + "/q1", float(q[0]))
                    emit(p + "/q3", float(q[2]))
                counts = collections.Counter(present)
                top = sorted(counts.items(), key=lambda kv: (-kv[1], order(kv[0])))[:3]
                for i, (v, c) in enumerate(top):
                    emit(f"{p}/top/{i}", v, c)
        elif job.startswith("freq:"):
            fields = job[5:].split(",")
            counts = collections.Counter(tuple(key_value(f, r[f]) for f in fields) for r in raw)
            rows = sorted(counts.items(), key=lambda kv: (-kv[1], tuple(map(order, kv[0]))))
            for i, (k, c) in enumerate(rows):
                emit(f"{job}/{i}", *k, c, c / len(raw))
        elif job.startswith("group:"):
            _, keys, aggs = job.split(":", 2)
            keys = keys.split(",")
            groups = collections.defaultdict(list)
            for r in raw:
                groups[tuple(key_value(k, r[k]) for k in keys)].append(r)
            for i, k in enumerate(sorted(groups, key=lambda k: tuple(map(order, k)))):
                rows, cells = groups[k], list(k)
                for agg in aggs.split(","):
                    kind, _, field = agg.partition(":")
                    if kind == "count" and not field:
                        cells.append(len(rows))
                        continue
                    vs = [v for v in (stat_value(field, r[field]) for r in rows) if v is not None]
                    if kind == "count":
                        cells.append(len(vs))
                    elif kind == "distinct":
                        cells.append(len(set(vs)))
                    elif not vs:
                        cells.append(None)
                    elif kind == "sum":
                        cells.append(math.fsum(vs) if kinds[field] == "Float" else sum(vs))
                    elif kind == "mean":
                        cells.append(float(statistics.mean(vs)))
                    elif kind == "stdev":
                        cells.append(statistics.stdev(vs) if len(vs) > 1 else None)
                    elif kind in ("min", "max"):
                        cells.append(min(vs) if kind == "min" else max(vs))
                emit(f"{job}/{i}", *cells)
        else:
            raise SystemExit(f"reference.py: no job {job}")
    sys.stdout.buffer.write(("\n".join(out) + "\n").encode("latin-1"))


if __name__ == "__main__":
    main()
