// The program's Windows resources, read back the way Windows reads them from
// the exe they are linked into (here, this test program): the icon MAINICON
// as the asset has it, and the version information with the project's
// version.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> ResourceBytes(const char* name, const char* type) {
  HRSRC found = ::FindResourceA(nullptr, name, type);
  if (found == nullptr) {
    return {};
  }
  const auto* data = static_cast<const std::uint8_t*>(::LockResource(::LoadResource(nullptr, found)));
  return {data, data + ::SizeofResource(nullptr, found)};
}

std::uint16_t Le16(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8U));
}

std::uint32_t Le32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return Le16(bytes, at) | (static_cast<std::uint32_t>(Le16(bytes, at + 2)) << 16U);
}

// An icon resource is a group (the ICO file's directory, each entry naming an
// icon resource by number) and the images as icon resources of their own.
TEST(WindowsResources, MainiconIsTheAssetsIcon) {
  std::ifstream file(OMBREL_MAIN_ICON, std::ios::binary);
  ASSERT_TRUE(file) << "cannot read " << OMBREL_MAIN_ICON;
  const std::vector<std::uint8_t> ico{std::istreambuf_iterator<char>(file), {}};
  ASSERT_GE(ico.size(), 22U);
  ASSERT_EQ(Le16(ico, 4), 1) << "the asset holds one image";

  const auto group = ResourceBytes("MAINICON", MAKEINTRESOURCEA(14));  // RT_GROUP_ICON
  ASSERT_EQ(group.size(), 6U + 14U) << "one image in the group";
  EXPECT_EQ(group[6], 32) << "width";
  EXPECT_EQ(group[7], 32) << "height";
  EXPECT_EQ(group[8], 16) << "colours";
  const std::uint16_t image = Le16(group, 6 + 12);
  const auto bytes = ResourceBytes(MAKEINTRESOURCEA(image), MAKEINTRESOURCEA(3));  // RT_ICON
  const std::uint32_t offset = Le32(ico, 18), size = Le32(ico, 14);
  ASSERT_EQ(bytes.size(), size);
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), ico.begin() + offset)) << "the image is the asset's";
}

TEST(WindowsResources, TheVersionInformationNamesTheProgramAndItsVersion) {
  char path[MAX_PATH];
  ASSERT_GT(::GetModuleFileNameA(nullptr, path, MAX_PATH), 0U);
  std::vector<char> info(::GetFileVersionInfoSizeA(path, nullptr));
  ASSERT_FALSE(info.empty()) << "no version information";
  ASSERT_TRUE(::GetFileVersionInfoA(path, 0, static_cast<DWORD>(info.size()), info.data()));

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(::VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
  const std::string version = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                              std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
                              std::to_string(HIWORD(fixed->dwFileVersionLS));
  EXPECT_EQ(version, OMBREL_VERSION);

  const auto text = [&](const char* name) {
    char* value = nullptr;
    UINT size = 0;
    const std::string key = std::string("\\StringFileInfo\\040504B0\\") + name;
    return ::VerQueryValueA(info.data(), key.c_str(), reinterpret_cast<void**>(&value), &size) != 0
               ? std::string(value)
               : std::string("(none)");
  };
  EXPECT_EQ(text("ProductName"), "Ombrel '99");
  EXPECT_EQ(text("ProductVersion"), OMBREL_VERSION);
  EXPECT_EQ(text("OriginalFilename"), "ombrel99.exe");
}

}  // namespace
