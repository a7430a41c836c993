// The sound output on a PulseAudio server: PulseAudio itself, or PipeWire's
// PulseAudio server, which every current Linux desktop plays through. It is
// used whenever such a server answers and the user has not picked an SDL
// driver (SDL_AUDIODRIVER).
//
// Buffering. The stream keeps a deep queue on the server, 600 ms, so that a
// stall of the whole program (a busy machine, a debugger) of 200 ms leaves no
// gap: the server plays on from its queue. Its latency is adjusted to the
// sink, which then reads no more than 2048 frames (43 ms) ahead of what it
// plays, so that all the rest of the queue can still be rewritten; the
// server asks for the rest in long pieces, about four a second, so that
// neither the program nor the server wakes more often than that for the
// queue.
//
// A song change rewrites the queue. The GUI thread posts its cue to the mixer
// and wakes the output's thread through an eventfd, and returns; it never
// waits on the server. The output's thread asks the server where it reads,
// takes back from the mixer everything queued beyond that place and what the
// sink may still read ahead (Mixer::Rewind), and writes the queue anew from
// there with a seek: first, on its own, a 5 ms fade-out made of the very
// samples that were queued (the mixer remembers them) and the start of the
// new song, then the rest of the old queue's length. A close is the same
// rewrite, into silence. How far the sink reads ahead, and by what quantum,
// is learned from the server's answers for each stream, and again when the
// stream moves to another sink or its attributes change.
//
// The last close (PlayOut) waits until the listener has heard the fade-out,
// by the server's word, and at most as long as the sink's latency needs;
// then the stream is closed with only silence left in its queue.
//
// A lost server. When the server goes away, the song keeps time: the
// output's thread renders it at the pace of the clock, into nowhere, from
// where the listener had heard it. It tries to connect again ten times a
// second, and a new stream on the returning server plays on from the place
// in the song where it would have been. A song change during the loss is
// taken at once, by the clock, and heard from its place once the server is
// back: for the program the output plays on.
//
// Each loss, return and failure is one line on stderr, a note for a report;
// none asks anything of the user.
//
// The parts. What to do, and when, is the queue machine's (queue_machine.h,
// with the figures of queue_plan.h), tested offline; this output carries its
// decisions out: the connection and the stream are the link's
// (pulse_link.h), the thread, its lock and its timers the loop's
// (pulse_loop.h). Everything that touches the server runs on the loop's
// thread; its callbacks render through the mixer and follow the mixer's
// rules. The GUI thread meets it only in the mixer's atomics and the
// eventfd, except at the first connection and the last close, which it
// awaits.
#pragma once

#include <memory>

#include "playback/mixer.h"
#include "playback/sound_output.h"

namespace ombrel {

// An output on the PulseAudio server the environment names (PULSE_SERVER, or
// the user's own), rendering through `mixer`, or null when none answers with
// a working stream within a short while.
std::unique_ptr<SoundOutput> OpenPulseOutput(Mixer& mixer);

}  // namespace ombrel
