#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Every Moodle XML file quizconvert exports, read back with Python's own XML parser
and checked field by field against the bank as `quizcheck --dump` gives it. Banks: the
demo kit's, one made from each format's fixtures, and one of XML's special characters.

  moodle-xml-fields.py QUIZCONVERT QUIZCHECK SOURCE_DIR
"""
import glob
import json
import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

quizconvert, quizcheck, source = sys.argv[1:4]
problems = []


def check(bank, scratch):
    name = os.path.basename(bank)
    out = os.path.join(scratch, name + ".xml")
    subprocess.run([quizconvert, bank, "--to", "moodle-xml", "-o", out], check=True,
                   stdout=subprocess.DEVNULL)
    dump = json.loads(subprocess.run([quizcheck, "--dump", bank], check=True,
                                     capture_output=True).stdout)["questions"]
    with open(out, "rb") as f:
        head = f.read(40)
    where = name
    if not head.startswith(b'<?xml version="1.0" encoding="UTF-8"?>'):
        problems.append(f"{where}: no UTF-8 XML declaration")
    root = ET.parse(out).getroot()
    if root.tag != "quiz":
        problems.append(f"{where}: root <{root.tag}>")
    questions = root.findall("question")
    category = questions[0]
    stem = os.path.splitext(name)[0]
    if category.get("type") != "category" or \
            category.findtext("category/text") != "$course$/top/" + stem:
        problems.append(f"{where}: first question is not the category {stem}")
    questions = questions[1:]
    if len(questions) != len(dump):
        problems.append(f"{where}: {len(questions)} questions, bank {len(dump)}")
    for i, (question, want) in enumerate(zip(questions, dump), 1):
        at = f"{where}, question {i}"
        expect = {
            "type": (question.get("type"), "multichoice"),
            "questiontext format": (question.find("questiontext").get("format"), "plain_text"),
            "questiontext": (question.findtext("questiontext/text"), want["text"]),
            "single": (question.findtext("single"), "true"),
            "shuffleanswers": (question.findtext("shuffleanswers"), "true"),
            "defaultgrade": (question.findtext("defaultgrade"), "1"),
        }
        name_text = question.findtext("name/text") or ""
        if not name_text or not want["text"].startswith(name_text):
            problems.append(f"{at}: name {name_text!r} is not the text's first words")
        answers = question.findall("answer")
        expect["answers"] = (len(answers), len(want["answers"]))
        for a, (answer, text) in enumerate(zip(answers, want["answers"]), 1):
            expect[f"answer {a}"] = (answer.findtext("text"), text)
            expect[f"answer {a} fraction"] = (answer.get("fraction"), "100" if a == 1 else "0")
            expect[f"answer {a} format"] = (answer.get("format"), "plain_text")
        for field, (got, wanted) in expect.items():
            if got != wanted:
                problems.append(f"{at}: {field} {got!r}, expected {wanted!r}")
    print(f"{where}: {len(questions)} questions checked")


with tempfile.TemporaryDirectory(prefix="quizkit-xml.") as scratch:
    banks = sorted(glob.glob(os.path.join(source, "demo", "*.dat")))
    for fixture in sorted(glob.glob(os.path.join(source, "tests/tools/convert/clean*"))):
        bank = os.path.join(scratch, os.path.basename(fixture) + ".dat")
        subprocess.run([quizconvert, fixture, "-o", bank], check=True, stdout=subprocess.DEVNULL)
        banks.append(bank)
    special = os.path.join(scratch, "special.dat")
    with open(special, "wb") as f:
        # In Windows-1251: "ё" and the byte 0x98, which the code page leaves undefined.
        f.write(b"<a> & \"b\" 'c' ]]> &amp; <![CDATA[x]]>\r\n3\r\n<p>\r\n&nbsp;\r\n\xb8\x98\r\n\r\n")
    banks.append(special)
    for bank in banks:
        check(bank, scratch)

if problems:
    print("\n".join(problems), file=sys.stderr)
    sys.exit(1)
