// Runs before the program: the preference store's folder is a file system
// kept in IndexedDB, loaded before main starts and written back whenever the
// program reports a save (Module.dhSyncStore) and when the page is hidden.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  var folder = '/persist';
  FS.mkdir(folder);
  FS.mount(IDBFS, {}, folder);
  addRunDependency('dh-store');
  FS.syncfs(true, function (err) {
    if (err) console.warn('deephaul: the saved progress could not be read: ' + err);
    removeRunDependency('dh-store');
  });

  // The build's id: the hash of this page's module, stamped in here by the
  // build (a page has no executable of its own to hash). Recordings carry it,
  // so a recording is played back only by the build that made it.
  ENV['DH_BUILD_ID'] = '@DH_WASM_HASH@';

  // ?replay=URL: the recording to play back, fetched before main runs (which
  // reads it from /replay-in/recording.replay).
  var replayUrl = new URLSearchParams(location.search).get('replay');
  if (replayUrl) {
    FS.mkdir('/replay-in');
    addRunDependency('dh-replay');
    fetch(replayUrl).then(function (r) {
      if (!r.ok) throw new Error('HTTP ' + r.status);
      return r.arrayBuffer();
    }).then(function (bytes) {
      FS.writeFile('/replay-in/recording.replay', new Uint8Array(bytes));
    }, function (err) {
      console.warn('deephaul: the recording ' + replayUrl + ' could not be fetched: ' + err);
    }).then(function () { removeRunDependency('dh-replay'); });
  }

  // One write-back at a time; a save during one is written by the next.
  var syncing = false, again = false;
  Module.dhSyncs = 0;
  Module.dhSyncStore = function () {
    if (syncing) { again = true; return; }
    syncing = true;
    FS.syncfs(false, function (err) {
      syncing = false;
      Module.dhSyncs++;
      if (err) console.warn('deephaul: the progress could not be saved: ' + err);
      if (again) { again = false; Module.dhSyncStore(); }
    });
  };
  // A hidden page is a paused game, which saves; the program writes the
  // store back itself when the save changed it.
  var setHidden = function (hidden) {
    if (Module['_dh_web_set_hidden']) Module['_dh_web_set_hidden'](hidden ? 1 : 0);
  };
  document.addEventListener('visibilitychange', function () { setHidden(document.visibilityState === 'hidden'); });
  window.addEventListener('pagehide', function () { setHidden(true); });
});
