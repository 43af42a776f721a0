// SPDX-License-Identifier: GPL-3.0-or-later
// Parses a GIFT file with gift-pegjs and checks that it holds the questions of a bank
// as `quizcheck --dump` gives them: the same texts, the first answer the right one.
//   node gift-agrees.js FILE.gift BANK.json
'use strict';
const fs = require('fs');
const { parse } = require('gift-pegjs');

const [giftFile, dumpFile] = process.argv.slice(2);
const parsed = parse(fs.readFileSync(giftFile, 'utf8'));
const expected = JSON.parse(fs.readFileSync(dumpFile, 'utf8')).questions;
const questions = parsed.filter((item) => item.type !== 'Category');
const problems = [];
if (questions.length !== expected.length) {
  problems.push(`${questions.length} questions parsed, ${expected.length} in the bank`);
}
questions.forEach((question, i) => {
  const want = expected[i];
  if (!want) return;
  const where = `question ${i + 1}`;
  if (question.type !== 'MC') problems.push(`${where}: type ${question.type}, not MC`);
  if (question.stem.text !== want.text) {
    problems.push(`${where}: text ${JSON.stringify(question.stem.text)}, bank ${JSON.stringify(want.text)}`);
  }
  const choices = question.choices || [];
  if (choices.length !== want.answers.length) {
    problems.push(`${where}: ${choices.length} answers, bank ${want.answers.length}`);
  }
  choices.forEach((choice, a) => {
    if (choice.text.text !== want.answers[a]) {
      problems.push(`${where}, answer ${a + 1}: ${JSON.stringify(choice.text.text)}, bank ${JSON.stringify(want.answers[a])}`);
    }
    if (choice.isCorrect !== (a === 0)) problems.push(`${where}, answer ${a + 1}: isCorrect ${choice.isCorrect}`);
  });
});
if (parsed.filter((item) => item.type === 'Category').length !== 1) problems.push('not one category');
if (problems.length) {
  console.error(`${giftFile}:\n  ${problems.join('\n  ')}`);
  process.exit(1);
}
console.log(`${giftFile}: ${questions.length} questions agree`);
