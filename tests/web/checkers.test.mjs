// The page and its folder's page as the web's own checkers judge them: the Nu Html Checker (the
// W3C's validator, from npm, run on Debian's Java) finds no error and no warning in either, the
// CSS of the style sheet included, and Google's CSP Evaluator finds nothing to fear in their
// Content-Security-Policies.
//
// Environment, beside that of browsers.mjs: LOTTERY_WEB_APP (the folder that the build makes).

import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { describe, test } from 'node:test';
import { promisify } from 'node:util';

const modules = process.env.LOTTERY_WEB_MODULES;
const pagePath = process.env.LOTTERY_PAGE;
const folder = process.env.LOTTERY_WEB_APP;
if (!modules || !pagePath || !folder) {
  throw new Error('LOTTERY_WEB_MODULES, LOTTERY_PAGE or LOTTERY_WEB_APP unset');
}
const require = createRequire(join(modules, 'package.json'));
const pages = { 'the page': pagePath, 'its folder\'s page': join(folder, 'index.html') };

describe('the Nu Html Checker', () => {
  test('finds no error and no warning in the page and its folder\'s page', async () => {
    // vnu-jar's own module names the jar; its command would look for a Java of its own.
    const jar = String(require('vnu-jar'));
    // It exits with 1 when it finds an error, and prints its findings as JSON either way.
    const { stderr } = await promisify(execFile)('java',
      ['-jar', jar, '--format', 'json', ...Object.values(pages)],
      { maxBuffer: 16 * 1024 * 1024 }).catch((error) => error);
    const { messages } = JSON.parse(stderr);
    // Info messages that are no warning say what the checker did not check, such as the text
    // of a data block.
    const findings = messages.filter((m) => m.type !== 'info' || m.subType === 'warning')
      .map((m) => `${m.url}:${m.lastLine}: ${m.type}${m.subType ? ' ' + m.subType : ''}: `
        + m.message);
    assert.deepEqual(findings, []);
  });
});

describe('the CSP Evaluator', () => {
  const { CspEvaluator } = require('csp_evaluator/dist/evaluator.js');
  const { CspParser } = require('csp_evaluator/dist/parser.js');
  const { Severity } = require('csp_evaluator/dist/finding.js');

  for (const [name, path] of Object.entries(pages)) {
    test(`finds nothing in ${name}'s policy beyond the 'unsafe-eval' of older browsers`, () => {
      const policy = readFileSync(path, 'utf8')
        .match(/<meta http-equiv="Content-Security-Policy" content="([^"]*)">/)[1];
      const findings = new CspEvaluator(new CspParser(policy).csp).evaluate()
        .filter((finding) => finding.severity <= Severity.MEDIUM_MAYBE)
        .map(({ severity, directive, value, description }) =>
          ({ severity: Severity[severity], directive, value, description }));
      // Chrome and Edge before 97 and Safari before 16 compile WebAssembly only under
      // 'unsafe-eval' (make_page.py): what it lets in, eval() and the like, the page never calls.
      assert.deepEqual(findings, [{ severity: 'MEDIUM_MAYBE', directive: 'script-src',
        value: '\'unsafe-eval\'', description: '\'unsafe-eval\' allows the execution of code '
          + 'injected into DOM APIs such as eval().' }]);
    });
  }
});
