/*
 * Turns an InstrumentSpec into an XM Instrument with a 16-bit sample, picking a renderer by the
 * spec's sound. RenderTone analyses band-limited harmonics (Harmonics), shapes them into a bright
 * and a dark wavetable (FilteredTable) and crossfades them into a loop of whole cycles. RenderBell
 * sums decaying inharmonic sines, and RenderDrum shapes seeded noise and swept sines through
 * Biquad filters. Each renderer returns frames, their rate and loop bounds in a Rendered, which
 * Finish fades and normalises and Tune turns into relativeNote and finetune. With seeded noise,
 * the same spec always yields the same sample.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "tools/songgen/synth.h"

namespace songgen {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr int kTableSize = 4096;
constexpr double kBandTopHz = 18000.0;  // Highest harmonic kept at the highest note.
constexpr double kPeak = 0.93;          // Samples peak a little below full scale.
constexpr double kEdgeFadeSeconds = 0.003;

// XM note 58 is A-4 at 440 Hz, and the default root 49 is C-4, 440*2^(-9/12) ≈ 261.63 Hz.
double NoteHz(int note) { return 440.0 * std::pow(2.0, (note - 58) / 12.0); }

// A deterministic noise source, so that every run writes the same bytes.
class Noise {
 public:
  explicit Noise(std::uint32_t seed) : state_(seed == 0 ? 1u : seed) {}
  double next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<double>(state_) / 2147483648.0 - 1.0;
  }

 private:
  std::uint32_t state_;
};

// The usual second-order sections (low, high and band pass).
class Biquad {
 public:
  enum class Kind { LowPass, HighPass, BandPass };
  // Coefficients are divided by a0 up front so filtering needs no division; the band pass has
  // unity gain at its centre.
  Biquad(Kind kind, double hz, double q, double rate) {
    const double w = kTwoPi * hz / rate;
    const double alpha = std::sin(w) / (2.0 * q);
    const double c = std::cos(w);
    double b0 = 0, b1 = 0, b2 = 0;
    switch (kind) {
      case Kind::LowPass:
        b0 = (1 - c) / 2;
        b1 = 1 - c;
        b2 = b0;
        break;
      case Kind::HighPass:
        b0 = (1 + c) / 2;
        b1 = -(1 + c);
        b2 = b0;
        break;
      case Kind::BandPass:
        b0 = alpha;
        b1 = 0;
        b2 = -alpha;
        break;
    }
    const double a0 = 1 + alpha;
    b0_ = b0 / a0;
    b1_ = b1 / a0;
    b2_ = b2 / a0;
    a1_ = -2 * c / a0;
    a2_ = (1 - alpha) / a0;
  }
  // The last two inputs and outputs live in the object, so every filter stage needs its own
  // instance, starting from silence.
  double operator()(double x) {
    const double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
    x2_ = x1_;
    x1_ = x;
    y2_ = y1_;
    y1_ = y;
    return y;
  }

 private:
  double b0_, b1_, b2_, a1_, a2_;
  double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// Harmonic amplitudes of the basic waves (index 0 is the fundamental).
double WaveHarmonic(Wave wave, int n) {
  const bool odd = n % 2 == 1;
  switch (wave) {
    case Wave::Saw: return 1.0 / n;
    case Wave::Square: return odd ? 1.0 / n : 0.0;
    // sin(πn/4) is zero at every multiple of 4, so those harmonics are missing; Pulse12 likewise
    // drops every eighth.
    case Wave::Pulse: return std::sin(std::numbers::pi * n * 0.25) / n;  // 25 % duty.
    // Odd harmonics alternate in sign and fall as 1/n², giving 1, -1/9, 1/25 and so on.
    case Wave::Triangle: return odd ? ((n / 2) % 2 == 0 ? 1.0 : -1.0) / (n * n) : 0.0;
    case Wave::Sine: return n == 1 ? 1.0 : 0.0;
    case Wave::Organ:
      return n == 1 ? 1.0 : n == 2 ? 0.6 : n == 3 ? 0.45 : n == 4 ? 0.3 : n == 6 ? 0.2 : n == 8 ? 0.15 : 0.0;
    case Wave::Hollow: return odd ? 1.0 / n : 0.25 / n;                     // Between square and saw.
    case Wave::Pulse12: return std::sin(std::numbers::pi * n * 0.125) / n;  // 12.5 % duty, thin and nasal.
    case Wave::Fm: return n == 1 ? 1.0 : 0.0;                               // Replaced by the analysed FM cycle.
  }
  return 0.0;
}

using Table = std::vector<double>;

Table TableFromHarmonics(const std::vector<double>& amplitudes) {
  Table table(kTableSize + 1, 0.0);  // One guard point for interpolation.
  // amplitudes[h] belongs to harmonic h+1; silent harmonics are skipped.
  for (std::size_t h = 0; h < amplitudes.size(); ++h) {
    if (amplitudes[h] == 0.0) continue;
    for (int i = 0; i < kTableSize; ++i) {
      table[static_cast<std::size_t>(i)] +=
          amplitudes[h] * std::sin(kTwoPi * static_cast<double>((h + 1) * static_cast<std::size_t>(i)) / kTableSize);
    }
  }
  // The guard copies the first point so Lookup can read index+1 at the last slot without wrapping.
  table[kTableSize] = table[0];
  return table;
}

// Harmonics of the wave after the overdrive, cut at `count` so the fuzz stays
// band-limited: the shaped cycle is analysed and only the harmonics kept.
std::vector<double> Harmonics(const InstrumentSpec& design, int count) {
  const double drive = design.drive;
  std::vector<double> amplitudes(static_cast<std::size_t>(count));
  for (int n = 1; n <= count; ++n) amplitudes[static_cast<std::size_t>(n - 1)] = WaveHarmonic(design.wave, n);
  // A clean non-FM wave needs no analysis because its amplitudes are already cut at count.
  if (drive <= 0.0 && design.wave != Wave::Fm) return amplitudes;
  Table cycle = TableFromHarmonics(amplitudes);
  if (design.wave == Wave::Fm) {
    // Phase modulation by a whole-numbered harmonic keeps the cycle odd and periodic.
    for (int i = 0; i <= kTableSize; ++i) {
      const double x = kTwoPi * i / kTableSize;
      cycle[static_cast<std::size_t>(i)] = std::sin(x + design.fmIndex * std::sin(design.fmRatio * x));
    }
  }
  if (drive > 0.0) {
    // Dividing by tanh(drive) keeps a full-scale ±1 input at ±1 after shaping.
    const double norm = std::tanh(drive);
    for (double& v : cycle) v = std::tanh(drive * v) / norm;
  }
  // The wave and the shaper are both odd functions, so only sine terms remain.
  for (int n = 1; n <= count; ++n) {
    double sum = 0.0;
    for (int i = 0; i < kTableSize; ++i)
      sum += cycle[static_cast<std::size_t>(i)] * std::sin(kTwoPi * n * i / kTableSize);
    // Projecting onto sin(n x) and scaling by 2/N recovers harmonic n. Everything above count is
    // dropped, which keeps the overdrive from aliasing.
    amplitudes[static_cast<std::size_t>(n - 1)] = 2.0 * sum / kTableSize;
  }
  return amplitudes;
}

Table FilteredTable(const std::vector<double>& harmonics, double cutoff, double resonance) {
  std::vector<double> shaped(harmonics.size());
  for (std::size_t h = 0; h < harmonics.size(); ++h) {
    // cutoff counts harmonics, not Hz, so the colour follows the note. For example, cutoff 8 and
    // harmonic 16 give ratio 2 and gain 1/sqrt(17) ≈ 0.24.
    const double ratio = static_cast<double>(h + 1) / cutoff;
    // A narrow Gaussian bump on the cutoff harmonic; at the cutoff itself the gain is (1 +
    // resonance)/sqrt(2).
    const double peak = 1.0 + resonance * std::exp(-(ratio - 1.0) * (ratio - 1.0) / 0.04);
    shaped[h] = peak * harmonics[h] / std::sqrt(1.0 + ratio * ratio * ratio * ratio);  // 12 dB per octave.
  }
  return TableFromHarmonics(shaped);
}

double Lookup(const Table& table, double phase) {
  // Subtracting the floor wraps any phase, even one far past 1, into [0, 1) before scaling.
  const double position = (phase - std::floor(phase)) * kTableSize;
  const auto index = static_cast<std::size_t>(position);
  const double fraction = position - static_cast<double>(index);
  return table[index] + (table[index + 1] - table[index]) * fraction;
}

// Sets the tuning so that `rootNote` plays the sample at `rate` frames per second.
void Tune(Sample& sample, double rate, int rootNote) {
  // XM plays a sample at 8363 Hz on note 49, so this is the rate's distance from that in
  // semitones, less the root's distance from 49. For example, 44100 Hz at root 49 gives 28.78, so
  // relativeNote is 29 and finetune is round(-0.22*128) = -28.
  const double semitones = 12.0 * std::log2(rate / 8363.0) - (rootNote - 49);
  const double whole = std::round(semitones);
  sample.relativeNote = static_cast<std::int8_t>(whole);
  sample.finetune = static_cast<std::int8_t>(std::clamp(std::round((semitones - whole) * 128.0), -128.0, 127.0));
}

// The per-frame multiplier whose power secondsTo60dB*rate equals 0.001, which is -60 dB.
double DecayFactor(double secondsTo60dB, double rate) { return std::exp(std::log(0.001) / (secondsTo60dB * rate)); }

struct Rendered {
  std::vector<double> frames;
  double rate = 44100.0;
  std::size_t loopStart = 0;
  std::size_t loopLength = 0;
};

Rendered RenderTone(const InstrumentSpec& design) {
  const double rootHz = NoteHz(design.rootNote);
  // A cycle spans a whole number of frames, at least 8, and the rate is adjusted to match. Root 49
  // gives 44100/261.63 ≈ 168.6, so the period is 169 and the rate ≈ 44215 Hz; Tune then restores
  // the pitch.
  const double period = std::max(8.0, std::round(design.sampleRate / rootHz));
  Rendered out;
  out.rate = period * rootHz;
  const double topHz = NoteHz(design.topNote);
  // Playing above the root raises every harmonic: at the top note the highest
  // one kept still lies below the band top.
  const int harmonicCount = std::clamp(static_cast<int>(kBandTopHz / topHz), 1, kTableSize / 4);
  const std::vector<double> harmonics = Harmonics(design, harmonicCount);
  const Table bright = FilteredTable(harmonics, design.brightStart, design.resonance);
  const Table dark = FilteredTable(harmonics, design.brightEnd, design.resonance);

  // The defaults give 0.25 s at 261.63 Hz, which rounds to 65 cycles, or 65*169 = 10985 loop
  // frames.
  const double cycles = std::max(1.0, std::round(design.loopSeconds * rootHz));
  const double loopFrames = cycles * period;
  const std::size_t attack = static_cast<std::size_t>(std::round(design.attackSeconds * out.rate));
  const std::size_t length = design.looped ? attack + static_cast<std::size_t>(loopFrames)
                                           : static_cast<std::size_t>(std::round(design.decaySeconds * out.rate));
  // Every oscillator runs a whole number of cycles over the loop.
  std::vector<double> increments;
  for (const Oscillator& osc : design.oscillators) {
    // Rounding makes each oscillator finish whole cycles in the loop, so a tiny detune vanishes: 5
    // cents on 65 cycles gives 65.19, back to 65, while +1200 cents gives 130.
    increments.push_back(std::max(1.0, std::round(cycles * std::pow(2.0, osc.cents / 1200.0))) / loopFrames);
  }
  const double brightFrames = std::max(1.0, design.brightSeconds * out.rate);
  // settle is the exponential's value where the attack ends, so the rescaled weight w reaches
  // exactly 0 there. The loop then reads only the dark table and repeats without a seam.
  const double settle = design.looped && attack > 0 ? std::exp(-static_cast<double>(attack) / brightFrames) : 0.0;
  // Looped tones hold their level, while one-shots fall to -60 dB by their last frame.
  const double decay = design.looped ? 1.0 : DecayFactor(design.decaySeconds, out.rate);
  double amplitude = 1.0;
  out.frames.resize(length);
  for (std::size_t i = 0; i < length; ++i) {
    const bool inLoop = design.looped && i >= attack;
    const double w =
        inLoop ? 0.0 : std::max(0.0, (std::exp(-static_cast<double>(i) / brightFrames) - settle) / (1.0 - settle));
    double v = 0.0;
    for (std::size_t o = 0; o < increments.size(); ++o) {
      // Oscillators start at spread phases so their peaks do not line up.
      const double phase = 0.1375 * static_cast<double>(o) + increments[o] * static_cast<double>(i);
      v += design.oscillators[o].gain * (w * Lookup(bright, phase) + (1.0 - w) * Lookup(dark, phase));
    }
    out.frames[i] = v * amplitude;
    amplitude *= decay;
  }
  if (design.looped) {
    out.loopStart = attack;
    out.loopLength = length - attack;
  }
  return out;
}

// A bell: partials at inharmonic ratios, the higher ones dying sooner.
Rendered RenderBell(const InstrumentSpec& design) {
  struct Partial {
    double ratio, gain, decayShare;
  };
  constexpr Partial kPartials[] = {{1.0, 1.0, 1.0},   {2.0, 0.45, 0.6},    {2.756, 0.35, 0.4},
                                   {4.07, 0.2, 0.25}, {5.404, 0.12, 0.18}, {8.93, 0.05, 0.1}};
  Rendered out;
  out.rate = design.sampleRate;
  const double rootHz = NoteHz(design.rootNote);
  // This ratio is how far the highest played note transposes the sample. Partials pushed past
  // kBandTopHz at that note are skipped.
  const double topRatio = NoteHz(design.topNote) / rootHz;
  const auto length = static_cast<std::size_t>(design.decaySeconds * out.rate);
  out.frames.assign(length, 0.0);
  for (const Partial& p : kPartials) {
    if (rootHz * p.ratio * topRatio > kBandTopHz) continue;
    // A partial's decay time is its share of decaySeconds, so the one at share 0.1 dies ten times
    // sooner than the fundamental.
    const double factor = DecayFactor(design.decaySeconds * p.decayShare, out.rate);
    double amplitude = p.gain;
    for (std::size_t i = 0; i < length; ++i) {
      out.frames[i] += amplitude * std::sin(kTwoPi * rootHz * p.ratio * static_cast<double>(i) / out.rate);
      amplitude *= factor;
    }
  }
  return out;
}

Rendered RenderDrum(const InstrumentSpec& design) {
  Rendered out;
  out.rate = design.sampleRate;
  const double rate = out.rate;
  const auto length = static_cast<std::size_t>(design.decaySeconds * rate);
  out.frames.assign(length, 0.0);
  Noise noise(design.seed);
  const auto seconds = [rate](std::size_t i) { return static_cast<double>(i) / rate; };
  switch (design.sound) {
    case Sound::Kick:
    case Sound::Tom: {
      const bool kick = design.sound == Sound::Kick;
      // Zero or negative fields fall back to built-in values. Drive tests for > 0, so a drive of 0
      // still shapes at 1.6, whereas a click of 0 is kept.
      const double endHz = design.pitchHz > 0 ? design.pitchHz : (kick ? 46.0 : 110.0);
      const double sweep = design.sweep >= 0 ? design.sweep : kick ? 3.2 : 1.6;
      const double clickShare = design.click >= 0 ? design.click : kick ? 0.5 : 0.2;
      const double drive = design.drive > 0 ? design.drive : 1.6;
      Biquad click(Biquad::Kind::LowPass, design.noiseHz > 0 ? design.noiseHz : 3500.0, 0.7, rate);
      double phase = 0.0;
      for (std::size_t i = 0; i < length; ++i) {
        const double t = seconds(i);
        // The pitch falls from endHz*(1+sweep) toward endHz with a 35 ms time constant, so the
        // defaults run a kick from 193.2 Hz down to 46 Hz. The phase is accumulated so the
        // changing pitch never jumps.
        const double hz = endHz * (1.0 + sweep * std::exp(-t / 0.035));
        phase += hz / rate;
        const double body = std::sin(kTwoPi * phase) * std::exp(-t / (design.decaySeconds * 0.3));
        const double tick = click(noise.next()) * std::exp(-t / 0.004) * clickShare;
        out.frames[i] = std::tanh(drive * body) + tick;
      }
      break;
    }
    case Sound::Snare: {
      const double bodyHz = design.pitchHz > 0 ? design.pitchHz : 190.0;
      Biquad high(Biquad::Kind::HighPass, design.noiseHz > 0 ? design.noiseHz : 1200.0, 0.7, rate);
      Biquad low(Biquad::Kind::LowPass, 9000.0, 0.7, rate);
      const double snap = design.click >= 0 ? design.click : 0.7;
      for (std::size_t i = 0; i < length; ++i) {
        const double t = seconds(i);
        const double body =
            (std::sin(kTwoPi * bodyHz * t) + 0.5 * std::sin(kTwoPi * bodyHz * 1.72 * t)) * std::exp(-t / 0.045);
        const double rattle = low(high(noise.next())) * std::exp(-t / (design.decaySeconds * 0.22));
        out.frames[i] = snap * body + 1.1 * rattle;
      }
      break;
    }
    case Sound::Clap: {
      Biquad band(Biquad::Kind::BandPass, design.noiseHz > 0 ? design.noiseHz : 1300.0, 1.2, rate);
      for (std::size_t i = 0; i < length; ++i) {
        const double t = seconds(i);
        // Three quick bursts, then the room's tail.
        const double burst = t < 0.033 ? std::exp(-std::fmod(t, 0.011) / 0.004) : 0.0;
        const double tail = t >= 0.022 ? std::exp(-(t - 0.022) / (design.decaySeconds * 0.2)) : 0.0;
        out.frames[i] = band(noise.next()) * std::max(burst, tail) * 2.0;
      }
      break;
    }
    case Sound::ClosedHat:
    case Sound::OpenHat:
    case Sound::Crash: {
      const bool crash = design.sound == Sound::Crash;
      const double cut = design.noiseHz > 0 ? design.noiseHz : crash ? 3500.0 : 7000.0;
      Biquad high(Biquad::Kind::HighPass, cut, 0.8, rate);
      // A second high-pass stage in series steepens the cut; it must be a separate instance
      // because each stage keeps its own history.
      Biquad high2(Biquad::Kind::HighPass, cut, 0.8, rate);
      Biquad low(Biquad::Kind::LowPass, crash ? 12000.0 : 15000.0, 0.7, rate);
      const double factor = DecayFactor(design.decaySeconds, rate);
      double amplitude = 1.0;
      for (std::size_t i = 0; i < length; ++i) {
        out.frames[i] = low(high2(high(noise.next()))) * amplitude;
        amplitude *= factor;
      }
      break;
    }
    case Sound::MetalHat: {
      // The six square waves of the old drum machines' cymbals, at
      // unrelated ratios, through a band pass.
      constexpr double kRatios[] = {1.0, 1.4471, 1.6170, 1.9265, 2.5028, 2.6637};
      const double base = design.pitchHz > 0 ? design.pitchHz : 205.0;
      const double centre = design.noiseHz > 0 ? design.noiseHz : 8000.0;
      Biquad band(Biquad::Kind::BandPass, centre, 1.4, rate);
      Biquad high(Biquad::Kind::HighPass, centre * 0.7, 0.7, rate);
      const double factor = DecayFactor(design.decaySeconds, rate);
      double amplitude = 1.0;
      for (std::size_t i = 0; i < length; ++i) {
        double v = 0.0;
        // The sign of each sine makes a square wave, and the six sum to at most ±6, hence the /6.
        for (double ratio : kRatios) v += std::sin(kTwoPi * base * ratio * seconds(i)) >= 0.0 ? 1.0 : -1.0;
        out.frames[i] = high(band(v / 6.0 + 0.15 * noise.next())) * amplitude;
        amplitude *= factor;
      }
      break;
    }
    case Sound::Rim: {
      const double hz = design.pitchHz > 0 ? design.pitchHz : 1700.0;
      Biquad band(Biquad::Kind::BandPass, design.noiseHz > 0 ? design.noiseHz : 2500.0, 2.0, rate);
      for (std::size_t i = 0; i < length; ++i) {
        const double t = seconds(i);
        const double knock = std::sin(kTwoPi * hz * t) * std::exp(-t / (design.decaySeconds * 0.15)) +
                             0.5 * std::sin(kTwoPi * hz * 0.53 * t) * std::exp(-t / (design.decaySeconds * 0.25));
        out.frames[i] = knock + 0.6 * band(noise.next()) * std::exp(-t / 0.006);
      }
      break;
    }
    case Sound::Shaker: {
      Biquad high(Biquad::Kind::HighPass, design.noiseHz > 0 ? design.noiseHz : 5500.0, 0.9, rate);
      Biquad low(Biquad::Kind::LowPass, 13000.0, 0.7, rate);
      const double rise = design.decaySeconds * 0.3;
      for (std::size_t i = 0; i < length; ++i) {
        const double t = seconds(i);
        // Linear rise over the first 30 % of decaySeconds, then an exponential fall.
        const double shape = t < rise ? t / rise : std::exp(-(t - rise) / (design.decaySeconds * 0.2));
        out.frames[i] = low(high(noise.next())) * shape;
      }
      break;
    }
    case Sound::Tone:
    // Synthesise sends these to RenderTone and RenderBell; here they would leave the buffer
    // silent.
    case Sound::Bell: break;
  }
  // Removes any offset the pitch sweep leaves, so nothing thumps.
  Biquad dcBlock(Biquad::Kind::HighPass, 25.0, 0.7, rate);
  for (double& v : out.frames) v = dcBlock(v);
  return out;
}

// Fades the sample's first and, for one-shots, last few milliseconds so a
// note neither starts nor stops with a step, then scales to 16 bits.
std::vector<std::int16_t> Finish(Rendered& r, bool fadeIn, bool fadeOut) {
  // At 44100 Hz the 3 ms fade is 132 frames, ramping up from 0.
  const auto fade = static_cast<std::size_t>(kEdgeFadeSeconds * r.rate);
  const std::size_t n = r.frames.size();
  for (std::size_t i = 0; i < std::min(fade, n); ++i) {
    const double ramp = static_cast<double>(i) / static_cast<double>(fade);
    // Fade-in touches only frames before the loop start, so the looped region keeps its exact
    // join.
    if (fadeIn && (r.loopLength == 0 || i < r.loopStart)) r.frames[i] *= ramp;
    if (fadeOut) r.frames[n - 1 - i] *= ramp;
  }
  // The tiny floor avoids dividing by zero on a silent buffer. The scaling puts the loudest frame
  // at kPeak of full scale, so the spec's volume, not the render level, sets loudness.
  double peak = 1e-9;
  for (double v : r.frames) peak = std::max(peak, std::abs(v));
  std::vector<std::int16_t> data(n);
  for (std::size_t i = 0; i < n; ++i) {
    data[i] = static_cast<std::int16_t>(std::lround(r.frames[i] / peak * kPeak * 32767.0));
  }
  return data;
}

}  // namespace

Instrument Synthesise(const InstrumentSpec& design) {
  Rendered rendered;
  // Drums keep root 49, so they sound at their rendered rate on that note.
  int rootNote = 49;
  switch (design.sound) {
    case Sound::Tone:
      rendered = RenderTone(design);
      rootNote = design.rootNote;
      break;
    case Sound::Bell:
      rendered = RenderBell(design);
      rootNote = design.rootNote;
      break;
    default: rendered = RenderDrum(design); break;
  }
  // Only RenderTone with looped set produces a non-zero loop length.
  const bool looped = rendered.loopLength > 0;
  Instrument instrument;
  instrument.name = design.name;
  instrument.sample.name = design.name;
  // A looped tone starting inside its loop keeps its first cycle intact: the
  // player ramps the note in, and fading would break the loop's join.
  instrument.sample.data = Finish(rendered, !looped || rendered.loopStart > 0, !looped);
  if (looped) {
    instrument.sample.loop = SampleLoop::Forward;
    instrument.sample.loopStart = static_cast<std::uint32_t>(rendered.loopStart);
    instrument.sample.loopLength = static_cast<std::uint32_t>(rendered.loopLength);
  }
  Tune(instrument.sample, rendered.rate, rootNote);
  instrument.sample.volume = static_cast<std::uint8_t>(design.volume);
  instrument.sample.panning = static_cast<std::uint8_t>(design.panning);
  instrument.volumeEnvelope = design.volumeEnvelope;
  instrument.panningEnvelope = design.panningEnvelope;
  instrument.fadeout = static_cast<std::uint16_t>(design.fadeout);
  instrument.vibratoDepth = static_cast<std::uint8_t>(design.vibratoDepth);
  instrument.vibratoRate = static_cast<std::uint8_t>(design.vibratoRate);
  instrument.vibratoSweep = static_cast<std::uint8_t>(design.vibratoSweep);
  return instrument;
}

}  // namespace songgen
