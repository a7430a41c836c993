// The bundled songs: the committed files are exactly what the generator
// writes, two independent loaders read them alike, they play for the right
// time at the disk's loudness without clipping, and no two songs share a
// sound or a drum pattern.
#include <gtest/gtest.h>
#include <xmp.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <libopenmpt/libopenmpt.hpp>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "tools/songgen/song_book.h"
#include "tools/songgen/song_file.h"
#include "tools/songgen/song_measure.h"

namespace {

using songgen::Song;

// Reads a committed song file whole, as raw bytes, from the directory named by OMBREL_MUSICDAT. A
// file that cannot be opened gives an empty vector, so the checks below fail on size instead of
// throwing.
std::vector<std::uint8_t> ReadCommitted(const std::string& fileName) {
  std::ifstream in(std::string(OMBREL_MUSICDAT) + "/" + fileName, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Labels a song in failure messages as "title (fileName)", so a failure names both the song and
// the file to regenerate.
std::string Describe(const Song& song) { return std::string(song.title) + " (" + song.fileName + ")"; }

// The comparison is of whole vectors, so the book must list these files in exactly this order, not
// merely hold the same set.
TEST(Songs, BookHoldsTheEightFilesOfTheMenu) {
  const std::vector<std::string> expected = {"alabaste.xm", "brain.xm", "drainbow.xm", "fbeatles.xm",
                                             "intros.xm",   "sweet.xm", "yeah.xm",     "yellow.xm"};
  std::vector<std::string> actual;
  for (const Song& song : songgen::SongBook()) actual.emplace_back(song.fileName);
  EXPECT_EQ(actual, expected);
}

TEST(Songs, CommittedFilesMatchTheGenerator) {
  for (const Song& song : songgen::SongBook()) {
    const std::vector<std::uint8_t> generated = songgen::MakeSongFile(song);
    const std::vector<std::uint8_t> committed = ReadCommitted(song.fileName);
    // The sizes are compared on their own first, so that a stale file gets the hint to regenerate.
    EXPECT_EQ(generated.size(), committed.size()) << Describe(song) << ": regenerate with songgen MUSICDAT";
    // EXPECT_TRUE over == is used rather than EXPECT_EQ, so that a mismatch does not print both
    // byte vectors.
    EXPECT_TRUE(generated == committed) << Describe(song) << " differs from what the generator writes";
  }
}

TEST(Songs, HeaderCarriesTitleTrackerAndVersion) {
  for (const Song& song : songgen::SongBook()) {
    const std::vector<std::uint8_t> bytes = ReadCommitted(song.fileName);
    // The version field sits at offsets 58 and 59, so 60 bytes is the least that the indexing
    // below reads.
    ASSERT_GE(bytes.size(), 60u) << Describe(song);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 17), "Extended Module: ") << Describe(song);
    // The title field starts at offset 17, right after the 17-byte ID text. It is read up to its
    // first zero byte and must equal the title cut to 20 characters.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[17])), std::string(song.title).substr(0, 20))
        << Describe(song);
    // << binds tighter than |, so byte 58 is the low byte and byte 59 the high one: 0x0104 is
    // stored as 0x04 then 0x01.
    EXPECT_EQ(bytes[58] | bytes[59] << 8, 0x0104) << Describe(song);
    openmpt::module module(bytes);
    // libopenmpt must read back the full title and the generator's tracker name.
    EXPECT_EQ(module.get_metadata("title"), song.title) << Describe(song);
    EXPECT_EQ(module.get_metadata("tracker"), songgen::kTrackerName) << Describe(song);
  }
}

// Tears down a libxmp context by releasing its loaded module first and only then freeing the
// context.
struct XmpContextDeleter {
  void operator()(xmp_context c) const {
    xmp_release_module(c);
    xmp_free_context(c);
  }
};

TEST(Songs, LibopenmptAndLibxmpAgree) {
  for (const Song& song : songgen::SongBook()) {
    std::vector<std::uint8_t> bytes = ReadCommitted(song.fileName);
    openmpt::module openmpt(bytes);

    // xmp_context is a pointer type, so the unique_ptr holds its pointee. The deleter then runs on
    // every exit, including the early return of a failed ASSERT_EQ.
    std::unique_ptr<std::remove_pointer_t<xmp_context>, XmpContextDeleter> xmp(xmp_create_context());
    // libxmp takes the length as a long, hence the cast from size_t.
    ASSERT_EQ(xmp_load_module_from_memory(xmp.get(), bytes.data(), static_cast<long>(bytes.size())), 0)
        << Describe(song) << " does not load in libxmp";
    xmp_module_info info{};
    xmp_get_module_info(xmp.get(), &info);

    EXPECT_EQ(info.mod->chn, openmpt.get_num_channels()) << Describe(song) << ": channels";
    // libxmp's XM loader appends one blank pattern of its own for orders that
    // name a missing pattern, so it counts one more than the file holds.
    EXPECT_EQ(info.mod->pat - 1, openmpt.get_num_patterns()) << Describe(song) << ": patterns";
    // The order lists must be equally long, and so must the instrument counts compared next.
    EXPECT_EQ(info.mod->len, openmpt.get_num_orders()) << Describe(song) << ": order length";
    EXPECT_EQ(info.mod->ins, openmpt.get_num_instruments()) << Describe(song) << ": instruments";
    // Both players time the pass up to the loop alike, within a beat.
    const double xmpSeconds = info.seq_data[0].duration / 1000.0;
    // libxmp reports the first sequence's duration in milliseconds, hence the division by 1000
    // before comparing with libopenmpt's seconds.
    EXPECT_NEAR(xmpSeconds, openmpt.get_duration_seconds(), 0.5) << Describe(song) << ": duration";
  }
}

TEST(Songs, PlayTwoToFourMinutesAtTheDiskLoudnessUnclipped) {
  // The table is printed for every song before any check, so a passing run still shows each song's
  // measured figures.
  std::printf("%-20s %7s %7s %3s %4s %6s %7s %7s %5s %7s\n", "song", "length", "loop", "ch", "pat", "fx/s", "LUFS",
              "dBTP", "LRA", ">5kHz");
  for (const Song& song : songgen::SongBook()) {
    const songgen::SongLevels l = songgen::MeasureSong(ReadCommitted(song.fileName));
    std::printf("%-20s %6.1fs %6.1fs %3d %4d %6.1f %7.2f %7.2f %5.1f %6.1fdB\n", song.title, l.seconds, l.loopSeconds,
                l.channels, l.patterns, l.effectsPerSecond, l.loudness, l.truePeakDb, l.loudnessRange, l.highShareDb);
    // Each song must last between 120 and 240 seconds. Its integrated loudness must lie within 1
    // LU of the target. Its true peak must stay under -1 dBTP and its sample peak under full
    // scale.
    EXPECT_GE(l.seconds, 120.0) << Describe(song);
    EXPECT_LE(l.seconds, 240.0) << Describe(song);
    EXPECT_NEAR(l.loudness, songgen::kTargetLoudness, 1.0) << Describe(song) << ": integrated loudness in LUFS";
    EXPECT_LT(l.truePeakDb, -1.0) << Describe(song) << ": true peak in dBTP";
    EXPECT_LT(l.peak, 1.0) << Describe(song) << ": clips";
  }
}

// The role of each instrument number of a composed song.
std::vector<songgen::Role> InstrumentRoles(const Song& song) {
  std::vector<songgen::Role> roles;
  // A role slot with an empty name has no instrument. Entry i of the result is therefore the role
  // of instrument number i+1. For example, if only slots 0 and 2 are named, instrument 1 has role
  // 0 and instrument 2 has role 2.
  for (std::size_t r = 0; r < songgen::kRoleCount; ++r) {
    if (song.instruments[r].name[0] != '\0') roles.push_back(static_cast<songgen::Role>(r));
  }
  return roles;
}

// Every bar of drums a song plays: each drum channel's line of hits, one
// character per row naming the drum, and all the song's drum lines of the
// bar together.
struct DrumBars {
  std::set<std::string> lines;
  std::set<std::string> bars;
};

DrumBars DrumBarsOf(const Song& song, const songgen::Module& module) {
  const std::vector<songgen::Role> channels = songgen::ChannelRoles(song);
  const std::vector<songgen::Role> instruments = InstrumentRoles(song);
  DrumBars found;
  for (const songgen::Pattern& pattern : module.patterns) {
    // Patterns are scanned in whole bars. With 16 rows per bar, a 64-row pattern gives bars at
    // rows 0, 16, 32 and 48, and a trailing part-bar is never read.
    for (int bar = 0; bar + song.rowsPerBar <= pattern.rows; bar += song.rowsPerBar) {
      std::string all;
      for (int c = 0; c < pattern.channels; ++c) {
        // Channels are looked up by number in the song's channel roles, and only drum channels
        // count.
        if (!songgen::IsDrum(channels[static_cast<std::size_t>(c)])) continue;
        std::string line(static_cast<std::size_t>(song.rowsPerBar), '.');
        int hits = 0;
        for (int r = 0; r < song.rowsPerBar; ++r) {
          const songgen::Cell& cell = pattern.at(bar + r, c);
          if (cell.instrument == 0) continue;
          // Each hit is marked with 'A' plus its instrument's role number, so role 3 shows as 'D'.
          // Instrument numbers start at 1, hence the minus one.
          line[static_cast<std::size_t>(r)] =
              static_cast<char>('A' + static_cast<int>(instruments[cell.instrument - 1u]));
          ++hits;
        }
        // A lone crash or a plain backbeat is common ground, not a pattern.
        if (hits >= 3) found.lines.insert(line);
        // A silent channel adds nothing to the bar. Each sounding line ends in '|', so a bar is
        // its sounding lines in channel order.
        if (hits > 0) all += line + "|";
      }
      // Bars in which no drum plays are not recorded, so a drumless song ends with an empty set.
      if (!all.empty()) found.bars.insert(all);
    }
  }
  return found;
}

TEST(Songs, NoTwoSongsShareAnInstrumentSampleOrADrumPattern) {
  // Each map keeps the first song that owned a sample, line or bar, because emplace leaves an
  // existing entry alone. A repeat is only allowed within the same song. Samples are keyed by
  // their whole data, so only identical samples collide.
  std::map<std::vector<std::int16_t>, std::string> sampleOwner;
  std::map<std::string, std::string> lineOwner, barOwner;
  for (const Song& song : songgen::SongBook()) {
    // The check runs on freshly composed modules, not on the committed files.
    const songgen::Module module = songgen::Compose(song);
    for (const songgen::Instrument& instrument : module.instruments) {
      const auto [at, added] = sampleOwner.emplace(instrument.sample.data, song.title);
      EXPECT_TRUE(added || at->second == song.title)
          << song.title << "'s " << instrument.name << " has the same sample as an instrument of " << at->second;
    }
    const DrumBars drums = DrumBarsOf(song, module);
    EXPECT_FALSE(drums.bars.empty()) << song.title << " plays no drums";
    for (const std::string& line : drums.lines) {
      const auto [at, added] = lineOwner.emplace(line, song.title);
      EXPECT_TRUE(added || at->second == song.title)
          << song.title << " and " << at->second << " share the drum line " << line;
    }
    for (const std::string& bar : drums.bars) {
      const auto [at, added] = barOwner.emplace(bar, song.title);
      EXPECT_TRUE(added || at->second == song.title)
          << song.title << " and " << at->second << " share the drum bar " << bar;
    }
  }
}

TEST(Songs, ComposeRejectsMalformedSongsWithTheSectionNamed) {
  struct Case {
    const char* name;
    const char* chords;
    std::string lead;
    const char* expected;  // Empty when the song composes.
  };
  // The number after a note's colon counts rows: "C5:4 D5:4" lasts 4 + 4 = 8 rows against the 64
  // that four chords need. The fourth held 16 rows is rejected, while the one held 4 rows, or
  // marked with '*', composes.
  const Case cases[] = {
      {"seventeen bars", "C C C C C C C C C C C C C C C C C", "", "section 1: needs 1 to 16 bars of chords, has 17"},
      {"unknown chord", "C F Gx7 C", "", "section 1: \"Gx7\" is a chord of unknown kind"},
      {"short melody", "C F G C", "C5:4 D5:4", "section 1: a melody must last 64 rows, this one lasts 8"},
      {"bad note", "C F G C", "H5:64", "section 1: \"H5:64\" is not a note"},
      {"bar line inside a bar", "C F G C", "C5:8 | C5:56", "section 1: a bar line falls inside bar 1"},
      {"fourth held over a major chord", "C F G C", "F5:16 | A5:16 | B5:16 | C6:16",
       "section 1: the lead's F5 in bar 1 rubs against its chord for longer than a beat; mark it '*' if the colour is "
       "meant"},
      {"the same fourth as a passing note", "C F G C", "F5:4 E5:12 | A5:16 | B5:16 | C6:16", ""},
      {"the same fourth meant as colour", "C F G C", "F5:16* | A5:16 | B5:16 | C6:16", ""},
  };
  for (const Case& c : cases) {
    // The test works on a copy of the first song, with a single section that is also its loop.
    // Every other setting comes from the book.
    Song song = songgen::SongBook().front();
    song.sections = {{.chords = c.chords, .lead = c.lead}};
    song.loopSection = 0;
    try {
      songgen::Compose(song);
      EXPECT_STREQ("", c.expected) << c.name << ": composed without complaint";
    } catch (const std::invalid_argument& fault) {
      // The message must match exactly. Any exception that is not invalid_argument escapes and
      // fails the test.
      EXPECT_EQ(std::string(fault.what()), c.expected) << c.name;
    }
  }
}

}  // namespace
