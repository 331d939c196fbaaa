// The page around the show: the start prompt, the canvas scaled to the window with its aspect
// kept, full screen, keys, the audio worklet, and the show's files, either those served beside
// the page (data/files.txt lists them) or those the user drops on it. Dropped files are read in
// the browser and never leave it.
'use strict';

(() => {
  const canvas = document.getElementById('screen');
  const prompt = document.getElementById('prompt');
  const status = document.getElementById('status');
  const drawing = canvas.getContext('2d', { alpha: false });
  const showKeys = new Set(['Space', 'Enter', 'NumpadEnter', 'ArrowUp', 'ArrowDown', 'Numpad8', 'Numpad2', 'Escape']);
  const dataFolder = '/data';
  const largestFile = 64 << 20;  // a show's picture or module is far smaller
  const largestDrop = 256 << 20;
  const showFileName = /\.(jpg|mo3)$/;

  // What a test or a curious user can read: the phase ('prompt', 'loading', 'running', 'ended'),
  // the messages, the audio's state, and with ?framelog the centre colour of every frame drawn.
  const picshow = window.picshow = {
    phase: 'prompt',
    messages: [],
    frameLog: new URLSearchParams(location.search).has('framelog') ? [] : null,
    audio: null,
  };

  let userStarted;
  const started = new Promise((resolve) => { userStarted = resolve; });
  let current = null;  // the running show's page services
  let droppedFiles = null;

  function setPhase(phase) {
    picshow.phase = phase;
    document.body.dataset.phase = phase;
    const texts = { loading: 'loading…', ended: 'show ended' };
    if (texts[phase]) prompt.textContent = texts[phase];
    prompt.hidden = phase === 'running';
  }

  function say(line) {
    picshow.messages.push(line);
    status.textContent = line;
    console.log(line);
  }

  function fit() {
    const scale = Math.min(innerWidth / canvas.width, innerHeight / canvas.height);
    canvas.style.width = `${canvas.width * scale}px`;
    canvas.style.height = `${canvas.height * scale}px`;
  }

  // In full screen the browser keeps Escape to itself unless the page locks it: locked, a
  // press reaches the show, which ends and so leaves full screen (holding it still leaves).
  function toggleFullScreen() {
    if (document.fullscreenElement) return document.exitFullscreen();
    document.documentElement.requestFullscreen().then(() => {
      if (navigator.keyboard) navigator.keyboard.lock(['Escape']).catch(() => say('Escape only leaves full screen here'));
    }, () => say('full screen was refused'));
  }

  // ---- the show's files ----

  async function servedFiles() {
    const list = await fetch('data/files.txt');
    if (!list.ok) throw new Error('no data/files.txt beside the page');
    const names = (await list.text()).split('\n').filter((name) => name);
    return Promise.all(names.map(async (name) => {
      const response = await fetch(`data/${encodeURIComponent(name)}`);
      if (!response.ok) throw new Error(`data/${name}: ${response.status} ${response.statusText}`);
      return { name, bytes: new Uint8Array(await response.arrayBuffer()) };
    }));
  }

  function entryFiles(entry) {
    if (entry.isFile) return new Promise((resolve) => entry.file((file) => resolve([file]), () => resolve([])));
    const reader = entry.createReader();
    const all = [];
    return new Promise((resolve) => {
      const readMore = () => reader.readEntries(async (entries) => {
        if (!entries.length) return resolve((await Promise.all(all)).flat());
        all.push(...entries.map(entryFiles));
        readMore();
      }, () => resolve((async () => (await Promise.all(all)).flat())()));
      readMore();
    });
  }

  // The dropped files that the show could open, by name; a folder is searched all the way down.
  // Only so much is read: one file of a name, none too large, and a limit on them all together.
  async function droppedShowFiles(transfer) {
    const entries = [...transfer.items].map((item) => item.webkitGetAsEntry && item.webkitGetAsEntry()).filter(Boolean);
    const files = entries.length ? (await Promise.all(entries.map(entryFiles))).flat() : [...transfer.files];
    const taken = new Map();
    let total = 0;
    for (const file of files.filter((file) => showFileName.test(file.name))) {
      if (taken.has(file.name)) say(`${file.name}: dropped twice, the first one is shown`);
      else if (file.size > largestFile || total + file.size > largestDrop) say(`${file.name}: too large, left out`);
      else {
        taken.set(file.name, file);
        total += file.size;
      }
    }
    return Promise.all([...taken.values()].map(async (file) => ({ name: file.name, bytes: new Uint8Array(await file.arrayBuffer()) })));
  }


  // ---- the audio output ----

  function makeAudio() {
    const audio = {
      context: null, node: null, consumed: 0, consumedAt: 0,
      async open(rate) {
        try {
          const context = new AudioContext({ sampleRate: rate, latencyHint: 'interactive' });
          await context.audioWorklet.addModule('audio-worklet.js');
          const node = new AudioWorkletNode(context, 'picshow-output', { numberOfInputs: 0, outputChannelCount: [2] });
          node.port.onmessage = (event) => { audio.consumed = event.data.consumed; audio.consumedAt = event.data.at; };
          node.connect(context.destination);
          await Promise.race([context.resume(), new Promise((resolve) => setTimeout(resolve, 5000))]);
          if (context.state !== 'running') {
            context.close();
            return false;
          }
          Object.assign(audio, { context, node });
          return true;
        } catch (error) {
          say(`no audio: ${error.message || error}`);
          return false;
        }
      },
      close() {
        if (!audio.context) return;
        audio.node.port.postMessage('close');
        audio.context.close();
        audio.context = null;
      },
      queue(samples) { audio.node.port.postMessage(samples, [samples.buffer]); },
      now() { return audio.context.currentTime; },
      // Seconds from a block handed to the output to its sound: the block itself, the
      // browser's processing and the device.
      latency() {
        const context = audio.context;
        return 128 / context.sampleRate + (context.baseLatency || 0) + (context.outputLatency || 0);
      },
    };
    return audio;
  }

  // ---- one run of the show ----

  function makePage() {
    const events = [];
    const eventTypes = { down: 1, repeat: 2, up: 3, shown: 4, hidden: 5, close: 6 };
    let frameWaiter = null;
    const page = {
      events,
      audio: makeAudio(),
      push(type, code) { events.push({ type: eventTypes[type], code }); },
      async ready(module) {
        await started;
        setPhase('loading');
        try {
          const chosen = droppedFiles || await servedFiles();
          droppedFiles = null;
          module.FS.mkdir(dataFolder);
          for (const file of chosen) module.FS.writeFile(`${dataFolder}/${file.name}`, file.bytes);
          module.FS.chdir('/');
          if (!chosen.length) say('none of the dropped files is a show picture (.jpg) or module (.mo3)');
          setPhase('running');
          return true;
        } catch (error) {
          say(`cannot load the show: ${error.message || error}`);
          return false;
        }
      },
      nextEvent() { return events.shift(); },
      showCanvas(shown) { canvas.hidden = !shown; },
      showCursor(shown) { document.body.classList.toggle('hide-cursor', !shown); },
      draw(bytes, width, height) {
        if (canvas.width !== width || canvas.height !== height) {
          Object.assign(canvas, { width, height });
          fit();
        }
        drawing.putImageData(new ImageData(new Uint8ClampedArray(bytes.buffer, bytes.byteOffset, bytes.length), width, height), 0, 0);
        if (picshow.frameLog) {
          const centre = 4 * ((height >> 1) * width + (width >> 1));
          picshow.frameLog.push([performance.now(), bytes[centre] << 16 | bytes[centre + 1] << 8 | bytes[centre + 2]]);
        }
      },
      nextFrame() { return new Promise((resolve) => { frameWaiter = requestAnimationFrame(() => resolve()); }); },
      ended(code) {
        cancelAnimationFrame(frameWaiter);
        page.audio.close();
        current = null;
        if (document.fullscreenElement) document.exitFullscreen();
        if (droppedFiles) return startShow();
        if (code) say(`the show stopped (exit code ${code})`);
        setPhase('ended');
      },
    };
    return page;
  }

  function startShow() {
    current = makePage();
    picshow.audio = current.audio;
    createPicshow({
      page: current,
      print: (line) => console.log(line),
      printErr: (line) => say(line),
    }).catch((error) => say(`the show could not start: ${error.message || error}`));
  }

  // ---- the page's events ----

  function onKey(event) {
    const showKey = showKeys.has(event.code);
    if (showKey) event.preventDefault();
    if (event.type === 'keydown' && picshow.phase === 'prompt') return userStarted();
    if (event.type === 'keydown' && event.code === 'KeyF') return toggleFullScreen();
    if (showKey && current) current.push(event.type === 'keyup' ? 'up' : event.repeat ? 'repeat' : 'down', event.code);
  }

  addEventListener('keydown', onKey);
  addEventListener('keyup', onKey);
  addEventListener('click', () => userStarted());
  addEventListener('dblclick', toggleFullScreen);
  addEventListener('resize', fit);
  document.addEventListener('visibilitychange', () => current && current.push(document.hidden ? 'hidden' : 'shown'));
  addEventListener('dragover', (event) => {
    event.preventDefault();
    document.body.classList.add('dragging');
  });
  addEventListener('dragleave', () => document.body.classList.remove('dragging'));
  // Before the first click the dropped files wait for it (the browser plays sound only after
  // one); a running show ends and a new one starts on them.
  addEventListener('drop', async (event) => {
    event.preventDefault();
    document.body.classList.remove('dragging');
    droppedFiles = await droppedShowFiles(event.dataTransfer);
    say(`${droppedFiles.length} show files dropped`);
    if (picshow.phase === 'prompt') prompt.textContent = 'Click or press a key to start the show on the dropped files.';
    else if (current) current.push('close');
    else startShow();
  });

  fit();
  setPhase('prompt');
  startShow();
})();
