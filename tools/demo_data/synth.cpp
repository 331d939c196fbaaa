/*
 * Synthesises the tune's instruments one frame at a time at SynthRate and turns each into a named
 * 16-bit sample. Each instrument creates stateful oscillators, noise and filters and captures them
 * by reference in a lambda. Synthesise calls that lambda once per frame, in time order, and Attack
 * and Decay envelopes of time shape the result. The oscillator phases and filter states advance on
 * every call, so a voice must be called exactly once per frame. ToPcm16 then scales each signal to
 * a peak of 31000, and the sample's C5Rate sets which note plays the recording at its base pitch.
 */
#include "synth.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "portable_math.h"

namespace demo {
namespace {

using Signal = std::vector<double>;

// The instruments' recorded pitches: C5 is four times C3, and C6 is twice C5.
constexpr double C3 = 65.40639132514966;
constexpr double C5 = 261.6255653005986;
constexpr double C6 = 523.2511306011972;

std::size_t Frames(double seconds) { return static_cast<std::size_t>(seconds * SynthRate); }

double Seconds(std::size_t frame) { return static_cast<double>(frame) / SynthRate; }

// Falls from 1 at t = 0 to 0 at t = length, with the given curvature (1 linear).
double Decay(double t, double length, int curvature) {
  // The value is clamped to 0 after length so the power never turns negative; e.g. t at half the
  // length with curvature 2 gives 0.25.
  double remaining = t >= length ? 0 : 1 - t / length;
  double value = 1;
  for (int i = 0; i < curvature; i++) value *= remaining;
  return value;
}

double Attack(double t, double length) { return t >= length ? 1 : t / length; }

struct Noise {
  // A linear congruential generator with a fixed start, so every run gives the same noise; Next
  // maps the top 24 bits of the state to [-1, 1).
  std::uint32_t State = 0x1234567u;
  double Next() {
    State = State * 1664525u + 1013904223u;
    return (State >> 8) / 8388608.0 - 1;
  }
};

// A saw with its discontinuity smoothed (PolyBLEP), so it does not alias much.
struct Saw {
  double Phase = 0;
  double Next(double frequency) {
    double step = frequency / SynthRate;
    // The plain saw 2 * Phase - 1 jumps from +1 to -1 where the phase wraps; the correction is
    // nonzero only within one step on either side of that jump.
    double value = 2 * Phase - 1 - BlepCorrection(Phase, step);
    Phase = Fraction(Phase + step);
    return value;
  }
  static double BlepCorrection(double t, double step) {
    // Just after the wrap, t / step in [0, 1) gives 2t - t^2 - 1, rising from -1 to 0; just before
    // it, (t - 1) / step in (-1, 0] gives t^2 + 2t + 1, rising from 0 to 1.
    if (t < step) {
      t /= step;
      return t + t - t * t - 1;
    }
    if (t > 1 - step) {
      t = (t - 1) / step;
      return t * t + t + t + 1;
    }
    return 0;
  }
};

struct SineOscillator {
  double Phase = 0;
  double Next(double frequency, double phaseOffset = 0) {
    // Phase is counted in turns in [0, 1), while the offset is in radians; BellSample uses the
    // offset for phase modulation.
    double value = Sine(2 * Pi * Phase + phaseOffset);
    Phase = Fraction(Phase + frequency / SynthRate);
    return value;
  }
};

struct LowPass {
  double State = 0;
  double Next(double input, double coefficient) {
    // A one-pole smoother: the coefficient is the share of the gap closed per frame, so smaller
    // values remove more highs; the snare and hat subtract its output from its input to keep only
    // the highs.
    State += (input - State) * coefficient;
    return State;
  }
};

struct TwoPoleLowPass {
  LowPass First;
  LowPass Second;
  double Next(double input, double coefficient) {
    // Two stages in series with the same coefficient give a steeper high cut than one stage.
    return Second.Next(First.Next(input, coefficient), coefficient);
  }
};

// `seconds` of a voice, called once per frame with the frame's time.
template <typename Voice>
Signal Synthesise(double seconds, Voice voice) {
  // Frames truncates seconds * SynthRate; e.g. 1.6 s gives 70560 frames.
  Signal signal(Frames(seconds));
  for (std::size_t i = 0; i < signal.size(); i++) signal[i] = voice(Seconds(i));
  return signal;
}

std::vector<std::int16_t> ToPcm16(const Signal& signal) {
  // Scales the signal so its loudest frame becomes ±31000, under the int16 limit of 32767; the
  // 1e-9 floor keeps a silent signal from dividing by zero.
  double peak = 1e-9;
  for (double value : signal) peak = std::max(peak, std::fabs(value));
  std::vector<std::int16_t> pcm;
  pcm.reserve(signal.size());
  for (double value : signal) pcm.push_back(static_cast<std::int16_t>(std::nearbyint(value / peak * 31000)));
  return pcm;
}

mo3::Sample MakeSample(const char* name, std::uint32_t c5Rate, const Signal& signal) {
  mo3::Sample sample;
  sample.Name = name;
  sample.C5Rate = c5Rate;
  sample.Frames = ToPcm16(signal);
  return sample;
}

// Blends the last `fade` frames before `loopEnd` into the frames before `loopStart`, so the loop
// wraps without a click.
void CrossfadeLoop(Signal& signal, std::size_t loopStart, std::size_t loopEnd, std::size_t fade) {
  // The frames just before loopEnd fade toward the frames just before loopStart, so the sound
  // arriving at the wrap matches the sound arriving at loopStart; fade must not exceed loopStart.
  // The resize drops anything after loopEnd.
  for (std::size_t i = 0; i < fade; i++) {
    double t = static_cast<double>(i) / static_cast<double>(fade);
    double& end = signal[loopEnd - fade + i];
    end = end * (1 - t) + signal[loopStart - fade + i] * t;
  }
  signal.resize(loopEnd);
}

}  // namespace

mo3::Sample KickSample() {
  SineOscillator body;
  Noise click;
  return MakeSample("kick", SynthRate, Synthesise(0.35, [&](double t) {
    // The pitch falls cubically from 166 Hz to 46 Hz within 0.11 s, and the noise click lasts 4
    // ms.
    double frequency = 46 + 120 * Decay(t, 0.11, 3);
    return body.Next(frequency) * Decay(t, 0.35, 2) + click.Next() * Decay(t, 0.004, 1) * 0.5;
  }));
}

mo3::Sample SnareSample() {
  SineOscillator tone;
  Noise noise;
  LowPass smoothing;
  return MakeSample("snare", SynthRate, Synthesise(0.22, [&](double t) {
    double hiss = noise.Next();
    // Noise minus its smoothed copy leaves the bright part; a 185 Hz tone adds body for 70 ms.
    double bright = hiss - smoothing.Next(hiss, 0.08);
    return bright * Decay(t, 0.22, 3) + tone.Next(185) * Decay(t, 0.07, 2) * 0.7;
  }));
}

mo3::Sample HatSample() {
  Noise noise;
  LowPass smoothing;
  return MakeSample("hat", SynthRate, Synthesise(0.07, [&](double t) {
    double hiss = noise.Next();
    // A larger coefficient than the snare's makes the smoother follow more of the noise, so the
    // difference keeps only the highest part.
    return (hiss - smoothing.Next(hiss, 0.45)) * Decay(t, 0.07, 4);
  }));
}

mo3::Sample BassSample() {
  Saw saw;
  Saw sub;
  TwoPoleLowPass filter;
  Signal signal = Synthesise(1.6, [&](double t) {
    // The sub saw an octave down is squared to ±0.35; the filter opens at 0.135 and closes toward
    // 0.015 over 0.25 s, which gives the pluck.
    double raw = saw.Next(C3) * 0.7 + (sub.Next(C3 / 2) > 0 ? 0.35 : -0.35);
    double tone = filter.Next(raw, 0.015 + 0.12 * Decay(t, 0.25, 2));
    return tone * Attack(t, 0.004) * (0.35 + 0.65 * Decay(t, 0.3, 1)) * Decay(t, 1.6, 1);
  });
  return MakeSample("bass", SynthRate * 4, signal);  // C-3 sounds at C-5 minus two octaves
}

mo3::Sample PadSample() {
  // Three saws near C5 beat slowly against each other, and the fourth, an octave lower, adds
  // weight.
  constexpr double Detune[] = {1.0, 1.0046, 0.9953, 0.5};
  constexpr double Level[] = {0.5, 0.45, 0.45, 0.35};
  constexpr double LoopStart = 0.6;
  constexpr double LoopEnd = 2.2;
  Saw saws[4];
  TwoPoleLowPass filter;
  Signal signal = Synthesise(LoopEnd, [&](double t) {
    double raw = 0;
    for (int v = 0; v < 4; v++) raw += saws[v].Next(C5 * Detune[v]) * Level[v];
    return filter.Next(raw, 0.09 + 0.02 * Sine(2 * Pi * 0.7 * t)) * Attack(t, 0.25);
  });
  // The loop from 0.6 s to 2.2 s starts after the 0.25 s attack, and the 0.4 s crossfade ends at
  // LoopEnd, which is also the signal's length.
  CrossfadeLoop(signal, Frames(LoopStart), Frames(LoopEnd), Frames(0.4));
  mo3::Sample sample = MakeSample("pad", SynthRate, signal);
  sample.Loop = true;
  sample.LoopStart = static_cast<std::uint32_t>(Frames(LoopStart));
  sample.LoopEnd = static_cast<std::uint32_t>(Frames(LoopEnd));
  return sample;
}

mo3::Sample LeadSample() {
  Saw saw;
  Saw saw2;
  LowPass filter;
  Signal signal = Synthesise(1.1, [&](double t) {
    // A vibrato of ±0.4% at 5.5 Hz fades in over 0.3 s, starting 0.15 s after onset; the second
    // saw is 0.3% sharp.
    double vibrato = 1 + 0.004 * Sine(2 * Pi * 5.5 * t) * Attack(t - 0.15 > 0 ? t - 0.15 : 0, 0.3);
    double raw = saw.Next(C6 * vibrato) + saw2.Next(C6 * vibrato * 1.003) * 0.6;
    return filter.Next(raw, 0.08 + 0.3 * Decay(t, 0.35, 2)) * Attack(t, 0.006) * Decay(t, 1.1, 2);
  });
  return MakeSample("lead", SynthRate / 2, signal);  // C-6 sounds at C-5 plus an octave
}

mo3::Sample BellSample() {
  SineOscillator carrier;
  SineOscillator modulator;
  Signal signal = Synthesise(0.8, [&](double t) {
    double index = 1.8 * Decay(t, 0.25, 2);
    // The modulator, at twice the carrier's frequency, shifts the carrier's phase by up to 1.8
    // radians, and that depth decays within 0.25 s, so the brightness fades before the volume
    // does.
    return carrier.Next(C6, index * modulator.Next(C6 * 2)) * Attack(t, 0.003) * Decay(t, 0.8, 3);
  });
  return MakeSample("bell", SynthRate / 2, signal);
}

}  // namespace demo
