// The page around the show: the start prompt, the canvas fitted to the space above the dock (the
// messages, the buttons that open files and, on a touch screen, the show's keys), full screen,
// keys, clicks and touch on the picture, the audio output, and the show's files: those served
// beside the page (data/files.txt lists them), or those the person drops on the page or opens
// with its buttons.
// Their files are read in the browser and never leave it. What the page and the show agree on (the
// events' numbers, the show's keys) comes from page-contract.js, which the build writes.
//
// Each show is a fresh instance of the compiled program (the SIMD build where the browser has
// it), compiled once. The instance loads its files and pictures at once; the browser plays sound
// only after a click or key press, so the show waits for one when it opens its audio, and shows
// its first frame right after it.
'use strict';

(() => {
  const canvas = document.getElementById('screen');
  const stage = document.getElementById('stage');
  const prompt = document.getElementById('prompt');
  const recent = document.getElementById('recent');
  const log = document.getElementById('log');
  const logToggle = document.getElementById('log-toggle');
  const drawing = canvas.getContext('2d', { alpha: false });
  const showKeys = new Set(pageContract.keys);
  const dataFolder = '/data';     // the served show's: the program's default
  const ownFolder = '/shows';     // below it, a folder of the person's files, named as theirs
  const largestDrop = 256 << 20;  // all the files of one show together
  const messageSeconds = 10;  // a message stays this long in the dock; the log keeps it
  const recentMessages = 3;
  const prompts = {
    start: 'Click or press a key to start the show.',
    dropped: 'Click or press a key to start the show on your files.',
    loading: 'loading…',
    ended: 'The show ended. Click or press a key to start it again.',
  };

  // What a test or a curious user can read: the phase ('prompt': waiting for the first click or
  // key, 'loading', 'running', 'ended'), whether the show has loaded and waits only for the
  // click (ready), the messages, and the audio's state.
  const picshow = window.picshow = { phase: 'prompt', ready: false, messages: [], audio: null };

  let current = null;   // the page services of the show in its instance, if one runs
  let nextFiles = null; // the files of the next show: { names, read } (see below)
  let started = false;  // whether the person has started a show on this page (the browser's sound)

  function setPhase(phase, text = prompts[phase]) {
    picshow.phase = phase;
    document.body.dataset.phase = phase;
    if (text) prompt.querySelector('.what').textContent = text;
    prompt.hidden = phase === 'running';
  }

  // A message: in the dock's short list for a while, and in the log for good.
  function say(line) {
    picshow.messages.push(line);
    console.log(line);
    const item = document.createElement('li');
    item.textContent = line;
    log.append(item.cloneNode(true));
    logToggle.textContent = `messages (${log.children.length})`;
    logToggle.hidden = false;
    recent.append(item);
    while (recent.children.length > recentMessages) recent.firstElementChild.remove();
    setTimeout(() => item.classList.add('faded'), messageSeconds * 1000);
    item.addEventListener('transitionend', () => item.remove());
  }

  // The canvas at the largest size that fits the stage, its aspect kept.
  function fit() {
    const scale = Math.min(stage.clientWidth / canvas.width, stage.clientHeight / canvas.height);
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

  // ---- the program, compiled once ----

  // A module of the instructions that the SIMD build uses: one 128-bit vector made from an integer.
  const simdProbe = new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 8, 1, 6, 0, 65, 0, 253, 15, 11]);
  const build = WebAssembly.validate(simdProbe) ? 'picshow-simd' : 'picshow';
  picshow.build = build;
  const compiled = WebAssembly.compileStreaming(fetch(`${build}.wasm`));
  const loader = new Promise((resolve, reject) => {
    const script = document.createElement('script');
    script.src = `${build}.js`;
    script.onload = resolve;
    script.onerror = () => reject(new Error(`${build}.js did not load`));
    document.head.append(script);
  });

  function instantiate(imports, receive) {
    compiled.then((module) => WebAssembly.instantiate(module, imports)).then((instance) => receive(instance));
    return {};
  }

  // ---- the show's files ----
  // A show's files are { folder, read }: `folder` is where the show finds them, and read(size)
  // gives { name, bytes } of those that the show reads (`size(name)`: the most bytes it reads of a
  // file so named, 0 for none), saying what it leaves out; a file larger than that is given as
  // { name, size } and never read.

  async function fetchBytes(path) {
    const response = await fetch(path);
    if (!response.ok) throw new Error(`${path}: ${response.status} ${response.statusText}`);
    return new Uint8Array(await response.arrayBuffer());
  }

  // The files served beside the page, asked for as soon as the page loads.
  const servedNames = fetch('data/files.txt').then(async (list) => {
    if (!list.ok) throw new Error('no data/files.txt beside the page');
    return (await list.text()).split('\n').filter((name) => name);
  });
  servedNames.catch(() => {});  // said when a show asks for them
  const servedBytes = new Map();
  const served = {
    folder: dataFolder,
    async read(size) {
      const names = (await servedNames).filter((name) => size(name) > 0);
      return Promise.all(names.map(async (name) => {
        if (!servedBytes.has(name)) servedBytes.set(name, fetchBytes(`data/${encodeURIComponent(name)}`));
        return { name, bytes: await servedBytes.get(name) };
      }));
    },
  };

  // The files the person chose: one of a name (a folder is searched all the way down), those
  // larger than the show reads by their size alone, and a limit on them all together. They lie
  // in a folder of the name of the one they came from, which the show's title page shows.
  function chosen(files, folderName) {
    return {
      folder: `${ownFolder}/${(folderName || 'photos').replace(/\//g, '_')}`,
      async read(size) {
        const taken = new Map(), tooLarge = new Map();
        let total = 0;
        for (const file of files.filter((file) => size(file.name) > 0)) {
          if (taken.has(file.name) || tooLarge.has(file.name)) say(`${file.name}: given twice, the first one is shown`);
          else if (file.size > size(file.name)) tooLarge.set(file.name, { name: file.name, size: file.size });
          else if (total + file.size > largestDrop) say(`${file.name}: left out, the files together are too large`);
          else {
            taken.set(file.name, file);
            total += file.size;
          }
        }
        const read = Promise.all([...taken.values()].map(async (file) => ({ name: file.name, bytes: new Uint8Array(await file.arrayBuffer()) })));
        return [...await read, ...tooLarge.values()];
      },
    };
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

  // The files dropped, and the name of the folder when one folder was dropped alone.
  async function droppedFiles(transfer) {
    const entries = [...transfer.items].map((item) => item.webkitGetAsEntry && item.webkitGetAsEntry()).filter(Boolean);
    if (!entries.length) return { files: [...transfer.files] };
    const files = (await Promise.all(entries.map(entryFiles))).flat();
    return { files, folderName: entries.length === 1 && entries[0].isDirectory ? entries[0].name : undefined };
  }

  // ---- the audio output ----

  // The show's sound goes out as buffers of the browser's own, each started where the one before
  // ends, which the browser's audio thread plays without any script of the page's. A buffer
  // queued after the queue ran dry starts at once; the frames handed to the output wait meanwhile.
  function makeAudio(page) {
    const audio = {
      context: null,
      queued: [],      // the buffers not yet played through: { start, frames }, in the context's frames
      played: 0,       // the frames of those played through
      consumedAt: 0,   // the context time of the last answer of consumed()
      // Made at once, silent until start(); false when the browser has no audio, and then not
      // before the person's click or key, as start() would have waited for it.
      async open(rate) {
        try {
          // The output's latency is allowed for; the longer buffers of 'playback' wake the page's
          // audio threads less often.
          audio.context = new AudioContext({ sampleRate: rate, latencyHint: 'playback' });
          return true;
        } catch (error) {
          page.say(`no audio: ${error.message || error}`);
          await audio.start();
          return false;
        }
      },
      // The show is loaded and starts with its sound at the person's first click or key (the
      // browser's rule for sound); an output that the browser does not run within five seconds
      // takes nothing, and the show goes on on its own clock.
      async start() {
        page.waiting(true);
        const play = await page.mayPlay;
        page.waiting(false);
        if (play && audio.context) await Promise.race([audio.context.resume(), new Promise((resolve) => setTimeout(resolve, 5000))]);
        if (play && audio.context && audio.context.state !== 'running') page.say('no sound: the browser does not play it');
        page.running();
      },
      close() {
        if (!audio.context) return;
        audio.context.close();
        audio.context = null;
      },
      // Interleaved stereo frames, to be played after those queued before.
      queue(samples) {
        const context = audio.context, frames = samples.length / 2;
        const buffer = context.createBuffer(2, frames, context.sampleRate);
        const left = buffer.getChannelData(0), right = buffer.getChannelData(1);
        for (let frame = 0; frame < frames; frame++) {
          left[frame] = samples[2 * frame];
          right[frame] = samples[2 * frame + 1];
        }
        // Counted in frames, so that each buffer starts on the frame where the one before ends.
        const last = audio.queued[audio.queued.length - 1];
        const start = Math.max(last ? last.start + last.frames : 0, Math.ceil(context.currentTime * context.sampleRate));
        const source = new AudioBufferSourceNode(context, { buffer });
        source.connect(context.destination);
        source.start(start / context.sampleRate);
        audio.queued.push({ start, frames });
      },
      // The frames handed to the output by the context's time now, which consumedAt keeps.
      consumed() {
        const context = audio.context;
        if (!context) return audio.played;
        audio.consumedAt = context.currentTime;
        const now = Math.round(audio.consumedAt * context.sampleRate);
        while (audio.queued.length && audio.queued[0].start + audio.queued[0].frames <= now) audio.played += audio.queued.shift().frames;
        const playing = audio.queued[0];
        return audio.played + (playing ? Math.max(0, now - playing.start) : 0);
      },
      now() { return audio.context.currentTime; },
      // Seconds from a frame handed to the output to its sound: the browser's processing and the
      // device.
      latency() {
        const context = audio.context;
        return (context.baseLatency || 0) + (context.outputLatency || 0);
      },
    };
    return audio;
  }

  // ---- one show ----

  // The page's services for one instance of the program (Module.page). The show may play once
  // `mayPlay` resolves to true (the person's click or key); false ends it before it plays.
  function makePage() {
    const events = [];
    let frameWaiter = null;
    let waiting = null;  // a wait of the show's on a timer: { timer, resolve }
    let allowPlay;
    const page = {
      closing: false,
      mayPlay: new Promise((resolve) => { allowPlay = resolve; }),
      audio: null,
      say(line) { if (!page.closing) say(line); },
      // An event for the show, as page-contract.js numbers it: a key's { code }, a press's { x, y }.
      push(type, detail = {}) {
        events.push({ type: pageContract.events[type], ...detail });
        page.stopWaiting();
      },
      play(allowed) { allowPlay(allowed); },
      // Ends the show, before it plays or while it does; its end starts the next one.
      close() {
        page.closing = true;
        page.play(false);
        page.push('close');
      },
      running() { if (page === current && !page.closing) setPhase('running'); },
      waiting(ready) { if (page === current) picshow.ready = ready; },
      nextEvent() { return events.shift(); },
      showCanvas(shown) { canvas.hidden = !shown; },
      showCursor(shown) { document.body.classList.toggle('hide-cursor', !shown); },
      // The canvas's place in the screen's own pixels: a show of one's own is made at that size.
      showSize() {
        return [stage.clientWidth, stage.clientHeight].map((side) => Math.round(side * devicePixelRatio));
      },
      draw(bytes, width, height) {
        if (canvas.width !== width || canvas.height !== height) {
          Object.assign(canvas, { width, height });
          fit();
        }
        drawing.putImageData(new ImageData(new Uint8ClampedArray(bytes.buffer, bytes.byteOffset, bytes.length), width, height), 0, 0);
      },
      nextFrame() { return new Promise((resolve) => { frameWaiter = requestAnimationFrame(() => resolve()); }); },
      // While the show's frame stands still: a timer, which an event for the show cuts short.
      wait(ms) {
        return new Promise((resolve) => {
          waiting = { timer: setTimeout(() => page.stopWaiting(), ms), resolve };
        });
      },
      stopWaiting() {
        if (!waiting) return;
        clearTimeout(waiting.timer);
        const { resolve } = waiting;
        waiting = null;
        resolve();
      },
      ended(code) {
        cancelAnimationFrame(frameWaiter);
        if (waiting) clearTimeout(waiting.timer);
        waiting = null;
        page.audio.close();
        if (page !== current) return;
        current = null;
        if (document.fullscreenElement) document.exitFullscreen();
        if (page.closing && nextFiles) return startShow();
        if (code) say(`the show stopped (exit code ${code})`);
        canvas.hidden = true;
        setPhase('ended');
      },
    };
    page.audio = makeAudio(page);
    return page;
  }

  // Writes the show's files into their folder in the instance; false when there are none to show.
  async function loadFiles(module, files, page) {
    const read = await files.read((name) => module.ccall('picshow_largest_show_file', 'number', ['string'], [name]));
    if (page.closing) return false;
    module.FS.mkdirTree(files.folder);
    for (const file of read) {
      const at = `${files.folder}/${file.name}`;
      module.FS.writeFile(at, file.bytes || new Uint8Array(0));
      // A file too large for the show stands there with its size and no bytes: the show refuses
      // it by its size before it reads a byte, and says so as it would on the desktop.
      if (!file.bytes) module.FS.lookupPath(at).node.usedBytes = file.size;
    }
    module.FS.chdir('/');
    if (!read.length) say('none of the files is a picture (JPEG, PNG) or a module the show plays');
    return read.length > 0;
  }

  // A show on the files chosen last (else those served with the page), in a new instance.
  async function startShow() {
    const files = nextFiles || served;
    const page = current = makePage();
    picshow.audio = page.audio;
    setPhase(started ? 'loading' : 'prompt', started ? prompts.loading : nextFiles ? prompts.dropped : prompts.start);
    if (started) page.play(true);
    canvas.hidden = true;
    try {
      await loader;
      const module = await createPicshow({
        page,
        noInitialRun: true,
        instantiateWasm: instantiate,
        print: (line) => console.log(line),
        printErr: (line) => page.say(line),
      });
      if (await loadFiles(module, files, page)) return module.callMain(files === served ? [] : [files.folder]);
    } catch (error) {
      say(`the show could not start: ${error.message || error}`);
    }
    if (page === current && page.closing && nextFiles) return startShow();
    if (page === current) page.ended(0);
  }

  // The person asks for a show: the first, or one after the end.
  function startByPerson() {
    started = true;
    if (current) {
      current.play(true);
      if (picshow.phase === 'prompt') setPhase('loading');
    } else {
      startShow();
    }
  }

  // New files end the show there is (before or while it plays) and start one on them.
  function showFiles(files) {
    nextFiles = files;
    if (current && !current.closing) current.close();
    else if (!current) startShow();
  }

  // ---- the page's events ----

  function onKey(event) {
    const showKey = showKeys.has(event.code);
    if (showKey) event.preventDefault();
    if (event.type === 'keydown' && event.code === 'KeyF') return toggleFullScreen();
    if (event.type === 'keydown' && !event.repeat && (picshow.phase === 'prompt' || picshow.phase === 'ended')) {
      return startByPerson();
    }
    if (showKey) pressKey(event.type === 'keyup' ? 'up' : event.repeat ? 'repeat' : 'down', event.code);
  }

  // A show key or a press on the picture reaches the running show; made while it loads, it is
  // forgotten.
  function toShow(type, detail) {
    if (current && picshow.phase === 'running') current.push(type, detail);
  }
  const pressKey = (type, code) => toShow(type, { code });

  addEventListener('keydown', onKey);
  addEventListener('keyup', onKey);
  stage.addEventListener('click', () => {
    if (picshow.phase === 'prompt' || picshow.phase === 'ended') startByPerson();
  });
  stage.addEventListener('dblclick', toggleFullScreen);
  new ResizeObserver(fit).observe(stage);
  document.addEventListener('fullscreenchange', () => document.body.classList.toggle('full-screen', !!document.fullscreenElement));
  document.addEventListener('visibilitychange', () => current && current.push(document.hidden ? 'hidden' : 'shown'));
  // A drag over the page enters and leaves each element under it in turn, the next one's
  // dragenter before the last one's dragleave: the drag has left the page when every element
  // entered has been left.
  let entered = 0;
  const dragging = (yes) => document.body.classList.toggle('dragging', yes);
  addEventListener('dragenter', () => dragging(++entered > 0));
  addEventListener('dragleave', () => dragging(--entered > 0));
  addEventListener('dragover', (event) => event.preventDefault());
  // A drop made while an earlier one is still being read replaces it.
  let drops = 0;
  addEventListener('drop', async (event) => {
    event.preventDefault();
    entered = 0;
    dragging(false);
    const drop = ++drops;
    const { files, folderName } = await droppedFiles(event.dataTransfer);
    if (drop !== drops) return;
    say(`${files.length} files dropped`);
    showFiles(chosen(files, folderName));
  });

  // ---- the dock: the files' buttons, the messages' log and the keys for touch ----

  for (const input of document.querySelectorAll('#dock input[type=file]')) {
    input.addEventListener('change', () => {
      const files = [...input.files];
      input.value = '';
      if (!files.length) return;
      say(`${files.length} files chosen`);
      started = true;  // choosing is the person's act: the show plays at once
      // A chosen folder's files carry their path from it ('holiday/1.jpg'); chosen files none.
      showFiles(chosen(files, files[0].webkitRelativePath.split('/').slice(0, -1)[0]));
    });
  }
  logToggle.addEventListener('click', () => document.body.classList.toggle('log-open'));
  document.getElementById('full-screen').addEventListener('click', toggleFullScreen);

  // The show's keys as buttons: held, Up and Down repeat as a keyboard does.
  const repeatDelayMs = 500, repeatEveryMs = 100;
  for (const button of document.querySelectorAll('#keys button')) {
    const code = button.dataset.code;
    let repeating = null;
    const release = () => {
      if (!button.classList.contains('held')) return;
      button.classList.remove('held');
      clearTimeout(repeating);
      pressKey('up', code);
    };
    button.addEventListener('pointerdown', (event) => {
      event.preventDefault();
      button.setPointerCapture(event.pointerId);
      button.classList.add('held');
      pressKey('down', code);
      if (button.dataset.repeats === undefined) return;
      const again = () => { pressKey('repeat', code); repeating = setTimeout(again, repeatEveryMs); };
      repeating = setTimeout(again, repeatDelayMs);
    });
    for (const end of ['pointerup', 'pointercancel', 'lostpointercapture']) button.addEventListener(end, release);
  }

  // A click of the main button or a tap that stays in place is a press at its point in the
  // canvas's pixels (the show takes it only on the picture): on a menu entry it opens that
  // entry. A swipe up or down on the picture moves the menu's marker as Up or Down does. The click
  // that starts the show comes before the show runs, and is not passed on; of a double click (full
  // screen) on the menu or a picture, the second click comes while the picture fades, and the show
  // forgets it.
  const swipeMinimum = 30;  // CSS pixels
  const tapReach = 10;      // CSS pixels that a tap or click may move and stay one
  let pointerStart = null;
  stage.addEventListener('pointerdown', (event) => {
    pointerStart = event.isPrimary && event.button === 0 ? { x: event.clientX, y: event.clientY } : null;
  });
  stage.addEventListener('pointerup', (event) => {
    if (!pointerStart || !event.isPrimary) return;
    const dx = event.clientX - pointerStart.x, dy = event.clientY - pointerStart.y;
    pointerStart = null;
    if (Math.hypot(dx, dy) <= tapReach) {
      const place = canvas.getBoundingClientRect();
      if (!place.width || !place.height) return;
      const x = Math.floor((event.clientX - place.left) * canvas.width / place.width);
      const y = Math.floor((event.clientY - place.top) * canvas.height / place.height);
      return toShow('press', { x, y });
    }
    if (event.pointerType !== 'touch' || Math.abs(dy) < swipeMinimum || Math.abs(dy) < 2 * Math.abs(dx)) return;
    const code = dy < 0 ? 'ArrowUp' : 'ArrowDown';
    pressKey('down', code);
    pressKey('up', code);
  });
  // The keys' buttons show on a touch screen, or once the page is touched.
  const showTouchKeys = () => document.body.classList.add('touch');
  if (matchMedia('(pointer: coarse)').matches || navigator.maxTouchPoints > 0) showTouchKeys();
  addEventListener('touchstart', showTouchKeys, { once: true, passive: true });

  fit();
  startShow();
})();
