// songgen: writes the eight songs of the disk as XM files into a folder.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>

#include "tools/songgen/song_book.h"
#include "tools/songgen/song_file.h"

// Returns 2 for wrong usage, 1 when the folder cannot be made or a song or file fails, and 0 only
// when every song was written.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: songgen OUTPUT_FOLDER\n";
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::error_code error;
  // The error_code overload reports failure without throwing, and a folder that already exists is
  // not an error.
  std::filesystem::create_directories(folder, error);
  if (error) {
    std::cerr << "songgen: cannot create the folder " << folder << ": " << error.message() << "\n";
    return 1;
  }
  try {
    // A song that throws ends the whole run at that song; files written before it stay in the
    // folder.
    for (const songgen::Song& song : songgen::SongBook()) {
      int volume = 0;
      const std::vector<std::uint8_t> bytes = songgen::MakeSongFile(song, &volume);
      std::cout << song.fileName << ": global volume " << volume << " of 64\n";
      const std::filesystem::path path = folder / song.fileName;
      std::ofstream out(path, std::ios::binary);
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      // flush() returns the stream, so a failed open or a failed write both show up here as a
      // failed stream.
      if (!out.flush()) {
        std::cerr << "songgen: cannot write " << path << "\n";
        return 1;
      }
    }
  } catch (const std::exception& fault) {
    std::cerr << "songgen: a song cannot be made: " << fault.what() << "\n";
    return 1;
  }
  return 0;
}
