#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""quizresults --items --csv on a small journal written here, every cell checked against
the item statistics worked out from their definitions by
tests/report/item_statistics_reference.py, to two decimals.

The journal: two banks under one title (a bank changed during the year), a second
test, older records without the answers' counts, repeats of a question in a run,
unfinished runs (left out), and texts with commas and quotes.

  items-csv-agrees.py QUIZRESULTS SOURCE_DIR
"""
import csv
import io
import json
import os
import random
import subprocess
import sys
import tempfile

quizresults, source = sys.argv[1:3]
sys.path.insert(0, os.path.join(source, "tests", "report"))
import item_statistics_reference as ref  # noqa: E402

RUN_LENGTH = 35
ANSWERS = ["верно", "мимо, но близко", "далеко \"очень\"", "нет"]
rng = random.Random(2026)


def bank(count, prefix):
    return [f"{prefix} вопрос {i}, с запятой" for i in range(count)]


# (title, sha, questions, skills of the runs, whether the answers carry their count)
TESTS = [
    ("Дроби", "a" * 64, bank(8, "Д1"), [0.1, 0.3, 0.5, 0.55, 0.7, 0.9, 0.95], True),
    ("Дроби", "b" * 64, bank(5, "Д2"), [0.4, 0.6, 0.8], False),
    ("География, карты", "c" * 64, bank(12, "Г"), [0.2, 0.5, 0.5, 0.8, 1.0], True),
    ("Один прогон", "d" * 64, bank(6, "О"), [0.5], True),
]


def record(title, sha, questions, skill, counted, status, n):
    answers = []
    length = RUN_LENGTH if status == "finished" else 10
    for _ in range(length):
        q = questions[rng.randrange(len(questions))]
        right = rng.random() < skill
        chosen = ANSWERS[0] if right else ANSWERS[1 + rng.randrange(3)]
        answer = {"question": q, "correct_answer": ANSWERS[0], "chosen": chosen,
                  "right": right, "seconds": 2}
        if counted:
            answer["answer_count"] = 4
        answers.append(answer)
    correct = sum(a["right"] for a in answers)
    return {"version": 1, "pupil": f"Ученик {n}", "class": "7А", "test": title,
            "user": "pupil", "host": "pc", "bank_sha256": sha, "bank_size": 100,
            "started": "2026-09-01T10:00:00+03:00", "finished": "2026-09-01T10:20:00+03:00",
            "status": status, "answered": length, "correct": correct,
            "errors": length - correct, "percent": correct * 100 // RUN_LENGTH,
            "answers": answers}


def expected(records):
    # The runs as the reference takes them: (question, chosen letter, score), with
    # every answer text named by a letter ("a" the correct one) and back again.
    letters = {a: "abcd"[i] for i, a in enumerate(ANSWERS)}
    texts = {v: k for k, v in letters.items()}
    by_test = {}
    for r in records:
        if r["status"] != "finished":
            continue
        by_test.setdefault((r["test"], r["bank_sha256"]), []).append(
            [(a["question"], letters[a["chosen"]], 1 if a["right"] else 0)
             for a in r["answers"]])
    questions, tests = [], []
    for (title, sha), runs in sorted(by_test.items()):
        counted = next(t[4] for t in TESTS if t[1] == sha)
        for q in ref.question_figures(runs, 4 if counted else 0):
            # The wrong answers of equal counts by their texts, not their letters.
            parts = [(texts[a], int(n)) for a, n in
                     (part.split("=") for part in q["chosen"].split(" | "))]
            parts[1:] = sorted(parts[1:], key=lambda p: (-p[1], p[0]))
            chosen = " | ".join(f"{a}={n}" for a, n in parts)
            questions.append([title, q["question"], str(q["shown"])] +
                             [two(q[k]) for k in ("facility", "sd", "random_guess",
                                                  "discrimination", "efficiency")] + [chosen])
        t = ref.test_figures(runs, RUN_LENGTH)
        tests.append([title, str(t["runs"])] +
                     [two(t[k]) for k in ("mean", "sd", "skewness", "kurtosis", "alpha",
                                          "error_ratio", "standard_error")])
    return questions, tests


def two(value):
    if value is None:
        return ""
    text = "%.2f" % value
    return "0.00" if text == "-0.00" else text


def main():
    problems = []
    with tempfile.TemporaryDirectory() as scratch:
        journal = os.path.join(scratch, "results")
        os.mkdir(journal)
        records = []
        n = 0
        for title, sha, questions, skills, counted in TESTS:
            for skill in skills:
                for status in ("finished", "exited"):
                    if status == "exited" and rng.random() < 0.5:
                        continue
                    records.append(record(title, sha, questions, skill, counted, status, n))
                    n += 1
        for i, r in enumerate(records):
            with open(os.path.join(journal, f"{i:03}.json"), "w", encoding="utf-8") as f:
                json.dump(r, f, ensure_ascii=False)
        out = os.path.join(scratch, "items.csv")
        run = subprocess.run([quizresults, "--items", "--csv", out, journal],
                             capture_output=True, env={"PATH": os.environ.get("PATH", "")})
        if run.returncode != 0:
            print("quizresults:", run.returncode, run.stderr.decode())
            return 1
        with open(out, "rb") as f:
            data = f.read()
    if not data.startswith(b"\xef\xbb\xbf"):
        problems.append("no byte-order mark")
    text = data.decode("utf-8-sig")
    if "\r\n\r\n" not in text:
        problems.append("no blank line between the tables")
    first, second = text.split("\r\n\r\n", 1)
    got_q = list(csv.reader(io.StringIO(first, newline="")))
    got_t = list(csv.reader(io.StringIO(second, newline="")))
    want_q, want_t = expected(records)
    if got_q[0] != ["test", "question", "shown", "facility", "sd", "random_guess",
                    "discrimination", "efficiency", "chosen"]:
        problems.append(f"questions' header {got_q[0]}")
    if got_t[0] != ["test", "runs", "mean", "sd", "skewness", "kurtosis", "alpha",
                    "error_ratio", "standard_error"]:
        problems.append(f"tests' header {got_t[0]}")
    for name, got, want in (("question", got_q[1:], want_q), ("test", got_t[1:], want_t)):
        if len(got) != len(want):
            problems.append(f"{len(got)} {name} rows, not {len(want)}")
        for g, w in zip(got, want):
            if g != w:
                problems.append(f"{name} row\n  got  {g}\n  want {w}")
    for p in problems:
        print(p)
    print("%d question rows and %d test rows compared" % (len(want_q), len(want_t)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
