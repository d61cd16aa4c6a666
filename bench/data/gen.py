#!/usr/bin/env python3
"""Writes a deterministic TSV table for the benchmarks.

A header and N records of 8 fields (id, name, city, country, age, score, date,
note) with CR LF line ends; about 2 % of the cities are 'Rome'. The same N
always gives the same bytes, so figures from different runs compare.

    gen.py N OUT
"""
import random
import sys

FIRST = ["Anna", "Boris", "Carla", "Dmitri", "Elena", "Felix", "Greta", "Hugo",
         "Irina", "Jonas", "Katya", "Luca", "Maria", "Nikolai", "Olga", "Pavel"]
LAST = ["Ivanova", "Rossi", "Schmidt", "Novak", "Berg", "Costa", "Lind", "Moreau"]
CITIES = [("Oslo", "Norway"), ("Berlin", "Germany"), ("Paris", "France"),
          ("Madrid", "Spain"), ("Vienna", "Austria"), ("Prague", "Czechia"),
          ("Lisbon", "Portugal"), ("Warsaw", "Poland"), ("Athens", "Greece"),
          ("Dublin", "Ireland"), ("Helsinki", "Finland"), ("Riga", "Latvia")]
WORDS = ["alpha", "beta", "gamma", "delta", "omega", "sigma", "kappa", "zeta"]


def main() -> None:
    n = int(sys.argv[1])
    rng = random.Random(20261222)
    with open(sys.argv[2], "wb") as out:
        out.write(b"id\tname\tcity\tcountry\tage\tscore\tdate\tnote\r\n")
        for i in range(1, n + 1):
            if rng.random() < 0.02:
                city, country = "Rome", "Italy"
            else:
                city, country = CITIES[rng.randrange(len(CITIES))]
            name = f"{FIRST[rng.randrange(16)]} {LAST[rng.randrange(8)]}"
            date = f"{rng.randrange(1950, 2025)}-{rng.randrange(1, 13):02d}-{rng.randrange(1, 29):02d}"
            note = " ".join(WORDS[rng.randrange(8)] for _ in range(6))
            line = (f"{i}\t{name}\t{city}\t{country}\t{rng.randrange(18, 90)}\t"
                    f"{rng.randrange(0, 100000) / 100:.2f}\t{date}\t{note}\r\n")
            out.write(line.encode("ascii"))


if __name__ == "__main__":
    main()
