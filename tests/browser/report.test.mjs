// The HTML report of a failing `gaugebench test` run, opened from its folder
// in Debian's chromium, headless: it opens at the first failure, shows the
// expected, actual and diff pictures side by side at the run's scale with
// the box of changed pixels, and its slider and blink show the expected
// frame at one end and the actual one at the other. Its pictures zoom pixel
// for pixel, the inspector reads a pixel's colours, a step selected shows
// the frame and variables after it, a passed check shows one picture, and
// the command beside a failure accepts that golden. REPORT_SCREENSHOT names
// the file the README's screenshot is written to.
/* global Image, document -- used in functions that run in the page */
import { spawnSync } from 'node:child_process';
import { copyFileSync, cpSync, existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';
import { check, eventually, launchChromium, run, test } from './harness.mjs';

const gaugebench = process.env.GAUGEBENCH;
const module = process.env.GAUGE_MODULE;
const scenarios = resolve(process.env.SCENARIOS || '../../scenarios');
const scale = 2;

// The project's scenarios, with the lever tour made to look too early: the
// lever is still on its way at `expect frame detent-1`.
const work = mkdtempSync(join(tmpdir(), 'gaugebench-report-test-'));
cpSync(scenarios, join(work, 'scenarios'), { recursive: true });
const tour = join(work, 'scenarios', 'lever-tour.txt');
const script = readFileSync(tour, 'utf8');
const broken = script.replace('advance 1\nexpect var 326 4096\n', 'advance 0.25\n');
check(broken !== script, 'the lever tour no longer has the step this test shortens');
writeFileSync(tour, broken);
const reportDir = join(work, 'report');
// Run from the folder, with the module copied in, so that the report shows
// short paths and none of the machine it ran on.
copyFileSync(module, join(work, 'quandel.gau'));
const symbols = `${module}.sym`;  // names the handlers in the log
if (existsSync(symbols)) copyFileSync(symbols, join(work, 'quandel.gau.sym'));
const result = spawnSync(gaugebench, ['test', 'quandel.gau', 'scenarios', '-o', 'out', '--scale', String(scale), '--report',
  'report', '--animation-dir', 'animations'], { encoding: 'utf8', cwd: work });

const { context, close } = await launchChromium(chromium);
const page = await context.newPage();
const problems = [];
page.on('pageerror', (error) => problems.push('page error: ' + error.message));
page.on('requestfailed', (request) => problems.push('request failed: ' + request.url()));
// Self-contained: nothing but the report's own files.
const reportUrl = pathToFileURL(reportDir).href;
page.on('request', (request) => {
  if (!request.url().startsWith(reportUrl)) problems.push('outside request: ' + request.url());
});

test('the run fails and writes the report', async () => {
  check(result.status === 1, `exit status ${result.status}: ${result.stderr}${result.stdout}`);
  check(result.stdout.includes('2 passed, 1 failed'), result.stdout);
  await page.goto(pathToFileURL(join(reportDir, 'index.html')).href);
  await page.waitForSelector('section.scenario');
  const totals = await page.locator('.totals').innerText();
  check(totals.startsWith('3 scenarios: 2 passed, 1 failed'), `summary: ${totals}`);
});

const failed = () => page.locator('figure.check.failed').first();

// A screenshot of what lies inside an element's whole pixels: at a
// fractional position an element's own screenshot takes in a row of what
// is next to it.
async function inside(locator) {
  const box = await locator.boundingBox();
  const x = Math.ceil(box.x), y = Math.ceil(box.y);
  return page.screenshot({ clip: { x, y, width: Math.floor(box.x + box.width) - x, height: Math.floor(box.y + box.height) - y } });
}

test('it opens at the first failure', async () => {
  const first = page.locator('.first-failure');
  check(await first.count() === 1, 'no element marked as the first failure');
  check(await first.evaluate((node) => node.matches('figure.check.failed')), 'the first failure is not the failed frame');
  const box = await first.boundingBox();
  const viewport = page.viewportSize();
  check(box && box.y >= 0 && box.y < viewport.height, `the failure is not in view (top at ${box && box.y})`);
  const caption = await first.locator('figcaption').innerText();
  check(/frame detent-1 differs from .* in \d+ pixels within the \d+ x \d+ box at column \d+, row \d+/.test(caption), caption);
});

test('expected, actual and diff stand side by side at the run\'s scale', async () => {
  const figure = failed();
  const sizes = await figure.locator('img[data-role]').evaluateAll((images) => images.map((image) => ({
    role: image.dataset.role, width: image.naturalWidth, height: image.naturalHeight,
    top: Math.round(image.getBoundingClientRect().top), left: image.getBoundingClientRect().left,
  })));
  check(sizes.map((s) => s.role).join(',') === 'expected,actual,diff', `pictures: ${JSON.stringify(sizes)}`);
  for (const s of sizes) check(s.width === 74 * scale && s.height === 178 * scale, `${s.role} is ${s.width} x ${s.height}`);
  check(sizes[0].top === sizes[1].top && sizes[1].top === sizes[2].top, 'the pictures are not side by side');
  check(sizes[0].left < sizes[1].left && sizes[1].left < sizes[2].left, 'the pictures are not in order');
  // The box of changed pixels, drawn over the diff, holds every red mark.
  // The picture's bytes are read here and decoded in the page (a page opened
  // from a file may not read its own pictures' pixels).
  const diffFile = await figure.locator('img[data-role=diff]').evaluate((image) => decodeURIComponent(new URL(image.src).pathname));
  const shot = readFileSync(diffFile).toString('base64');
  const marks = await page.evaluate(async ([png]) => {
    const image = new Image();
    image.src = `data:image/png;base64,${png}`;
    await image.decode();
    const canvas = document.createElement('canvas');
    canvas.width = image.naturalWidth;
    canvas.height = image.naturalHeight;
    const g = canvas.getContext('2d');
    g.drawImage(image, 0, 0);
    const { data } = g.getImageData(0, 0, canvas.width, canvas.height);
    let left = Infinity, top = Infinity, right = -1, bottom = -1;
    for (let y = 0; y < canvas.height; y++)
      for (let x = 0; x < canvas.width; x++) {
        const i = (y * canvas.width + x) * 4;
        if (data[i] === 255 && data[i + 1] === 0 && data[i + 2] === 0) {
          left = Math.min(left, x); right = Math.max(right, x); top = Math.min(top, y); bottom = Math.max(bottom, y);
        }
      }
    const drawn = document.querySelector('figure.check.failed .diff-box');
    return { left, top, right, bottom, box: { left: drawn.offsetLeft, top: drawn.offsetTop, width: drawn.offsetWidth, height: drawn.offsetHeight } };
  }, [shot]);
  check(marks.right >= 0, 'the diff shows no changed pixel');
  check(marks.box && marks.box.left === marks.left && marks.box.top === marks.top &&
    marks.box.width === marks.right - marks.left + 1 && marks.box.height === marks.bottom - marks.top + 1,
  `the box ${JSON.stringify(marks.box)} is not the marks' ${JSON.stringify(marks)}`);
});

test('the slider and the blink go from the expected frame to the actual one', async () => {
  const figure = failed();
  const compare = figure.locator('.compare .frame');
  const expected = await inside(figure.locator('img[data-role=expected]'));
  const actual = await inside(figure.locator('img[data-role=actual]'));
  check(!expected.equals(actual), 'expected and actual look the same');
  const slider = figure.locator('.compare input[type=range]');
  const shows = async (value) => {
    await slider.fill(String(value));
    return inside(compare);
  };
  check((await shows(0)).equals(expected), 'the slider at its start does not show the expected frame');
  check((await shows(100)).equals(actual), 'the slider at its end does not show the actual frame');
  const middle = await shows(50);
  check(!middle.equals(expected) && !middle.equals(actual), 'the slider halfway shows one frame whole');
  // Blinking, both frames come round within a second.
  await figure.locator('.compare button').click();
  const seen = new Set();
  for (let i = 0; i < 12 && seen.size < 2; i++) {
    const shot = await inside(compare);
    if (shot.equals(expected)) seen.add('expected');
    if (shot.equals(actual)) seen.add('actual');
    await page.waitForTimeout(150);
  }
  await figure.locator('.compare button').click();
  check(seen.size === 2, `blinking showed only ${[...seen].join(', ') || 'neither'}`);
});

test('the failed scenario\'s steps, log and animation are shown', async () => {
  const section = page.locator('section.scenario.failed');
  const steps = await section.locator('ol.timeline > li').count();
  check(steps >= 5, `${steps} steps in the timeline`);
  const log = await section.locator('ul.log').first().innerText();
  check(log.length > 0, 'no log entries under the steps');
  const click = await section.locator('ol.timeline > li', { hasText: 'click 20 120' }).first().innerText();
  check(click.includes('key event SpeedBrakeSetEvent 4096'), `the click's log: ${click}`);
  const animation = await section.locator('figure.animation img').evaluate((image) => image.decode().then(() => image.naturalWidth));
  check(animation === 74 * scale, `the animation is ${animation} wide`);
  check(await page.locator('section.scenario.passed details[open]').count() === 0, 'a passed scenario is open');
});

// The file an image in the report shows.
const fileOf = (locator) => locator.evaluate((image) => decodeURIComponent(new URL(image.src).pathname));

// How many opaque gauge pixels of `source` (PNG bytes at `sourceScale`) the
// picture on screen does not show exactly, as a square of `zoom` screen
// pixels of the same colour, at the best of the positions the screen may
// have snapped it to.
async function misdrawn(locator, source, sourceScale, zoom) {
  const box = await locator.boundingBox();
  const x = Math.round(box.x) - 1, y = Math.round(box.y) - 1;
  const shot = await page.screenshot({ clip: { x, y, width: Math.round(box.width) + 2, height: Math.round(box.height) + 2 } });
  return page.evaluate(async ([shotPng, sourcePng, sourceScale, zoom]) => {
    const read = async (data) => {
      const image = new Image();
      image.src = `data:image/png;base64,${data}`;
      await image.decode();
      const canvas = document.createElement('canvas');
      canvas.width = image.naturalWidth;
      canvas.height = image.naturalHeight;
      const g = canvas.getContext('2d');
      g.drawImage(image, 0, 0);
      return g.getImageData(0, 0, canvas.width, canvas.height);
    };
    const [screen, picture] = await Promise.all([read(shotPng), read(sourcePng)]);
    const at = (data, px, py) => (py * data.width + px) * 4;
    const width = picture.width / sourceScale, height = picture.height / sourceScale;
    let best = Infinity;
    for (let oy = 0; oy <= 2; oy++)
      for (let ox = 0; ox <= 2; ox++) {
        let wrong = 0;
        for (let gy = 0; gy < height; gy++)
          for (let gx = 0; gx < width; gx++) {
            const i = at(picture, gx * sourceScale, gy * sourceScale);
            if (picture.data[i + 3] !== 255) continue;
            let same = true;
            for (let dy = 0; dy < zoom && same; dy++)
              for (let dx = 0; dx < zoom && same; dx++) {
                const j = at(screen, ox + gx * zoom + dx, oy + gy * zoom + dy);
                for (let c = 0; c < 4; c++) same = same && screen.data[j + c] === picture.data[i + c];
              }
            wrong += same ? 0 : 1;
          }
        best = Math.min(best, wrong);
      }
    return best;
  }, [shot.toString('base64'), source.toString('base64'), sourceScale, zoom]);
}

test('every picture zooms, each gauge pixel a square of screen pixels', async () => {
  const zoom = scale * 2;
  await page.selectOption('#zoom', String(zoom));
  try {
    const figure = failed();
    const expected = figure.locator('img[data-role=expected]');
    const stepFrame = page.locator('section.failed img[data-role=step-frame]');
    for (const image of [expected, stepFrame]) {
      const box = await image.boundingBox();
      check(Math.round(box.width) === 74 * zoom && Math.round(box.height) === 178 * zoom, `a picture is ${box.width} x ${box.height} at zoom ${zoom}`);
    }
    // No smoothing: each opaque gauge pixel is a square of its own colour.
    const wrong = await misdrawn(expected, readFileSync(await fileOf(expected)), scale, zoom);
    check(wrong === 0, `${wrong} gauge pixels are not drawn as squares of their colour at zoom ${zoom}`);
    const diffBox = await figure.locator('.diff-box').boundingBox();
    const diff = await figure.locator('img[data-role=diff]').boundingBox();
    const drawn = await figure.locator('.diff-box').getAttribute('title');
    const [, , , x, y] = /^(\d+) x (\d+) at column (\d+), row (\d+)$/.exec(drawn).map(Number);
    check(Math.round(diffBox.x - diff.x) === x * zoom && Math.round(diffBox.y - diff.y) === y * zoom,
      'the box of changed pixels did not follow the zoom');
  } finally {
    await page.selectOption('#zoom', String(scale));
  }
});

// The colour of pixel (x, y) of a PNG, as "#rrggbbaa"; or, with `find`,
// the first pixel of that colour on a grid of `x`, as [column, row].
function inPng(png, x, y, find) {
  return page.evaluate(async ([data, x, y, find]) => {
    const image = new Image();
    image.src = `data:image/png;base64,${data}`;
    await image.decode();
    const canvas = document.createElement('canvas');
    canvas.width = image.naturalWidth;
    canvas.height = image.naturalHeight;
    const g = canvas.getContext('2d');
    g.drawImage(image, 0, 0);
    const { data: pixels, width, height } = g.getImageData(0, 0, canvas.width, canvas.height);
    const hexAt = (px, py) => '#' + [...pixels.slice((py * width + px) * 4, (py * width + px) * 4 + 4)]
      .map((v) => v.toString(16).padStart(2, '0')).join('');
    if (!find) return hexAt(x, y);
    for (let py = 0; py < height; py += x)
      for (let px = 0; px < width; px += x) if (hexAt(px, py) === find) return [px / x, py / x];
    return null;
  }, [png.toString('base64'), x, y, find]);
}

test('the pixel inspector gives a pixel\'s position and its expected and actual colours', async () => {
  const figure = failed();
  const diffImage = figure.locator('img[data-role=diff]');
  const red = await inPng(readFileSync(await fileOf(diffImage)), scale, 0, '#ff0000ff');
  check(red, 'the diff shows no changed pixel');
  const [column, row] = red;
  const box = await diffImage.boundingBox();
  await page.mouse.move(box.x + (column + 0.5) * scale, box.y + (row + 0.5) * scale);
  const inspector = figure.locator('.inspector');
  await inspector.locator('.where').waitFor();
  const where = await inspector.locator('.where').innerText();
  check(where === `column ${column}, row ${row}`, `the inspector says ${where}`);
  for (const role of ['expected', 'actual']) {
    const shown = await inspector.locator(`code[data-colour=${role}]`).innerText();
    const stored = await inPng(readFileSync(await fileOf(figure.locator(`img[data-role=${role}]`))), column * scale, row * scale);
    check(shown === stored, `the ${role} colour is ${shown}, the picture has ${stored}`);
  }
  check(await inspector.locator('.differs').count() === 1, 'a changed pixel is not marked as differing');
  await page.mouse.move(0, 0);
});

test('selecting a step shows the frame after it and the variables then', async () => {
  const section = page.locator('section.scenario.failed');
  const panel = section.locator('figure.state');
  const valueOf = async (name) => panel.locator('tr', { has: page.locator(`td:text-is("${name}")`) }).locator('td.value').innerText();
  const step = (text) => section.locator('.step-head', { hasText: text }).first();
  await step('click 20 120').click();
  check((await panel.locator('figcaption').innerText()).includes('after line 9: click 20 120'), 'the click is not the step shown');
  check(await valueOf('326 LeverPosition') === '0', `326 after the click: ${await valueOf('326 LeverPosition')}`);
  await step('advance 0.25').click();
  const log = await section.locator('ol.timeline > li', { hasText: 'advance 0.25' }).locator('ul.log').innerText();
  const last = log.trim().split('\n').pop().split(' -> ').pop();
  check(await valueOf('326 LeverPosition') === String(Number(last)), `326 after the advance: ${await valueOf('326 LeverPosition')}, the log: ${last}`);
  // The frame after a check is the one it judged.
  await step('expect frame detent-1').click();
  const frame = panel.locator('img[data-role=step-frame]');
  await frame.evaluate((image) => image.decode());
  const judged = readFileSync(await fileOf(failed().locator('img[data-role=actual]')));
  const wrong = await misdrawn(frame, judged, scale, scale);
  check(wrong === 0, `the frame after the check differs from the frame it judged in ${wrong} pixels`);
  // Play walks the steps, and the frame with them.
  await step('advance 1').click();
  const before = await frame.getAttribute('src');
  await panel.getByRole('button', { name: 'Play' }).click();
  await eventually(async () => (await section.locator('.step-head.selected').innerText()).includes('expect frame detent-1'),
    'played to the last step');
  check(await frame.getAttribute('src') !== before, 'the frame did not move with the steps');
});

test('a check that passed shows its one picture, named from the report', async () => {
  const figure = page.locator('section.scenario.failed figure.check.passed').first();
  check(await figure.locator('img[data-role]').count() === 1, 'a passed check shows more than one picture');
  check(await figure.locator('input[type=range], .diff-box, .accept').count() === 0, 'a passed check shows a comparison');
  const caption = await figure.locator('figcaption').innerText();
  check(caption === 'expect frame stowed: matches ../scenarios/lever-tour/stowed.png', caption);
});

test('the command beside a failure accepts that one golden', async () => {
  const command = await failed().locator('.accept-command').innerText();
  check(command === 'gaugebench test quandel.gau scenarios/lever-tour.txt --accept lever-tour:detent-1', command);
  const golden = join(work, 'scenarios', 'lever-tour', 'detent-1.png');
  const stowed = readFileSync(join(work, 'scenarios', 'lever-tour', 'stowed.png'));
  const before = readFileSync(golden);
  const accepted = spawnSync(gaugebench, command.split(' ').slice(1), { encoding: 'utf8', cwd: work });
  check(accepted.status === 0, `${accepted.stdout}${accepted.stderr}`);
  check(!readFileSync(golden).equals(before), 'the golden was not written');
  check(readFileSync(join(work, 'scenarios', 'lever-tour', 'stowed.png')).equals(stowed), 'another golden was written');
});

test('nothing outside the report was asked for, and nothing went wrong', async () => {
  // The whole page: the summary, the failed scenario with its failure and
  // the state after it, the passed one folded.
  await failed().scrollIntoViewIfNeeded();
  if (process.env.REPORT_SCREENSHOT) await page.screenshot({ path: process.env.REPORT_SCREENSHOT, fullPage: true });
  check(problems.length === 0, problems.join('\n'));
});

const failures = await run('report');
await close();
rmSync(work, { recursive: true, force: true });
process.exit(failures ? 1 : 0);
