// The viewer on a gauge with its own host model (tests/fixtures/flaps/, run
// with --host-model its host-model.toml), in Debian's chromium, headless:
// the page's fields come from the model (names, units, ranges; nothing of the
// speed brake's), a click's key event is answered by the model's step action
// and logged by name, and a recording names the model, ends with the
// variables the model drives and plays back passing.
import { chromium } from 'playwright-core';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { check, eventually, getState, launchChromium, run, test, viewUrl } from './harness.mjs';

const { context, close } = await launchChromium(chromium);
const page = await context.newPage();
const problems = [];
page.on('pageerror', (error) => problems.push('page error: ' + error.message));
page.on('console', (message) => { if (message.type() === 'error') problems.push('console: ' + message.text().slice(0, 300)); });
page.on('requestfailed', (request) => problems.push('request failed: ' + request.url()));
const logText = () => page.locator('#log').innerText();

test('the page loads the flap gauge afresh', async () => {
  await page.goto(viewUrl);
  await eventually(async () => (await page.locator('#status').innerText()) === 'running', 'running');
  await page.locator('#reset').click();
  await eventually(async () => (await logText()).includes('reset: loaded'), 'reset');
  await eventually(async () => (await page.locator('#area-list button').count()) === 2, 'showing 2 area buttons');
  check((await getState()).path.endsWith('flaps.gau'), 'serving another module');
});

test('the variable fields come from the host model, and only the gauge\'s own', async () => {
  const state = await getState();
  const tokens = Object.keys(state.variables).sort();
  check(JSON.stringify(tokens) === JSON.stringify(['800', '801']), `server lists ${tokens}`);
  check(state.variableViews['800'].name === 'FlapsHandle' && state.variableViews['800'].unit === 'detent',
        JSON.stringify(state.variableViews['800']));
  await eventually(async () => (await page.locator('#variables [data-token]').count()) === 2, 'a row for each variable');
  const label = await page.locator('label[for="var-800"]').innerText();
  check(label.includes('800 FlapsHandle') && label.includes('detent'), `800's label reads "${label}"`);
  check((await page.locator('label[for="var-801"]').innerText()).includes('801 FlapsAngle'), '801 unnamed');
  const slider = page.locator('#var-800');
  check((await slider.getAttribute('type')) === 'range', '800 has no slider');
  check((await slider.getAttribute('min')) === '0' && (await slider.getAttribute('max')) === '2', '800 slider range');
  check((await page.locator('[data-token="800"]').getAttribute('title')).includes('detent'), 'no description');
  for (const token of ['318', '324', '326'])
    check(await page.locator(`#var-${token}`).count() === 0, `the page shows ${token}, the speed brake's`);
  check(await page.locator('[id^="target-"]').count() === 0, 'a target field, though nothing of this model travels');
  check(!(await page.locator('body').innerText()).includes('Lever'), 'the page speaks of a lever target');
});

test('a click steps the handle through the model, logged by name', async () => {
  await page.locator('#area-list button[data-area="2"]').click();
  await eventually(async () => (await getState()).variables['800'] === 1, '800 at 1');
  await eventually(async () => (await logText()).includes('key event FlapsIncrement 0'), 'the event logged by name');
  await eventually(async () => (await logText()).includes('var 800 FlapsHandle: 0 -> 1'), 'the change logged by name');
  await eventually(async () => (await page.locator('#var-800-number').inputValue()) === '1', '800 at 1 on the page');
});

test('a recording names the model, ends with the variable it drives, and plays back', async () => {
  const gaugebench = process.env.GAUGEBENCH;
  const module = process.env.GAUGE_MODULE;
  check(gaugebench && module, 'GAUGEBENCH and GAUGE_MODULE name the bench and the module');
  await page.locator('#record').click();
  await eventually(async () => (await page.locator('#record-status').innerText()).includes('recording'), 'recording');
  for (const area of ['2', '2', '1']) {
    await page.locator(`#area-list button[data-area="${area}"]`).click();
    await page.waitForTimeout(150);
  }
  await eventually(async () => (await getState()).keyEvents >= 4, 'the clicks sent their events');
  await page.locator('#record-stop').click();
  await eventually(async () => !(await page.locator('#record-save').isDisabled()), 'Save offered');
  const [download] = await Promise.all([page.waitForEvent('download'), page.locator('#record-save').click()]);
  const dir = mkdtempSync(join(tmpdir(), 'gaugebench-flaps-'));
  try {
    const file = join(dir, 'recording.txt');
    await download.saveAs(file);
    const script = readFileSync(file, 'utf8');
    check(/^host-model \/.*host-model\.toml$/m.test(script), `the script names no host model:\n${script}`);
    for (const line of ['expect var 800 1', 'expect event FlapsIncrement 0', 'expect event FlapsDecrement 0'])
      check(script.includes(line + '\n'), `the script lacks "${line}":\n${script}`);
    check(!/expect var 32[46]/.test(script), `the script expects the speed brake's variables:\n${script}`);
    const played = spawnSync(gaugebench, ['play', module, file], { encoding: 'utf8', cwd: dir });
    check(played.status === 0, `gaugebench play exits ${played.status}: ${played.stderr}\n${script}`);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

test('no page errors or failed requests', async () => {
  check(problems.length === 0, problems.join('\n'));
});

const failed = await run('flaps');
await close();
process.exit(failed ? 1 : 0);
