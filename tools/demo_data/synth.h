// The instruments of the tune: samples synthesised from oscillators, noise and envelopes.
#pragma once
#include "mo3_writer.h"

namespace demo {

constexpr int SynthRate = 44100;

// Pitched samples sound their base note when played at these notes (IT-style, 60 = C-5).
mo3::Sample KickSample();
mo3::Sample SnareSample();
mo3::Sample HatSample();
mo3::Sample BassSample();  // pluck, base C-3
mo3::Sample PadSample();   // looped, base C-5
mo3::Sample LeadSample();  // pluck, base C-6
mo3::Sample BellSample();  // soft bell for arpeggios, base C-6

}  // namespace demo
