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

  function fill(tableId, rows, columns) {
    const body = document.querySelector('#' + tableId + ' tbody');
    body.replaceChildren();
    for (const r of rows) {
      const tr = document.createElement('tr');
      for (const [key, numeric] of columns) cell(tr, typeof key === 'function' ? key(r) : String(own(r, key) ?? ''), numeric);
      body.appendChild(tr);
    }
  }

  function status(text, error) {
    const el = document.getElementById('status');
    el.textContent = text;
    el.className = error ? 'status error' : 'status';
  }

  // Names that come from the figures (ad formats, sources, steps) are players' words: they key
  // Maps only, never plain objects, where "constructor" or "__proto__" would mean something else.
  const charts = new Map();
  function chart(id, config) {
    if (charts.has(id)) charts.get(id).destroy();
    config.options = Object.assign({ animation: false, responsive: true, maintainAspectRatio: false }, config.options);
    charts.set(id, new Chart(document.getElementById(id), config));
  }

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

  async function daysFor(id) {
    const from = document.getElementById('from').value;
    const to = document.getElementById('to').value;
    const q = new URLSearchParams();
    if (from) q.set('from', from);
    if (to) q.set('to', to);
    const suffix = q.toString() ? '?' + q.toString() : '';
    const [sessions, revenue] = await Promise.all([get('/games/' + id + '/sessions' + suffix),
                                                  get('/games/' + id + '/revenue' + suffix)]);
    chart('sessions-chart', {
      type: 'bar',
      data: {
        labels: sessions.map(d => d.day),
        datasets: [
          { label: 'Sessions', data: sessions.map(d => d.sessions), backgroundColor: '#457b9d', yAxisID: 'y' },
          { label: 'Play time (hours)', type: 'line', data: sessions.map(d => d.playSeconds / 3600),
            borderColor: '#e63946', backgroundColor: '#e63946', yAxisID: 'hours' }]
      },
      options: { scales: { y: { beginAtZero: true }, hours: { position: 'right', beginAtZero: true, grid: { drawOnChartArea: false } } } }
    });
    const formats = [...new Set(revenue.flatMap(d => Object.keys(d.formats)))].sort();
    chart('revenue-chart', {
      type: 'bar',
      data: {
        labels: revenue.map(d => d.day),
        datasets: formats.map(f => ({ label: f, data: revenue.map(d => own(d.formats, f) || 0),
                                      backgroundColor: palette.get(f) || '#999' }))
      },
      options: { scales: { x: { stacked: true }, y: { stacked: true, beginAtZero: true } } }
    });
  }

  async function gamePage() {
    const id = window.location.pathname.split('/').pop();
    const games = await get('/games');
    const game = games.find(g => String(g.id) === id);
    document.getElementById('game-name').textContent = game ? game.name + ' (' + id + ')' : id;
    document.title = 'HQ dashboard: ' + (game ? game.name : id);
    const [funnel, installs, ab, devices] = await Promise.all([
      get('/games/' + id + '/funnel'), get('/games/' + id + '/installs'),
      get('/games/' + id + '/ab-tests'), get('/games/' + id + '/devices')]);
    chart('funnel-chart', {
      type: 'bar',
      data: {
        labels: funnel.map(r => r.step),
        datasets: [{ label: 'Reached', data: funnel.map(r => r.players), backgroundColor: '#457b9d' },
                   { label: 'Finished', data: funnel.map(r => r.finishers), backgroundColor: '#2a9d8f' }]
      },
      options: { scales: { y: { beginAtZero: true } } }
    });
    fill('funnel', funnel, [['step'], ['players', true], ['finishers', true], ['attempts', true], ['medianSeconds', true]]);
    fill('installs', installs, [['source'], ['installs', true]]);
    fill('ab-tests', ab, [['test'], ['group'], [r => r.weight ?? '', true], ['players', true], ['reachedLevel10', true],
                          [r => (r.level10Rate * 100).toFixed(1) + ' %', true]]);
    fill('devices', devices, [['model'], ['os'], ['reports', true], ['players', true], ['averageQuality', true],
                              ['averageInitialFps', true], ['averageFinalFps', true]]);
    await daysFor(id);
    document.getElementById('range').addEventListener('submit', async ev => {
      ev.preventDefault();
      const err = document.getElementById('range-error');
      err.textContent = '';
      try { await daysFor(id); } catch (e) { err.textContent = e.message; }
    });
    status('');
  }

  const page = document.body.dataset.page;
  const run = page === 'games' ? gamesPage : page === 'game' ? gamePage : null;
  if (run) run().catch(e => { if (e.message !== 'signed out') status('Could not load the figures: ' + e.message, true); });
})();
