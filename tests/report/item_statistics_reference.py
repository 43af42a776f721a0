#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The item statistics worked out straight from their definitions, apart from the C++
code: each run a list of scores, each figure by its formula over those lists. Prints
the cases of ItemStatisticsTest.cpp as C++ rows; paste them there when a case changes.

A run is written as tokens, one a slot: the question's capital letter(s), then the
chosen answer's small letter; every question's correct answer is "a".
"""
import math
import random
import sys


def mean(v):
    return sum(v) / len(v)


def var(v):  # n - 1
    if len(v) < 2:
        return None
    m = mean(v)
    return sum((a - m) ** 2 for a in v) / (len(v) - 1)


def cov(u, v):  # n - 1
    if len(u) < 2:
        return None
    mu, mv = mean(u), mean(v)
    return sum((a - mu) * (b - mv) for a, b in zip(u, v)) / (len(u) - 1)


def parse(run):
    slots = []
    for token in run.split():
        question = token.rstrip("abcdefghijklmnopqrstuvwxyz")
        chosen = token[len(question):]
        slots.append((question, chosen, 1 if chosen == "a" else 0))
    return slots


def test_figures(runs, p):
    s = len(runs)
    totals = [sum(x for _, _, x in run) for run in runs]
    f = {"runs": s, "mean": None, "sd": None, "skewness": None, "kurtosis": None,
         "alpha": None, "error_ratio": None, "standard_error": None}
    if s == 0:
        return f
    f["mean"] = 100 * mean([t / p for t in totals])
    if s < 2:
        return f
    f["sd"] = 100 * math.sqrt(var([t / p for t in totals]))
    mt = mean(totals)
    m2, m3, m4 = (sum((t - mt) ** k for t in totals) / s for k in (2, 3, 4))
    k2 = s * m2 / (s - 1)
    if k2 == 0:
        return f
    if s >= 3:
        k3 = s * s * m3 / ((s - 1) * (s - 2))
        f["skewness"] = k3 / k2 ** 1.5
    if s >= 4:
        k4 = s * s * ((s + 1) * m4 - 3 * (s - 1) * m2 * m2) / ((s - 1) * (s - 2) * (s - 3))
        f["kurtosis"] = k4 / k2 ** 2
    items = sum(var([run[j][2] for run in runs]) for j in range(p))
    alpha = 100 * p / (p - 1) * (1 - items / var(totals))
    f["alpha"] = alpha
    f["error_ratio"] = 100 * math.sqrt(1 - alpha / 100)
    f["standard_error"] = f["error_ratio"] / 100 * f["sd"]
    return f


def question_figures(runs, answer_count):
    places = {}
    for run in runs:
        total = sum(x for _, _, x in run)
        for question, chosen, x in run:
            places.setdefault(question, []).append((x, total - x, chosen))
    out = []
    for question, seen in places.items():
        xs = [x for x, _, _ in seen]
        ys = [y for _, y, _ in seen]
        f = {"question": question, "shown": len(seen), "facility": 100 * mean(xs),
             "sd": None, "random_guess": 100 / answer_count if answer_count else None,
             "discrimination": None, "efficiency": None}
        vx, vy = var(xs), var(ys)
        if vx is not None:
            f["sd"] = 100 * math.sqrt(vx)
        if vx and vy:
            c = cov(xs, ys)
            f["discrimination"] = 100 * c / math.sqrt(vx * vy)
            f["efficiency"] = 100 * c / cov(sorted(xs), sorted(ys))
        counts = {}
        for _, _, chosen in seen:
            counts[chosen] = counts.get(chosen, 0) + 1
        right = [("a", counts.pop("a", 0))]
        others = sorted(counts.items(), key=lambda kv: (-kv[1], kv[0]))
        f["chosen"] = " | ".join(f"{a}={n}" for a, n in right + others)
        out.append(f)
    out.sort(key=lambda f: (f["facility"], f["question"]))
    return out


def long_case():
    # Six runs of 35 slots drawn from ten questions, repeats and all, by a fixed seed.
    rng = random.Random(38)
    runs = []
    for skill in (0.2, 0.4, 0.5, 0.6, 0.8, 0.9):
        tokens = []
        for _ in range(35):
            q = "Q" + "ABCDEFGHIJ"[rng.randrange(10)]
            chosen = "a" if rng.random() < skill else "bcd"[rng.randrange(3)]
            tokens.append(q + chosen)
        runs.append(" ".join(tokens))
    return runs


CASES = [
    ("OneRun", 4, 4, ["Aa Bb Ca Da"]),
    ("IdenticalRuns", 4, 4, ["Aa Bb Ca Da"] * 3),
    ("NeverRight", 4, 3, ["Aa Bb Ca Da", "Aa Bc Cb Da", "Ab Bc Ca Db", "Aa Bb Ca Da",
                          "Ac Bc Cb Db"]),
    ("NegativeDiscrimination", 4, 4, ["Aa Ba Ca Db", "Aa Ba Cb Db", "Ab Bb Ca Da",
                                      "Ab Bb Cb Da", "Aa Ba Ca Dc"]),
    ("RepeatsInOneRun", 5, 0, ["Aa Aa Ba Cb Ab", "Ab Ba Ba Ca Da", "Aa Ab Bb Cb Da",
                               "Ab Ab Ab Ca Db"]),
    ("LongRuns", 35, 4, long_case()),
]


def cxx(value):
    if value is None:
        return "kNone"
    return repr(float(value))


def main():
    for name, p, answer_count, runs in CASES:
        parsed = [parse(r) for r in runs]
        assert all(len(r) == p for r in parsed), name
        t = test_figures(parsed, p)
        print(f'    {{"{name}", {p}, {answer_count},')
        print("     {" + ",\n      ".join(f'"{r}"' for r in runs) + "},")
        print(f'     {{{t["runs"]}, ' + ", ".join(
            cxx(t[k]) for k in ("mean", "sd", "skewness", "kurtosis", "alpha",
                                "error_ratio", "standard_error")) + "},")
        print("     {")
        for q in question_figures(parsed, answer_count):
            print(f'      {{"{q["question"]}", {q["shown"]}, ' + ", ".join(
                cxx(q[k]) for k in ("facility", "sd", "random_guess", "discrimination",
                                    "efficiency")) + f', "{q["chosen"]}"}},')
        print("     }},")
    return 0


if __name__ == "__main__":
    sys.exit(main())
