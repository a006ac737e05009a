// Draws the report from window.gaugebenchReport (report-data.js, written by
// `gaugebench test --report`): the summary, then each scenario with its step
// timeline. Selecting a step shows the frame after it and the variables'
// values then, beside the timeline, and Play walks the steps. At each
// `expect frame` that failed, the expected, actual and diff pictures stand
// side by side with a slider and a blink between expected and actual, and
// the command that accepts that golden; one that passed shows its one
// picture. Every picture zooms, pixel for pixel, and the pixel inspector
// gives a pixel's position and its expected and actual colours. A failed run
// opens at its first failure.
'use strict';

(function () {
  const report = window.gaugebenchReport;

  function element(tag, attributes, ...children) {
    const node = document.createElement(tag);
    for (const [key, value] of Object.entries(attributes || {})) {
      if (key === 'class') node.className = value;
      else if (key === 'text') node.textContent = value;
      else node.setAttribute(key, value);
    }
    for (const child of children) if (child) node.append(child);
    return node;
  }

  const seconds = (value) => `${value.toFixed(3)} s`;

  // Gauge pixels to screen pixels: a whole multiple of the run's scale, so
  // that every picture (checks at the run's scale, steps at scale 1) lies
  // pixel for pixel on the screen.
  let zoom = report ? report.scale : 1;
  const zoomed = [];  // (zoom) => void, for each picture shown
  function onZoom(relayout) {
    zoomed.push(relayout);
    relayout(zoom);
  }
  function setZoom(value) {
    zoom = value;
    for (const relayout of zoomed) relayout(zoom);
  }
  // An image sized as `width` x `height` gauge pixels at the zoom.
  function sizedImage(attributes, width, height) {
    const image = element('img', attributes);
    onZoom((z) => { image.width = width * z; image.height = height * z; });
    return image;
  }
  const badge = (passed) => element('span', { class: `badge ${passed ? 'pass' : 'fail'}`, text: passed ? 'pass' : 'fail' });

  function picture(label, src, role, check) {
    const frame = element('span', { class: 'frame' },
      sizedImage({ src, alt: `${label} frame`, 'data-role': role }, check.width, check.height));
    return { box: element('div', { class: 'picture' }, element('span', { text: label }), frame), frame };
  }

  // Expected and actual stacked: a slider uncovers the actual frame from the
  // left; the blink button swaps the two twice a second.
  function comparison(check) {
    const frame = element('span', { class: 'frame' },
      sizedImage({ src: check.expected, alt: 'expected frame (under the slider)' }, check.width, check.height),
      sizedImage({ src: check.actual, alt: 'actual frame (over the slider)', class: 'top' }, check.width, check.height));
    const top = frame.querySelector('img.top');
    const slider = element('input', { type: 'range', min: '0', max: '100', value: '50', 'aria-label': 'expected to actual' });
    const show = () => { top.style.clipPath = `inset(0 ${100 - Number(slider.value)}% 0 0)`; };
    slider.addEventListener('input', show);
    show();
    const blink = element('button', { type: 'button', text: 'Blink' });
    let timer = null;
    blink.addEventListener('click', () => {
      if (timer) {
        clearInterval(timer);
        timer = null;
        blink.textContent = 'Blink';
        show();
        return;
      }
      let actual = false;
      blink.textContent = 'Stop';
      timer = setInterval(() => {
        actual = !actual;
        top.style.clipPath = actual ? 'none' : 'inset(0 100% 0 0)';
      }, 500);
    });
    const controls = element('div', { class: 'compare-controls' },
      element('span', { text: 'expected' }), slider, element('span', { text: 'actual' }), blink);
    return { box: element('div', { class: 'picture compare' }, element('span', { text: 'expected | actual' }), frame, controls), frame };
  }

  // ---- the pixel inspector ----
  // A check's pictures at scale 1, from its pixel script (the page may not
  // read the pixels of the files beside it), decoded once.
  const pixelData = new Map();
  function decode(url) {
    if (!url) return Promise.resolve(null);
    const image = new Image();
    image.src = url;
    return image.decode().then(() => {
      const canvas = document.createElement('canvas');
      canvas.width = image.naturalWidth;
      canvas.height = image.naturalHeight;
      const g = canvas.getContext('2d');
      g.drawImage(image, 0, 0);
      return g.getImageData(0, 0, canvas.width, canvas.height);
    });
  }
  function pixelsOf(check) {
    if (!check.pixelScript) return Promise.resolve(null);
    if (!pixelData.has(check.pixelKey)) {
      pixelData.set(check.pixelKey, new Promise((resolve, reject) => {
        const script = element('script', { src: check.pixelScript });
        script.addEventListener('load', resolve);
        script.addEventListener('error', () => reject(new Error(`${check.pixelScript} did not load`)));
        document.head.append(script);
      }).then(() => {
        const urls = (window.gaugebenchPixels || {})[check.pixelKey] || {};
        return Promise.all([decode(urls.expected), decode(urls.actual)]);
      }).then(([expected, actual]) => ({ expected, actual })));
    }
    return pixelData.get(check.pixelKey);
  }
  const hex = (value) => value.toString(16).padStart(2, '0');
  function colourAt(data, x, y) {
    if (!data || x >= data.width || y >= data.height) return null;
    const i = (y * data.width + x) * 4;
    return [...data.data.slice(i, i + 4)];
  }
  function colourText(rgba) {
    return rgba ? `#${rgba.map(hex).join('')}` : 'none';
  }
  function swatch(rgba) {
    const node = element('span', { class: 'swatch' });
    if (rgba) node.style.background = `rgba(${rgba[0]}, ${rgba[1]}, ${rgba[2]}, ${rgba[3] / 255})`;
    return node;
  }
  // Hovering any of the check's pictures names the pixel under the pointer.
  function inspect(check, frames, line) {
    const idle = 'Point at a picture to read a pixel.';
    line.textContent = idle;
    for (const frame of frames) {
      frame.addEventListener('mousemove', async (event) => {
        const box = frame.getBoundingClientRect();
        const x = Math.floor((event.clientX - box.left) / zoom), y = Math.floor((event.clientY - box.top) / zoom);
        if (x < 0 || y < 0 || x >= check.width || y >= check.height) return;
        const pixels = await pixelsOf(check).catch((error) => ({ error }));
        if (pixels && pixels.error) {
          line.textContent = pixels.error.message;
          return;
        }
        const expected = pixels && colourAt(pixels.expected, x, y), actual = pixels && colourAt(pixels.actual, x, y);
        const same = colourText(expected) === colourText(actual);
        line.replaceChildren(
          element('span', { class: 'where', text: `column ${x}, row ${y}` }),
          ' expected ', swatch(expected), element('code', { 'data-colour': 'expected', text: colourText(expected) }),
          ' actual ', swatch(actual), element('code', { 'data-colour': 'actual', text: colourText(actual) }),
          same ? '' : element('span', { class: 'differs', text: ' differs' }));
        line.dataset.x = String(x);
        line.dataset.y = String(y);
      });
      frame.addEventListener('mouseleave', () => { line.textContent = idle; });
    }
  }

  // The failure in words, its paths as seen from the report.
  function failureText(check) {
    if (check.box && check.pixels)
      return `frame ${check.name} differs from ${check.golden} in ${check.pixels} pixel${check.pixels === 1 ? '' : 's'}` +
        ` within the ${check.box.width} x ${check.box.height} box at column ${check.box.x}, row ${check.box.y}` +
        (check.tolerance ? ` (tolerance ${check.tolerance})` : '');
    if (check.difference === 'no golden picture') return `no golden picture ${check.golden}`;
    return `expect frame ${check.name}: ${check.golden}: ${check.difference || check.message}`;
  }

  function acceptLine(check) {
    const command = element('code', { class: 'accept-command', text: check.acceptCommand });
    const copy = element('button', { type: 'button', text: 'Copy' });
    copy.addEventListener('click', () => {
      if (navigator.clipboard) navigator.clipboard.writeText(check.acceptCommand).catch(() => {});
    });
    return element('div', { class: 'accept' }, element('span', { class: 'muted', text: 'Accept this frame: ' }), command, copy);
  }

  function checkFigure(check) {
    let caption;
    if (check.accepted) caption = `expect frame ${check.name}: accepted (${check.accepted})`;
    else if (check.passed)
      caption = `expect frame ${check.name}: matches ${check.golden}` +
        (check.pixels ? ` (${check.pixels} pixels differ, tolerance ${check.tolerance})` : '');
    else caption = failureText(check);
    const figure = element('figure', { class: `check ${check.passed ? 'passed' : 'failed'}` },
      element('figcaption', { class: check.passed ? 'muted' : 'failure', text: caption }));
    const pictures = element('div', { class: 'pictures' });
    const frames = [];
    // A check that passed shows its one picture: the frame is the golden one.
    if (check.passed && check.actual) {
      const shown = picture('frame', check.actual, 'actual', check);
      pictures.append(shown.box);
      frames.push(shown.frame);
    } else {
      if (check.expected) {
        const expected = picture('expected', check.expected, 'expected', check);
        pictures.append(expected.box);
        frames.push(expected.frame);
      }
      if (check.actual) {
        const actual = picture('actual', check.actual, 'actual', check);
        pictures.append(actual.box);
        frames.push(actual.frame);
      }
      if (check.diff) {
        const diff = picture('diff', check.diff, 'diff', check);
        if (check.box) {
          const area = check.box;
          const box = element('span', { class: 'diff-box', title: `${area.width} x ${area.height} at column ${area.x}, row ${area.y}` });
          onZoom((z) => Object.assign(box.style, {
            left: `${area.x * z}px`, top: `${area.y * z}px`, width: `${area.width * z}px`, height: `${area.height * z}px`,
          }));
          diff.frame.append(box);
        }
        pictures.append(diff.box);
        frames.push(diff.frame);
      }
      if (check.expected && check.actual) {
        const compare = comparison(check);
        pictures.append(compare.box);
        frames.push(compare.frame);
      }
    }
    figure.append(pictures);
    if (frames.length && check.pixelScript) {
      const line = element('div', { class: 'inspector' });
      inspect(check, frames, line);
      figure.append(line);
    }
    if (!check.passed && check.acceptCommand) figure.append(acceptLine(check));
    return figure;
  }

  // The state after the selected step: the frame the host showed (the last
  // one a step before it wrote) and the variables' values, named as the
  // host names them; Play walks the steps four a second.
  function statePanel(scenario) {
    const image = element('img', { alt: 'the frame after the selected step', 'data-role': 'step-frame' });
    const relayout = (z) => {
      if (!image.naturalWidth) return;
      image.width = image.naturalWidth * z;
      image.height = image.naturalHeight * z;
    };
    image.addEventListener('load', () => relayout(zoom));
    onZoom(relayout);
    const caption = element('figcaption', {});
    const variables = element('table', { class: 'variables' });
    const previous = element('button', { type: 'button', text: '◀', 'aria-label': 'previous step' });
    const play = element('button', { type: 'button', text: 'Play' });
    const next = element('button', { type: 'button', text: '▶', 'aria-label': 'next step' });
    const node = element('figure', { class: 'state' }, caption, element('span', { class: 'frame' }, image),
      element('div', { class: 'state-controls' }, previous, play, next), variables);
    const panel = { node, items: [], selected: -1, timer: null };
    panel.select = (index) => {
      if (index < 0 || index >= scenario.steps.length) return;
      panel.selected = index;
      panel.items.forEach((item, i) => item.classList.toggle('selected', i === index));
      const step = scenario.steps[index];
      caption.textContent = `As played, after line ${step.line}: ${step.text}`;
      let shown = null;
      for (let i = index; i >= 0 && !shown; i--) shown = scenario.steps[i].frame;
      if (shown) image.src = shown;
      image.hidden = !shown;
      variables.replaceChildren(element('tr', {}, element('th', { text: 'variable' }), element('th', { text: 'value' })));
      for (const [name, value] of step.variables || [])
        variables.append(element('tr', {}, element('td', { text: name }), element('td', { class: 'value', text: String(value) })));
    };
    const stop = () => {
      clearInterval(panel.timer);
      panel.timer = null;
      play.textContent = 'Play';
    };
    previous.addEventListener('click', () => { stop(); panel.select(panel.selected - 1); });
    next.addEventListener('click', () => { stop(); panel.select(panel.selected + 1); });
    play.addEventListener('click', () => {
      if (panel.timer) return stop();
      if (panel.selected >= scenario.steps.length - 1) panel.select(0);
      play.textContent = 'Pause';
      panel.timer = setInterval(() => {
        if (panel.selected >= scenario.steps.length - 1) return stop();
        panel.select(panel.selected + 1);
      }, 250);
    });
    return panel;
  }

  function timeline(scenario, panel) {
    const list = element('ol', { class: 'timeline' });
    const checks = [...scenario.checks];
    scenario.steps.forEach((step, index) => {
      const last = index === scenario.steps.length - 1;
      const failed = !scenario.passed && last;
      const head = element('div', { class: 'step-head', tabindex: '0', title: 'Show the state after this step' },
        element('span', { class: 'step-line', text: String(step.line) }),
        element('span', { class: 'step-text', text: step.text }),
        element('span', { class: 'step-time', text: `${(step.seconds * 1000).toFixed(1)} ms` }));
      const item = element('li', { class: failed ? 'failed' : '' }, head);
      head.addEventListener('click', () => panel.select(index));
      head.addEventListener('keydown', (event) => {
        if (event.key === 'Enter' || event.key === ' ') {
          event.preventDefault();
          panel.select(index);
        }
      });
      if (step.log.length) {
        const log = element('ul', { class: 'log' });
        for (const line of step.log) log.append(element('li', { text: line }));
        if (step.logLeftOut) log.append(element('li', { class: 'muted', text: `... ${step.logLeftOut} more lines` }));
        item.append(log);
      }
      let failedCheck = false;
      while (checks.length && checks[0].line === step.line) {
        const check = checks.shift();
        failedCheck = failedCheck || !check.passed;
        item.append(checkFigure(check));
      }
      // A failed frame check says why in its caption already.
      if (failed && !failedCheck) item.append(element('div', { class: 'failure', text: scenario.failure }));
      panel.items.push(head);
      list.append(item);
    });
    return list;
  }

  function scenarioSection(scenario, index) {
    const body = element('div', { class: 'scenario-body' });
    body.append(element('div', { class: 'muted', text: `${scenario.file}, ${seconds(scenario.seconds)}` }));
    if (!scenario.passed && !scenario.steps.length) body.append(element('div', { class: 'failure', text: scenario.failure }));
    if (scenario.notes.length) {
      const notes = element('ul', { class: 'notes' });
      for (const note of scenario.notes) notes.append(element('li', { text: note }));
      body.append(notes);
    }
    if (scenario.animation) {
      body.append(element('figure', { class: 'animation' },
        element('figcaption', { text: 'The whole run as played' }),
        element('img', { src: scenario.animation, alt: `${scenario.name} as played` })));
    }
    const panel = statePanel(scenario);
    const trace = element('div', { class: 'trace' }, timeline(scenario, panel));
    if (scenario.steps.length) {
      trace.append(panel.node);
      panel.select(scenario.steps.length - 1);
    }
    body.append(trace);
    const details = element('details', {},
      element('summary', {}, badge(scenario.passed), element('h2', { text: scenario.name })), body);
    details.open = !scenario.passed;
    return element('section', { class: `scenario ${scenario.passed ? 'passed' : 'failed'}`, id: `scenario-${index + 1}` }, details);
  }

  function summary() {
    const header = document.getElementById('summary');
    const total = report.scenarios.length;
    header.append(element('div', { class: 'muted', text: `${report.module}, scale ${report.scale}` }));
    if (report.coverage)
      header.append(element('div', { class: 'muted' },
        element('a', { href: report.coverage.file, text: report.coverage.summary })));
    const choice = element('select', { id: 'zoom', 'aria-label': 'zoom' });
    for (const factor of [1, 2, 3, 4, 6, 8]) {
      const value = factor * report.scale;
      const option = element('option', { value: String(value), text: `${value} x` });
      option.selected = value === zoom;
      choice.append(option);
    }
    choice.addEventListener('change', () => setZoom(Number(choice.value)));
    header.append(element('label', { class: 'zoom' }, 'Zoom (screen pixels a gauge pixel) ', choice));
    const totals = element('div', { class: 'totals' },
      `${total} scenario${total === 1 ? '' : 's'}: ${report.passed} passed, `,
      element('span', { class: report.failed ? 'fail-count' : '', text: `${report.failed} failed` }),
      `, in ${seconds(report.seconds)}`);
    header.append(totals);
    const table = element('table', { class: 'overview' });
    report.scenarios.forEach((scenario, index) => {
      table.append(element('tr', {},
        element('td', {}, badge(scenario.passed)),
        element('td', {}, element('a', { href: `#scenario-${index + 1}`, text: scenario.name })),
        element('td', { class: 'time', text: seconds(scenario.seconds) })));
    });
    header.append(table);
  }

  if (!report) {
    document.getElementById('summary').append(element('p', { class: 'failure', text: 'report-data.js is missing or broken.' }));
    return;
  }
  summary();
  const main = document.getElementById('scenarios');
  report.scenarios.forEach((scenario, index) => main.append(scenarioSection(scenario, index)));
  // A failed run opens at its first failure: the failed frame check, or the failing step.
  const first = ['figure.check.failed', 'li.failed', ''].map((inner) => main.querySelector(`section.failed ${inner}`.trim()))
    .find((node) => node);
  if (first) {
    first.classList.add('first-failure');
    first.scrollIntoView({ block: 'start' });
  }
}());
