// Draws the report from window.gaugebenchReport (report-data.js, written by
// `gaugebench test --report`): the summary, then each scenario with its step
// timeline and, at each `expect frame`, the expected, actual and difference
// pictures side by side with a slider and a blink between expected and
// actual. A failed run opens at its first failure.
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
  const badge = (passed) => element('span', { class: `badge ${passed ? 'pass' : 'fail'}`, text: passed ? 'pass' : 'fail' });

  // Every picture's size is known before it loads, so the page does not move
  // once it has scrolled to the first failure.
  const sized = (check) => ({ width: String(check.width * report.scale), height: String(check.height * report.scale) });

  function picture(label, src, role, check) {
    const frame = element('span', { class: 'frame' },
      element('img', { src, alt: `${label} frame`, 'data-role': role, ...sized(check) }));
    return { box: element('div', { class: 'picture' }, element('span', { text: label }), frame), frame };
  }

  // Expected and actual stacked: a slider uncovers the actual frame from the
  // left; the blink button swaps the two twice a second.
  function comparison(check) {
    const frame = element('span', { class: 'frame' },
      element('img', { src: check.expected, alt: 'expected frame (under the slider)', ...sized(check) }),
      element('img', { src: check.actual, alt: 'actual frame (over the slider)', class: 'top', ...sized(check) }));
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
    return element('div', { class: 'picture compare' }, element('span', { text: 'expected | actual' }), frame, controls);
  }

  function checkFigure(check) {
    const caption = check.passed
      ? `expect frame ${check.name}: matches ${check.golden}` +
        (check.pixels ? ` (${check.pixels} pixels differ, tolerance ${check.tolerance})` : '')
      : check.message;
    const figure = element('figure', { class: `check ${check.passed ? 'passed' : 'failed'}` },
      element('figcaption', { class: check.passed ? 'muted' : 'failure', text: caption }));
    const pictures = element('div', { class: 'pictures' });
    if (check.expected) pictures.append(picture('expected', check.expected, 'expected', check).box);
    if (check.actual) pictures.append(picture('actual', check.actual, 'actual', check).box);
    if (check.diff) {
      const diff = picture('diff', check.diff, 'diff', check);
      if (check.box) {
        const scale = report.scale;
        const box = element('span', { class: 'diff-box', title: `${check.box.width} x ${check.box.height} at column ${check.box.x}, row ${check.box.y}` });
        Object.assign(box.style, {
          left: `${check.box.x * scale}px`, top: `${check.box.y * scale}px`,
          width: `${check.box.width * scale}px`, height: `${check.box.height * scale}px`,
        });
        diff.frame.append(box);
      }
      pictures.append(diff.box);
    }
    if (check.expected && check.actual) pictures.append(comparison(check));
    figure.append(pictures);
    return figure;
  }

  function timeline(scenario) {
    const list = element('ol', { class: 'timeline' });
    const checks = [...scenario.checks];
    scenario.steps.forEach((step, index) => {
      const last = index === scenario.steps.length - 1;
      const failed = !scenario.passed && last;
      const item = element('li', { class: failed ? 'failed' : '' },
        element('div', { class: 'step-head' },
          element('span', { class: 'step-line', text: String(step.line) }),
          element('span', { class: 'step-text', text: step.text }),
          element('span', { class: 'step-time', text: `${(step.seconds * 1000).toFixed(1)} ms` })));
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
        element('figcaption', { text: 'The run as played' }),
        element('img', { src: scenario.animation, alt: `${scenario.name} as played` })));
    }
    body.append(timeline(scenario));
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
