// SPDX-License-Identifier: GPL-3.0-or-later
// Reads a GIFT file with gift-pegjs, a question block at a time, and compares its
// reading with quizconvert's: the bank's questions (as `quizcheck --dump` gives them)
// and the findings quizconvert printed. A question gift-pegjs reads as a choice or
// true/false question must be in the bank with the same text and right answer; any
// other must not. A difference is allowed only where quizconvert names a loss in the
// block's lines, or where gift-pegjs is known to read less than Moodle does (below).
//   node gift-import-agrees.js FILE.gift BANK.json FINDINGS.txt
'use strict';
const fs = require('fs');
const path = require('path');
const { parse } = require('gift-pegjs');

// Blocks gift-pegjs refuses but Moodle reads, and quizconvert with it: by file and the
// block's first line.
const kStricterThanMoodle = {
  'categories.gift:2': 'category lines in a row',
  'categories.gift:8': 'a category line before a question without a blank line',
  'blank-choices.gift:2': 'a blank choice',
  'blank-choices.gift:4': '"~=" for the right answer',
  'blank-choices.gift:6': 'a blank choice and "~="',
  'arrow-choice.gift:2': '"->" in a choice question',
  'linked-media.gift:6': '"=" in a question\'s text, before its answers',
};

const [giftFile, dumpFile, findingsFile] = process.argv.slice(2);
const name = path.basename(giftFile);
const bank = JSON.parse(fs.readFileSync(dumpFile, 'utf8')).questions;
// "FILE:LINE: level: text" for this file, warnings and errors only.
const lossLines = fs.readFileSync(findingsFile, 'utf8').split('\n')
  .map((line) => line.match(/^([^:]+):(\d+): (предупреждение|ошибка):/))
  .filter((m) => m && path.basename(m[1]) === name).map((m) => Number(m[2]));

const plain = (text) => text.replace(/<[^>]*>/g, '').replace(/\[([^\]]*)\]\([^)]*\)/g, '$1').replace(/&nbsp;/g, ' ').replace(/&amp;/g, '&')
  .replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/\*\*|`/g, '').replace(/\s+/g, ' ').trim();
const start = (text) => plain(text).slice(0, 12);

// Blocks as Moodle and quizconvert split a file: at blank lines, comments apart.
const blocks = [];
let current = null;
fs.readFileSync(giftFile, 'utf8').split('\n').forEach((line, i) => {
  if (line.trim().startsWith('//')) return;
  if (line.trim() === '') { current = null; return; }
  if (!current) blocks.push(current = { first: i + 1, last: i + 1, lines: [] });
  current.lines.push(line);
  current.last = i + 1;
});

const problems = [];
let next = 0;  // the bank's next question
for (const block of blocks) {
  const where = `${name}:${block.first}`;
  const named = lossLines.some((line) => line >= block.first && line <= block.last);
  let items;
  try {
    items = parse(block.lines.join('\n') + '\n').filter((item) => item.type !== 'Category');
  } catch (error) {
    if (!kStricterThanMoodle[where] && !named) {
      problems.push(`${where}: gift-pegjs refuses the block (${error.message}), quizconvert names nothing`);
    }
    // What quizconvert read of the block: its questions, passed over.
    const text = plain(block.lines.join('\n').replace(/\[\w+\]/g, ''));
    while (next < bank.length && text.includes(start(bank[next].text))) ++next;
    continue;
  }
  for (const item of items) {
    const question = bank[next];
    const taken = question && start(question.text) === start(item.stem.text);
    if (item.type === 'MC' || item.type === 'TF') {
      if (!taken) {
        if (!named) problems.push(`${where}: ${item.type} question not in the bank, no loss named`);
        continue;
      }
      ++next;
      const right = item.type === 'TF' ? (item.isTrue ? 'Верно' : 'Неверно')
        : plain((item.choices.find((c) => c.isCorrect) || { text: { text: '' } }).text.text);
      if (right !== question.answers[0] && !named) {
        problems.push(`${where}: right answer ${JSON.stringify(right)}, bank ${JSON.stringify(question.answers[0])}`);
      }
    } else if (taken) {
      problems.push(`${where}: a ${item.type} question came into the bank`);
      ++next;
    } else if (!named) {
      problems.push(`${where}: a ${item.type} question left out without a word`);
    }
  }
}
if (next !== bank.length) problems.push(`${bank.length - next} questions of the bank not matched`);
if (problems.length) {
  console.error(`${giftFile}:\n  ${problems.join('\n  ')}`);
  process.exit(1);
}
console.log(`${giftFile}: ${blocks.length} blocks agree`);
