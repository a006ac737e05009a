// The viewer on another gauge (tests/fixtures/trim/trim.gau), in Debian's
// chromium, headless: the page shows that gauge, lists the variables the
// server gives for it (its own tokens, a slider where the drum's axis gives a
// range), clicks reach its handlers and their key events are logged, and a
// variable set on the page moves its drum.
import { chromium } from 'playwright-core';
import { check, eventually, getState, launchChromium, run, test, viewUrl } from './harness.mjs';

const { context, close } = await launchChromium(chromium);
const page = await context.newPage();
const problems = [];
page.on('pageerror', (error) => problems.push('page error: ' + error.message));
page.on('console', (message) => { if (message.type() === 'error') problems.push('console: ' + message.text().slice(0, 300)); });
page.on('requestfailed', (request) => problems.push('request failed: ' + request.url()));
const logText = () => page.locator('#log').innerText();

test('the page loads the trim gauge: its size, its four areas as buttons', async () => {
  await page.goto(viewUrl);
  await eventually(async () => (await page.locator('#status').innerText()) === 'running', 'running');
  await page.locator('#reset').click();
  await eventually(async () => (await logText()).includes('reset: loaded'), 'reset');
  await eventually(async () => (await page.locator('#area-list button').count()) === 4, 'showing 4 area buttons');
  const state = await getState();
  check(state.path.endsWith('trim.gau'), `serving ${state.path}`);
  check(state.frame.width === 120 && state.frame.height === 64, `frame ${state.frame.width} x ${state.frame.height}`);
  const box = await page.locator('#gauge').boundingBox();
  check(box && Math.abs(box.width / box.height - 120 / 64) < 0.01, `canvas is ${JSON.stringify(box)}`);
});

test('the variable panel lists the gauge\'s variables from the server', async () => {
  const state = await getState();
  const tokens = Object.keys(state.variables).sort();
  // Its own alone: no group of the built-in host model attaches to it.
  check(JSON.stringify(tokens) === JSON.stringify(['700', '701', '702', '703']), `server lists ${tokens}`);
  check(state.variableRanges['700'].min === 0 && state.variableRanges['700'].max === 1000,
        `700's range ${JSON.stringify(state.variableRanges['700'])}`);
  await eventually(async () => (await page.locator('#variables [data-token]').count()) === tokens.length,
                   'a row for every variable');
  for (const token of tokens) check(await page.locator(`#var-${token}`).count() === 1, `no input for ${token}`);
  check(await page.locator('#var-318').count() === 0, 'the page shows 318, which this gauge does not name');
  const slider = page.locator('#var-700');
  check((await slider.getAttribute('type')) === 'range', '700 has no slider');
  check((await slider.getAttribute('min')) === '0' && (await slider.getAttribute('max')) === '1000', '700 slider range');
  check((await page.locator('#var-701').getAttribute('type')) === 'number', '701 is not a number field');
});

test('setting 700 on the page moves the drum', async () => {
  const input = page.locator('#var-700-number');
  await input.fill('1000');
  await input.press('Enter');
  await eventually(async () => (await getState()).variables['700'] === 1000, '700 at 1000');
  // The drum is the chain's second element: 200 rows behind a 40-row window.
  await eventually(async () => (await getState()).frame.elements[1].stripRow === 160, 'the drum at its bottom row');
});

test('a value out of 700\'s range is refused with the range', async () => {
  // From here rather than the page, whose console would log the 400.
  const answer = await fetch(new URL('api/variable', viewUrl), {
    method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ token: 700, value: 2000 }),
  });
  const body = await answer.json();
  check(answer.status === 400, `status ${answer.status}`);
  check(body.error.includes('from 0 to 1000'), body.error);
  check((await getState()).variables['700'] === 1000, '700 changed');
});

test('a click on the trim-up area logs the gauge\'s own key event', async () => {
  await page.locator('#area-list button[data-area="2"]').click();
  await eventually(async () => (await logText()).includes('key event 0x10201 5'), 'logging key event 0x10201 5');
  check(!(await logText()).includes('var 326'), 'the speed-brake model answered the gauge\'s event');
});

test('no page errors or failed requests', async () => {
  check(problems.length === 0, problems.join('\n'));
});

const failed = await run('trim');
await close();
process.exit(failed ? 1 : 0);
