// The show's audio output: plays the interleaved stereo chunks that the page queues, and tells
// the page every few blocks (within the output's latency, which the page allows for) how many
// frames it has handed to the output and at what context time. A queue run dry plays silence
// and counts nothing, so the music's position waits too.
class PicshowOutput extends AudioWorkletProcessor {
  constructor() {
    super();
    this.chunks = [];
    this.offset = 0;
    this.consumed = 0;
    this.closed = false;
    this.blocks = 0;
    this.port.onmessage = (event) => {
      if (event.data === 'close') this.closed = true;
      else this.chunks.push(event.data);
    };
  }

  process(inputs, outputs) {
    const [left, right] = outputs[0];
    let frame = 0;
    while (frame < left.length && this.chunks.length) {
      const chunk = this.chunks[0];
      for (; frame < left.length && this.offset < chunk.length; frame++, this.offset += 2) {
        left[frame] = chunk[this.offset];
        right[frame] = chunk[this.offset + 1];
      }
      if (this.offset >= chunk.length) {
        this.chunks.shift();
        this.offset = 0;
      }
    }
    left.fill(0, frame);
    right.fill(0, frame);
    this.consumed += frame;
    const reportEvery = 8;  // blocks of 128 frames: 23 ms at 44.1 kHz
    if (frame && ++this.blocks % reportEvery === 0) this.port.postMessage({ consumed: this.consumed, at: currentTime });
    return !this.closed;
  }
}

registerProcessor('picshow-output', PicshowOutput);
