// The viewer's script: polls the session's state at the panel's frame rate,
// draws the frame enlarged with its overlays, and turns clicks, hovering and
// edits into requests.
const MAX_LOG_ROWS = 600;
const $ = (id) => document.getElementById(id);
const canvas = $('gauge');
const ctx = canvas.getContext('2d');
// What the page shares with the bench (the frame rate, the variables'
// ranges), from /api/constants before the first poll.
let bench = null;
const view = {
  scale: Number($('zoom').value), areas: false, bounds: false, overflow: false,
  frameKey: '', logNext: 1, image: null, geom: null, data: null, hover: null, areaListKey: '',
  connected: false, running: true,
};
const AREA_COLOURS = ['#33c8ff', '#ffc800', '#50ff50', '#ff5050'];
const ELEMENT_COLOURS = ['#b59cff', '#7fd4d4', '#ff9f5a', '#f06bd0', '#a0e060'];

// ---- requests ----
async function post(path, body) {
  let response;
  try {
    response = await fetch(path, {
      method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body || {}),
    });
  } catch (error) {
    pageNote('the viewer cannot be reached: ' + error.message);
    throw error;
  }
  const data = await response.json().catch(() => ({}));
  if (!response.ok) {
    pageNote(data.error || (response.status + ' ' + response.statusText));
    throw new Error(data.error || response.statusText);
  }
  return data;
}
const quietly = (promise) => promise.catch(() => {});

async function poll() {
  const started = performance.now();
  let delay = 1000 / bench.frameRate;
  try {
    const query = new URLSearchParams({
      since: String(view.logNext), have: view.frameKey, overflow: view.overflow ? '1' : '0',
    });
    const response = await fetch('/api/state?' + query, { cache: 'no-store' });
    const data = await response.json();
    if (!response.ok) throw new Error(data.error || response.statusText);
    await apply(data);
    setConnected(true);
  } catch (error) {
    setConnected(false);
    delay = 1000;
  }
  setTimeout(poll, Math.max(5, delay - (performance.now() - started)));
}

// ---- state from the server ----
async function apply(data) {
  view.data = data;
  view.running = data.running;
  $('module-path').textContent = data.path;
  $('module-path').title = data.path;
  $('clock').textContent = data.time.toFixed(2) + ' s';
  const status = $('status');
  status.className = 'pill ' + (data.error ? 'error' : data.running ? 'running' : 'paused');
  status.textContent = data.error ? 'error' : data.running ? 'running' : 'paused';
  $('run').textContent = data.running ? 'Pause' : 'Run';
  $('run').setAttribute('aria-pressed', String(!data.running));
  $('step').disabled = data.running || !!data.error;

  const failed = !!data.error;
  $('error').hidden = !failed;
  $('error-text').textContent = data.error;
  canvas.hidden = failed;

  const frame = data.frame;
  if (frame.image) {
    const image = new Image();
    image.src = frame.image;
    await image.decode();
    view.image = image;
  }
  if (frame.width > 0) {
    view.geom = { originX: frame.originX, originY: frame.originY, w: frame.imageWidth, h: frame.imageHeight,
                  width: frame.width, height: frame.height };
    view.frameKey = data.frameKey;
  } else {
    view.geom = null;
    view.image = null;
    view.frameKey = '';
  }
  showAreaList(data.areas);
  showVariables(data);
  appendLog(data.log);
  view.logNext = data.logNext;
  $('counters').textContent = data.clicks + ' clicks · ' + data.keyEvents + ' key events';
  showRecording(data.recording);
  draw();
  if (view.hover) describeHover(view.hover);
}

function setConnected(connected) {
  if (connected === view.connected) return;
  view.connected = connected;
  if (!connected) {
    const status = $('status');
    status.className = 'pill error';
    status.textContent = 'disconnected';
  }
}

// ---- drawing ----
function draw() {
  const g = view.geom;
  if (!g || !view.image) {
    ctx.clearRect(0, 0, canvas.width, canvas.height);
    return;
  }
  const s = view.scale;
  if (canvas.width !== g.w * s || canvas.height !== g.h * s) {
    canvas.width = g.w * s;
    canvas.height = g.h * s;
  }
  canvas.dataset.scale = String(s);
  canvas.dataset.originX = String(g.originX);
  canvas.dataset.originY = String(g.originY);
  ctx.imageSmoothingEnabled = false;
  ctx.clearRect(0, 0, canvas.width, canvas.height);
  ctx.drawImage(view.image, 0, 0, g.w * s, g.h * s);
  const toCanvas = (box) => [(box.x + g.originX) * s, (box.y + g.originY) * s, box.width * s, box.height * s];
  const taken = [];
  const label = (text, x, y, colour) => {
    ctx.font = '600 ' + Math.max(10, Math.min(14, 3 * s)) + 'px system-ui, sans-serif';
    const w = ctx.measureText(text).width + 6;
    // Kept inside the canvas, and stacked where labels would meet.
    x = Math.max(0, Math.min(x, canvas.width - w));
    y = Math.max(0, Math.min(y, canvas.height - 16));
    while (taken.some(([tx, ty, tw]) => x < tx + tw && tx < x + w && Math.abs(ty - y) < 16)) y -= 17;
    taken.push([x, y, w]);
    ctx.fillStyle = 'rgba(0,0,0,0.75)';
    ctx.fillRect(x, y, w, 16);
    ctx.fillStyle = colour;
    ctx.fillText(text, x + 3, y + 12);
  };
  const areas = view.data ? view.data.areas : [];
  const hovered = view.hover && view.hover.area;
  if (hovered && hovered.box.width > 0) {
    const [x, y, w, h] = toCanvas(hovered.box);
    ctx.fillStyle = 'rgba(79,179,255,0.18)';
    ctx.fillRect(x, y, w, h);
  }
  if (view.bounds && view.data) {
    ctx.setLineDash([4, 3]);
    view.data.frame.elements.forEach((element, i) => {
      const colour = ELEMENT_COLOURS[i % ELEMENT_COLOURS.length];
      const [x, y, w, h] = toCanvas(element.bounds);
      ctx.strokeStyle = colour;
      ctx.lineWidth = 1;
      ctx.strokeRect(x + 0.5, y + 0.5, w - 1, h - 1);
      label('#' + i + ' ' + element.kindName, x + 1, y + h - 17, colour);
    });
    ctx.setLineDash([]);
  }
  if (view.areas) {
    areas.forEach((area, i) => {
      if (area.box.width <= 0 || area.box.height <= 0) return;
      const colour = AREA_COLOURS[i % AREA_COLOURS.length];
      const [x, y, w, h] = toCanvas(area.box);
      ctx.strokeStyle = colour;
      ctx.lineWidth = 2;
      ctx.strokeRect(x + 1, y + 1, w - 2, h - 2);
      label(String(area.index), x + 3, y + 3, colour);
    });
  }
}

// ---- hovering and clicking ----
function gaugePoint(event) {
  const g = view.geom;
  if (!g) return null;
  const rect = canvas.getBoundingClientRect();
  const px = (event.clientX - rect.left) * (canvas.width / rect.width);
  const py = (event.clientY - rect.top) * (canvas.height / rect.height);
  return { x: Math.floor(px / view.scale) - g.originX, y: Math.floor(py / view.scale) - g.originY,
           clientX: event.clientX, clientY: event.clientY };
}
const hex = (value) => '0x' + value.toString(16);
const inside = (box, x, y) => x >= box.x && y >= box.y && x < box.x + box.width && y < box.y + box.height;

// The host's hit test: the first area in list order whose box holds the pixel.
function areaAt(x, y) {
  const areas = view.data ? view.data.areas : [];
  return areas.find((area) => inside(area.box, x, y)) || null;
}

function areaFacts(area) {
  return [
    ['area', String(area.index)],
    ['box', area.box.x + ',' + area.box.y + ' ' + area.box.width + '×' + area.box.height +
      (area.record.height !== area.box.height || area.record.width !== area.box.width
        ? '  (record ' + area.record.width + '×' + area.record.height + ')' : '')],
    ['cursor', area.record.cursor + ' (' + area.cursorName + ')'],
    ['help id', String(area.record.helpId)],
    ['handler', area.record.handler ? hex(area.record.handler.address) + '  ' + area.record.handler.where : 'none'],
  ];
}
function factList(facts) {
  const dl = document.createElement('dl');
  dl.className = 'kv';
  for (const [key, value] of facts) {
    const dt = document.createElement('dt');
    dt.textContent = key;
    const dd = document.createElement('dd');
    dd.textContent = value;
    dl.append(dt, dd);
  }
  return dl;
}

function describeHover(point) {
  const area = areaAt(point.x, point.y);
  point.area = area;
  canvas.style.cursor = area ? area.cssCursor : 'default';
  const info = $('hover-info');
  info.replaceChildren();
  const pixel = 'gauge pixel ' + point.x + ', ' + point.y;
  const tooltip = $('tooltip');
  if (!area) {
    info.textContent = pixel + ': no mouse area';
    tooltip.hidden = true;
    return;
  }
  info.append(factList([['pixel', point.x + ', ' + point.y], ...areaFacts(area)]));
  tooltip.replaceChildren();
  const title = document.createElement('b');
  title.textContent = 'Area ' + area.index;
  tooltip.append(title, factList(areaFacts(area).slice(1)));
  tooltip.hidden = false;
  const stage = $('stage').getBoundingClientRect();
  tooltip.style.left = (point.clientX - stage.left + 16) + 'px';
  tooltip.style.top = (point.clientY - stage.top + 16) + 'px';
}

canvas.addEventListener('mousemove', (event) => {
  const point = gaugePoint(event);
  if (!point) return;
  view.hover = point;
  describeHover(point);
  draw();
});
canvas.addEventListener('mouseleave', () => {
  view.hover = null;
  $('tooltip').hidden = true;
  $('hover-info').textContent = 'Move the pointer over the gauge.';
  canvas.style.cursor = 'default';
  draw();
});
canvas.addEventListener('click', (event) => {
  const point = gaugePoint(event);
  if (point) quietly(post('/api/click', { x: point.x, y: point.y }));
});

function showAreaList(areas) {
  const key = JSON.stringify(areas);
  if (key === view.areaListKey) return;
  view.areaListKey = key;
  const list = $('area-list');
  list.replaceChildren();
  if (areas.length === 0) {
    list.textContent = 'No mouse list is registered.';
    return;
  }
  for (const area of areas) {
    const button = document.createElement('button');
    button.type = 'button';
    button.dataset.area = String(area.index);
    button.disabled = area.box.width <= 0 || area.box.height <= 0;
    const idx = document.createElement('span');
    idx.className = 'idx';
    idx.textContent = String(area.index);
    const what = document.createElement('span');
    what.textContent = 'Click area ' + area.index + ' (' + area.cursorName + ')';
    const meta = document.createElement('span');
    meta.className = 'meta';
    meta.textContent = area.box.x + ',' + area.box.y + ' ' + area.box.width + '×' + area.box.height +
      (area.record.handler ? ' → ' + area.record.handler.where : '');
    button.append(idx, what, meta);
    button.setAttribute('aria-label', 'Click mouse area ' + area.index + ', ' + area.cursorName +
      ', handler ' + (area.record.handler ? area.record.handler.where : 'none'));
    button.addEventListener('click', () => quietly(post('/api/click-area', { index: area.index })));
    list.append(button);
  }
}

// ---- variables ----
// The gauge's variables as the server lists them, a row each, named, with
// its unit and description, as the host model gives them: a slider and a
// number where the variable has a range, a number where it takes any finite
// value, and a target and a rate where the model makes it travel. The rows
// are made anew only when the list, a range or what the model says changes.
let variablesKey = '';
function setField(input, value) {
  if (document.activeElement === input) return;  // the user is editing it
  const text = String(Math.round(value * 1000) / 1000);
  if (input.value !== text) input.value = text;
}
// Sends a variable's values one request at a time, the latest value last, so
// a slider can send as it moves.
function variableSender(token) {
  let sending = false;
  let pending = null;
  return async (value) => {
    pending = value;
    if (sending) return;
    sending = true;
    while (pending !== null) {
      const next = pending;
      pending = null;
      await quietly(post('/api/variable', { token, value: next }));
    }
    sending = false;
  };
}
function onNumber(input, send) {
  input.addEventListener('change', () => {
    const value = Number(input.value);
    if (input.value.trim() === '' || !Number.isFinite(value)) {
      pageNote('"' + input.value + '" is not a number');
      return;
    }
    send(value);
  });
  input.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') input.blur();
  });
}
// A travelling variable's target and rate: rows of their own below it.
function travelRows(token, range) {
  const field = (id, labelText, hint, send) => {
    const row = document.createElement('div');
    row.className = 'var travel';
    const label = document.createElement('label');
    label.htmlFor = id;
    label.textContent = labelText;
    const input = document.createElement('input');
    input.type = 'number';
    input.step = 'any';
    input.id = id;
    input.value = '0';
    const note = document.createElement('span');
    note.className = 'hint';
    note.id = id + '-hint';
    note.textContent = hint;
    onNumber(input, send);
    row.append(label, input, note);
    return [row, input];
  };
  const [target, targetInput] =
    field('target-' + token, '→ target', '', (value) => quietly(post('/api/model', { token, target: value })));
  const [rate, rateInput] = field('rate-' + token, '→ rate', 'units/s, 0 instant',
    (value) => quietly(post('/api/model', { token, rate: value })));
  if (range) {
    targetInput.min = String(range.min);
    targetInput.max = String(range.max);
  }
  rateInput.min = String(bench.travelRate.min);
  rateInput.max = String(bench.travelRate.max);
  return [target, rate];
}
function variableRow(token, range, view) {
  const row = document.createElement('div');
  row.className = 'var';
  row.dataset.token = String(token);
  const label = document.createElement('label');
  label.htmlFor = 'var-' + token;
  label.textContent = String(token) + (view.name ? ' ' + view.name : '');
  if (view.unit) {
    const unit = document.createElement('span');
    unit.className = 'hint';
    unit.textContent = ' ' + view.unit;
    label.append(unit);
  }
  if (view.description) row.title = view.description;
  const send = variableSender(token);
  const number = document.createElement('input');
  number.type = 'number';
  number.step = 'any';
  number.value = '0';
  row.append(label);
  if (!range) {
    number.id = 'var-' + token;
    onNumber(number, send);
    row.append(number);
    return row;
  }
  const slider = document.createElement('input');
  slider.type = 'range';
  slider.id = 'var-' + token;
  // Whole steps where the range is wide enough for them.
  slider.step = range.max - range.min >= 100 ? '1' : 'any';
  for (const input of [slider, number]) {
    input.min = String(range.min);
    input.max = String(range.max);
  }
  slider.value = '0';
  number.id = 'var-' + token + '-number';
  number.setAttribute('aria-label', token + ' value');
  slider.addEventListener('input', () => {
    number.value = slider.value;
    send(Number(slider.value));
  });
  onNumber(number, (value) => {
    slider.value = String(value);
    send(value);
  });
  row.append(slider, number);
  return row;
}
function showVariables(data) {
  const ranges = data.variableRanges || {};
  const views = data.variableViews || {};
  const tokens = Object.keys(data.variables).map(Number).sort((a, b) => a - b);
  const viewOf = (token) => views[token] || {};
  const key = JSON.stringify(tokens.map((token) => {
    const v = viewOf(token);
    return [token, ranges[token] || null, v.name, v.unit, v.description, Boolean(v.travel)];
  }));
  if (key !== variablesKey) {
    variablesKey = key;
    $('variables').replaceChildren(...tokens.flatMap((token) => [variableRow(token, ranges[token], viewOf(token)),
      ...(viewOf(token).travel ? travelRows(token, ranges[token]) : [])]));
  }
  for (const row of $('variables').children)
    if (row.dataset.token)
      for (const input of row.querySelectorAll('input')) setField(input, data.variables[row.dataset.token]);
  for (const token of tokens) {
    const travel = viewOf(token).travel;
    if (!travel) continue;
    setField($('target-' + token), travel.target);
    setField($('rate-' + token), Math.round(travel.rate * 10) / 10);
    $('target-' + token + '-hint').textContent = data.variables[token] !== travel.target ? 'travelling' : '';
  }
}

// ---- time and view controls ----
$('run').addEventListener('click', () => quietly(post('/api/run', { running: !view.running })));
$('step').addEventListener('click', () => quietly(post('/api/step', {})));
$('reset').addEventListener('click', () => quietly(post('/api/reset', {})));
$('zoom').addEventListener('change', (event) => {
  view.scale = Number(event.target.value);
  draw();
});
$('toggle-areas').addEventListener('change', (event) => { view.areas = event.target.checked; draw(); });
$('toggle-bounds').addEventListener('change', (event) => { view.bounds = event.target.checked; draw(); });
$('toggle-overflow').addEventListener('change', (event) => { view.overflow = event.target.checked; });
$('log-clear').addEventListener('click', () => $('log').replaceChildren());

// ---- recording ----
function showRecording(recording) {
  $('record').disabled = recording.on;
  $('record-stop').disabled = !recording.on;
  $('check-frame').disabled = !recording.on;
  $('check-variables').disabled = !recording.on;
  $('record-save').disabled = recording.on || !recording.saved;
  const steps = recording.steps + (recording.steps === 1 ? ' step' : ' steps');
  $('record-status').textContent = recording.on ? '● recording, ' + steps : recording.saved ? 'recorded ' + steps : '';
  $('record-status').classList.toggle('recording', recording.on);
}
async function saveRecording() {
  let response;
  try {
    response = await fetch('/api/recording', { cache: 'no-store' });
  } catch (error) {
    pageNote('the viewer cannot be reached: ' + error.message);
    return;
  }
  if (!response.ok) {
    const data = await response.json().catch(() => ({}));
    pageNote(data.error || (response.status + ' ' + response.statusText));
    return;
  }
  const url = URL.createObjectURL(await response.blob());
  const link = document.createElement('a');
  link.href = url;
  link.download = 'recording.txt';
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}
$('record').addEventListener('click', () => quietly(post('/api/recording', { on: true })));
$('record-stop').addEventListener('click', () => quietly(post('/api/recording', { on: false })));
$('record-save').addEventListener('click', () => saveRecording());
$('check-frame').addEventListener('click', () => quietly(post('/api/recording/check', { check: 'frame' })));
$('check-variables').addEventListener('click', () => quietly(post('/api/recording/check', { check: 'variables' })));

// ---- log ----
const KIND_LABELS = { click: 'click', handler: 'handler', 'key-event': 'key event', variable: 'variable',
                      note: 'note', system: 'viewer', page: 'page' };
function appendLog(lines) {
  if (!lines.length) return;
  const log = $('log');
  const atBottom = log.scrollHeight - log.scrollTop - log.clientHeight < 40;
  for (const line of lines) log.append(logRow(line.time, line.kind, line.text));
  while (log.children.length > MAX_LOG_ROWS) log.firstElementChild.remove();
  if (atBottom) log.scrollTop = log.scrollHeight;
}
function logRow(time, kind, text) {
  const li = document.createElement('li');
  li.className = kind + (kind === 'system' && /^(fault|cannot load)/.test(text) ? ' fault' : '');
  const t = document.createElement('span');
  t.className = 't';
  t.textContent = time === null ? '' : time.toFixed(2);
  const k = document.createElement('span');
  k.className = 'k';
  k.textContent = KIND_LABELS[kind] || kind;
  const body = document.createElement('span');
  body.className = 'text';
  body.textContent = text.replace(/^\s+/, '');
  li.append(t, k, body);
  return li;
}
function pageNote(text) {
  const log = $('log');
  log.append(logRow(null, 'page', text));
  log.scrollTop = log.scrollHeight;
}

// ---- start ----
function applyConstants() {
  $('step').title = 'One frame (1/' + bench.frameRate + ' s) of simulated time';
}
async function start() {
  try {
    const response = await fetch('/api/constants', { cache: 'no-store' });
    if (!response.ok) throw new Error(response.statusText);
    bench = await response.json();
  } catch (error) {
    setConnected(false);
    setTimeout(start, 1000);
    return;
  }
  applyConstants();
  poll();
}
start();
