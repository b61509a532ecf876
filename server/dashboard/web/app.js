'use strict';
// The dashboard's pages: each fetches its figures from /dashboard/api/ (the cookie signs it in)
// and draws them. Nothing here sends anything but GET requests.
(function () {
  const api = '/dashboard/api';

  async function get(path) {
    const res = await fetch(api + path, { credentials: 'same-origin', headers: { Accept: 'application/json' } });
    if (res.status === 401) {
      window.location.assign('/dashboard/login');
      throw new Error('signed out');
    }
    const body = await res.json();
    if (!res.ok) throw new Error(body.error || ('HTTP ' + res.status));
    return body;
  }

  function cell(row, text, numeric) {
    const td = document.createElement('td');
    td.textContent = text;
    if (numeric) td.className = 'num';
    row.appendChild(td);
    return td;
  }

  // What each table shows, kept per table so its CSV has the very figures on the screen.
  const tables = new Map();
  function fill(tableId, rows, columns) {
    const body = document.querySelector('#' + tableId + ' tbody');
    body.replaceChildren();
    const texts = rows.map(r => columns.map(([key]) => (typeof key === 'function' ? key(r) : own(r, key) ?? '')));
    for (const values of texts) {
      const tr = document.createElement('tr');
      values.forEach((v, i) => cell(tr, String(v), columns[i][1]));
      body.appendChild(tr);
    }
    if (!rows.length) {
      const tr = document.createElement('tr');
      const td = cell(tr, 'No data for these filters.');
      td.colSpan = columns.length;
      td.className = 'empty-row';
      body.appendChild(tr);
    }
    const head = [...document.querySelectorAll('#' + tableId + ' thead th')].map(th => th.textContent);
    tables.set(tableId, { head, rows: texts });
  }

  // A spreadsheet runs a cell that starts with = + - @ (or a tab or carriage return) as a
  // formula: such text gets a leading apostrophe. Numbers are the figures' own and stay numbers.
  function csvCell(v) {
    if (typeof v === 'number') return String(v);
    let t = String(v);
    if (/^[=+\-@\t\r]/.test(t)) t = "'" + t;
    return /[",\r\n]/.test(t) ? '"' + t.replace(/"/g, '""') + '"' : t;
  }

  function toCsv(table) {
    return [table.head, ...table.rows].map(r => r.map(csvCell).join(',')).join('\r\n') + '\r\n';
  }

  function download(tableId) {
    const table = tables.get(tableId);
    if (!table) return;
    const url = URL.createObjectURL(new Blob([toCsv(table)], { type: 'text/csv;charset=utf-8' }));
    const a = document.createElement('a');
    a.href = url;
    a.download = tableId + '.csv';
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 1000);
  }

  function status(text, error) {
    const el = document.getElementById('status');
    el.textContent = text;
    el.className = error ? 'status error' : 'status';
  }

  // Names that come from the figures (ad formats, sources, steps) are players' words: they key
  // Maps only, never plain objects, where "constructor" or "__proto__" would mean something else.
  const charts = new Map();
  function chart(id, config, empty) {
    if (charts.has(id)) charts.get(id).destroy();
    config.options = Object.assign({ animation: false, responsive: true, maintainAspectRatio: false }, config.options);
    const canvas = document.getElementById(id);
    charts.set(id, new Chart(canvas, config));
    // An empty chart says so rather than showing bare axes.
    let note = canvas.parentElement.querySelector('.empty');
    if (empty && !note) {
      note = document.createElement('p');
      note.className = 'empty';
      note.textContent = 'No data for these filters.';
      canvas.parentElement.appendChild(note);
    } else if (!empty && note) {
      note.remove();
    }
  }

  // Axes that count players (or sessions, or attempts) step by whole ones.
  const counts = { beginAtZero: true, ticks: { precision: 0 } };
  const percent = { beginAtZero: true, suggestedMax: 100, ticks: { callback: v => v + ' %' } };
  const pct = v => (v === null || v === undefined ? '' : (v * 100).toFixed(1) + ' %');
  const money = v => (typeof v === 'number' ? Number(v.toFixed(4)) : '');

  async function gamesPage() {
    const games = await get('/games');
    const body = document.querySelector('#games tbody');
    for (const g of games) {
      const tr = document.createElement('tr');
      const a = document.createElement('a');
      a.href = '/dashboard/games/' + encodeURIComponent(g.id);
      a.textContent = String(g.id);
      cell(tr, '').appendChild(a);
      cell(tr, g.name);
      cell(tr, g.players.toLocaleString('en'), true);
      body.appendChild(tr);
    }
    status(games.length ? '' : 'No games yet.');
  }

  const palette = new Map([['banner', '#8ecae6'], ['interstitial', '#219ebc'], ['rewarded', '#fb8500']]);
  const own = (object, key) => (Object.prototype.hasOwnProperty.call(object, key) ? object[key] : undefined);

  function filters(withSlice) {
    const q = new URLSearchParams();
    for (const name of withSlice ? ['from', 'to', 'platform', 'version'] : ['from', 'to']) {
      const v = document.getElementById(name).value.trim();
      if (v) q.set(name, v);
    }
    return q.toString() ? '?' + q.toString() : '';
  }

  async function sliced(id) {
    const q = filters(true);
    const [days, retention, funnel, campaigns, groups] = await Promise.all(
      ['days', 'retention', 'funnel', 'campaigns', 'ab-groups'].map(k => get('/games/' + id + '/' + k + q)));
    const labels = days.map(d => d.day);
    chart('dau-chart', {
      type: 'line',
      data: { labels, datasets: [{ label: 'Active players', data: days.map(d => d.activePlayers), borderColor: '#1d3557',
                                   backgroundColor: '#1d3557', pointRadius: 2 }] },
      options: { scales: { y: counts } }
    }, !days.length);
    chart('per-player-chart', {
      type: 'line',
      data: {
        labels,
        datasets: [
          { label: 'Sessions per player', data: days.map(d => d.sessionsPerPlayer), borderColor: '#457b9d',
            backgroundColor: '#457b9d', yAxisID: 'y', pointRadius: 2 },
          { label: 'Play minutes per player', data: days.map(d => d.playSecondsPerPlayer / 60), borderColor: '#e63946',
            backgroundColor: '#e63946', yAxisID: 'minutes', pointRadius: 2 }]
      },
      options: { scales: { y: { beginAtZero: true }, minutes: { position: 'right', beginAtZero: true, grid: { drawOnChartArea: false } } } }
    }, !days.length);
    chart('arpdau-chart', {
      type: 'bar',
      data: {
        labels,
        datasets: [
          { label: 'Ad revenue', data: days.map(d => d.revenue), backgroundColor: '#8ecae6', yAxisID: 'y' },
          { label: 'ARPDAU', type: 'line', data: days.map(d => d.arpdau), borderColor: '#fb8500', backgroundColor: '#fb8500',
            yAxisID: 'arpdau', pointRadius: 2 }]
      },
      options: { scales: { y: { beginAtZero: true }, arpdau: { position: 'right', beginAtZero: true, grid: { drawOnChartArea: false } } } }
    }, !days.length);
    fill('days', days, [['day'], ['activePlayers', true], ['sessions', true], ['sessionsPerPlayer', true],
                        [d => Number((d.playSecondsPerPlayer / 60).toFixed(1)), true], [d => money(d.revenue), true],
                        [d => money(d.arpdau), true]]);
    chart('retention-chart', {
      type: 'line',
      data: {
        labels: retention.map(r => r.cohort),
        datasets: [['d1Rate', 'D1', '#2a9d8f'], ['d7Rate', 'D7', '#e9c46a'], ['d30Rate', 'D30', '#e76f51']].map(([k, label, c]) => ({
          label, data: retention.map(r => (own(r, k) === null ? null : own(r, k) * 100)), borderColor: c, backgroundColor: c,
          pointRadius: 2, spanGaps: false }))
      },
      options: { scales: { y: percent } }
    }, !retention.length);
    fill('retention', retention, [['cohort'], ['installs', true], [r => pct(r.d1Rate), true], [r => pct(r.d7Rate), true],
                                  [r => pct(r.d30Rate), true]]);
    chart('funnel-chart', {
      type: 'bar',
      data: {
        labels: funnel.map(r => r.step),
        datasets: [{ label: 'Reached', data: funnel.map(r => r.players), backgroundColor: '#457b9d' },
                   { label: 'Finished', data: funnel.map(r => r.finishers), backgroundColor: '#2a9d8f' }]
      },
      options: { scales: { y: counts } }
    }, !funnel.length);
    fill('funnel', funnel, [['step'], ['players', true], ['finishers', true], ['attempts', true], ['wins', true],
                            [r => pct(r.winRate), true], [r => pct(r.dropOff), true], ['medianSeconds', true]]);
    fill('campaigns', campaigns, [['source'], ['campaign'], ['installs', true]]);
    const groupLabels = groups.map(g => 'test ' + g.test + ' · group ' + g.group);
    chart('ab-chart', {
      type: 'bar',
      data: {
        labels: groupLabels,
        datasets: [
          { label: 'D1 retention', data: groups.map(g => (g.d1Rate ?? 0) * 100), backgroundColor: '#2a9d8f', yAxisID: 'y' },
          { label: 'D7 retention', data: groups.map(g => (g.d7Rate ?? 0) * 100), backgroundColor: '#e9c46a', yAxisID: 'y' },
          { label: 'Revenue per player', data: groups.map(g => g.revenuePerPlayer), backgroundColor: '#fb8500', yAxisID: 'money' }]
      },
      options: { scales: { y: percent, money: { position: 'right', beginAtZero: true, grid: { drawOnChartArea: false } } } }
    }, !groups.length);
    fill('ab-groups', groups, [['test'], ['group'], ['players', true], [g => pct(g.d1Rate), true], [g => pct(g.d7Rate), true],
                               [g => money(g.revenue), true], [g => money(g.revenuePerPlayer), true]]);
  }

  async function daysFor(id) {
    const suffix = filters(false);
    const [sessions, revenue] = await Promise.all([get('/games/' + id + '/sessions' + suffix),
                                                  get('/games/' + id + '/revenue' + suffix)]);
    chart('sessions-chart', {
      type: 'line',
      data: {
        labels: sessions.map(d => d.day),
        datasets: [
          { label: 'Sessions', data: sessions.map(d => d.sessions), borderColor: '#457b9d', backgroundColor: '#457b9d',
            yAxisID: 'y', pointRadius: 2 },
          { label: 'Play time (hours)', data: sessions.map(d => d.playSeconds / 3600),
            borderColor: '#e63946', backgroundColor: '#e63946', yAxisID: 'hours', pointRadius: 2 }]
      },
      options: { scales: { y: counts, hours: { position: 'right', beginAtZero: true, grid: { drawOnChartArea: false } } } }
    }, !sessions.length);
    const formats = [...new Set(revenue.flatMap(d => Object.keys(d.formats)))].sort();
    chart('revenue-chart', {
      type: 'bar',
      data: {
        labels: revenue.map(d => d.day),
        datasets: formats.map(f => ({ label: f, data: revenue.map(d => own(d.formats, f) || 0),
                                      backgroundColor: palette.get(f) || '#999' }))
      },
      options: { scales: { x: { stacked: true }, y: { stacked: true, beginAtZero: true } } }
    }, !revenue.length);
  }

  async function gamePage() {
    const id = window.location.pathname.split('/').pop();
    const games = await get('/games');
    const game = games.find(g => String(g.id) === id);
    document.getElementById('game-name').textContent = game ? game.name + ' (' + id + ')' : id;
    document.title = 'HQ dashboard: ' + (game ? game.name : id);
    const [installs, ab, devices] = await Promise.all([
      get('/games/' + id + '/installs'), get('/games/' + id + '/ab-tests'), get('/games/' + id + '/devices')]);
    fill('installs', installs, [['source'], ['installs', true]]);
    fill('ab-tests', ab, [['test'], ['group'], [r => r.weight ?? '', true], ['players', true], ['reachedLevel10', true],
                          [r => (r.level10Rate * 100).toFixed(1) + ' %', true]]);
    fill('devices', devices, [['model'], ['os'], ['reports', true], ['players', true], ['averageQuality', true],
                              ['averageInitialFps', true], ['averageFinalFps', true]]);
    for (const button of document.querySelectorAll('button.csv')) {
      button.addEventListener('click', () => download(button.dataset.table));
    }
    await Promise.all([sliced(id), daysFor(id)]);
    document.getElementById('range').addEventListener('submit', async ev => {
      ev.preventDefault();
      const err = document.getElementById('range-error');
      err.textContent = '';
      try { await Promise.all([sliced(id), daysFor(id)]); } catch (e) { err.textContent = e.message; }
    });
    status('');
  }

  const page = document.body.dataset.page;
  const run = page === 'games' ? gamesPage : page === 'game' ? gamePage : null;
  if (run) run().catch(e => { if (e.message !== 'signed out') status('Could not load the figures: ' + e.message, true); });
})();
