// The bundled songs: the committed files are exactly what the generator
// writes, two independent loaders read them alike, and they play for the
// right time at matched, unclipped levels.
#include <gtest/gtest.h>
#include <xmp.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <libopenmpt/libopenmpt.hpp>
#include <memory>
#include <string>

#include "tools/songgen/song_book.h"
#include "tools/songgen/song_measure.h"

namespace {

using songgen::Song;

std::vector<std::uint8_t> ReadCommitted(const std::string& fileName) {
  std::ifstream in(std::string(OMBREL_MUSICDAT) + "/" + fileName, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Describe(const Song& song) { return std::string(song.title) + " (" + song.fileName + ")"; }

TEST(Songs, BookHoldsTheEightFilesOfTheMenu) {
  const std::vector<std::string> expected = {"alabaste.xm", "brain.xm", "drainbow.xm", "fbeatles.xm",
                                             "intros.xm",   "sweet.xm", "yeah.xm",     "yellow.xm"};
  std::vector<std::string> actual;
  for (const Song& song : songgen::SongBook()) actual.emplace_back(song.fileName);
  EXPECT_EQ(actual, expected);
}

TEST(Songs, CommittedFilesMatchTheGenerator) {
  for (const Song& song : songgen::SongBook()) {
    const std::vector<std::uint8_t> generated = songgen::WriteXm(songgen::Compose(song));
    const std::vector<std::uint8_t> committed = ReadCommitted(song.fileName);
    EXPECT_EQ(generated.size(), committed.size()) << Describe(song) << ": regenerate with songgen MUSICDAT";
    EXPECT_TRUE(generated == committed) << Describe(song) << " differs from what the generator writes";
  }
}

TEST(Songs, HeaderCarriesTitleTrackerAndVersion) {
  for (const Song& song : songgen::SongBook()) {
    const std::vector<std::uint8_t> bytes = ReadCommitted(song.fileName);
    ASSERT_GE(bytes.size(), 60u) << Describe(song);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 17), "Extended Module: ") << Describe(song);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[17])), std::string(song.title).substr(0, 20)) << Describe(song);
    EXPECT_EQ(bytes[58] | bytes[59] << 8, 0x0104) << Describe(song);
    openmpt::module module(bytes);
    EXPECT_EQ(module.get_metadata("title"), song.title) << Describe(song);
    EXPECT_EQ(module.get_metadata("tracker"), songgen::kTrackerName) << Describe(song);
  }
}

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

    std::unique_ptr<std::remove_pointer_t<xmp_context>, XmpContextDeleter> xmp(xmp_create_context());
    ASSERT_EQ(xmp_load_module_from_memory(xmp.get(), bytes.data(), static_cast<long>(bytes.size())), 0)
        << Describe(song) << " does not load in libxmp";
    xmp_module_info info{};
    xmp_get_module_info(xmp.get(), &info);

    EXPECT_EQ(info.mod->chn, openmpt.get_num_channels()) << Describe(song) << ": channels";
    // libxmp's XM loader appends one blank pattern of its own for orders that
    // name a missing pattern, so it counts one more than the file holds.
    EXPECT_EQ(info.mod->pat - 1, openmpt.get_num_patterns()) << Describe(song) << ": patterns";
    EXPECT_EQ(info.mod->len, openmpt.get_num_orders()) << Describe(song) << ": order length";
    EXPECT_EQ(info.mod->ins, openmpt.get_num_instruments()) << Describe(song) << ": instruments";
    // Both players time the pass up to the loop alike, within a beat.
    const double xmpSeconds = info.seq_data[0].duration / 1000.0;
    EXPECT_NEAR(xmpSeconds, openmpt.get_duration_seconds(), 0.5) << Describe(song) << ": duration";
  }
}

TEST(Songs, PlayOneToThreeMinutesUnclippedAtMatchedLevels) {
  std::vector<double> loudness;
  for (const Song& song : songgen::SongBook()) {
    const songgen::SongLevels levels = songgen::MeasureSong(ReadCommitted(song.fileName));
    const double peakDb = 20.0 * std::log10(levels.peak);
    std::printf("%-22s %6.1f s  peak %6.2f dBFS  rms %6.2f dBFS\n", song.title, levels.seconds, peakDb, levels.rmsDb);
    EXPECT_GE(levels.seconds, 60.0) << Describe(song);
    EXPECT_LE(levels.seconds, 180.0) << Describe(song);
    EXPECT_LT(peakDb, -3.0) << Describe(song) << ": too little headroom";
    EXPECT_GT(levels.rmsDb, -26.0) << Describe(song) << ": too quiet";
    loudness.push_back(levels.rmsDb);
  }
  const auto [quietest, loudest] = std::minmax_element(loudness.begin(), loudness.end());
  EXPECT_LT(*loudest - *quietest, 4.0) << "the songs' loudness spreads from " << *quietest << " to " << *loudest << " dBFS";
}

TEST(Songs, ComposeRejectsMalformedSongsWithTheSectionNamed) {
  struct Case {
    const char* name;
    const char* chords;
    std::string lead;
    const char* expected;
  };
  const Case cases[] = {
      {"three bars", "C F G", "", "section 1: needs four bars of chords, has 3"},
      {"unknown chord", "C F Gx7 C", "", "section 1: \"Gx7\" is a chord of unknown kind"},
      {"short melody", "C F G C", "C5:4 D5:4", "section 1: a melody must last 64 rows, this one lasts 8"},
      {"bad note", "C F G C", "H5:64", "section 1: \"H5:64\" is not a note"},
  };
  for (const Case& c : cases) {
    Song song = songgen::SongBook().front();
    song.sections = {{.chords = c.chords, .lead = c.lead}};
    song.loopSection = 0;
    try {
      songgen::Compose(song);
      ADD_FAILURE() << c.name << ": expected \"" << c.expected << "\", composed without complaint";
    } catch (const std::invalid_argument& fault) {
      EXPECT_EQ(std::string(fault.what()), c.expected) << c.name;
    }
  }
}

}  // namespace
